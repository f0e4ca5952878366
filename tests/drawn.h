// The drawing state in force at each draw call of a recorded log, so tests can say what a pass
// draws in rather than only what it leaves.
#pragma once

#include <vector>

#include "platform/recorder.h"

// A draw call with the drawing state in force when it was made. Whatever was set before the
// log began counts as the standing state (alpha blending, alpha 1, scale 1, rotation 0) and white.
struct Drawn {
    plat::Call call;
    int r = 255, g = 255, b = 255, blend = plat::BlendAlpha;
    double alpha = 1, rotation = 0, scaleX = 1, scaleY = 1;
    bool standing() const { return blend == plat::BlendAlpha && alpha == 1 && scaleX == 1 && scaleY == 1; }
    bool white() const { return r == 255 && g == 255 && b == 255; }
};

inline std::vector<Drawn> drawnWithState(const plat::Recorder& rec) {
    std::vector<Drawn> out;
    Drawn s;
    for (const plat::Call& c : rec.log) {
        switch (c.op) {
            case plat::Call::Color: s.r = int(c.a), s.g = int(c.b), s.b = int(c.c); break;
            case plat::Call::Alpha: s.alpha = c.a; break;
            case plat::Call::Blend: s.blend = int(c.a); break;
            case plat::Call::Rotation: s.rotation = c.a; break;
            case plat::Call::Scale: s.scaleX = c.a, s.scaleY = c.b; break;
            case plat::Call::Image: case plat::Call::Rect: case plat::Call::Line: case plat::Call::Text:
                s.call = c;
                out.push_back(s);
                break;
            default: break;
        }
    }
    return out;
}
