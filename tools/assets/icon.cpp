// The program's icon for the desktop's menu: the player's brown figure firing, on a round
// island in the sea. Every size is drawn anew from the shapes rather than scaled down, and
// outline and shadow grow with the size, so the figure keeps a crisp edge at 48 pixels.
#include <algorithm>
#include <cmath>

#include "tools/assets/paint.h"

namespace assets {

namespace {

// The figure's pose: turned so that its gun points to the upper right, its shoulders'
// centre placed below and left of the icon's middle, its size a share of the icon's.
constexpr float kTurn = 40, kAtX = 0.44f, kAtY = 0.58f, kScale = 0.017f;

// A rounded square of sea, lighter towards the upper left, with the island in the middle.
Canvas ground(int size) {
    float s = float(size), c = s / 2;
    Canvas cv = makeCanvas(size, size);
    fill(cv, [=](float x, float y) { return boxDist(x, y, c, c, c - 0.5f, c - 0.5f, s * 0.2f); },
         [=](float x, float y) { return mix(rgb(70, 150, 210), rgb(20, 70, 140), clamp01((x + y) / (2 * s))); });
    fill(cv, [=](float x, float y) { return circleDist(x, y, c, c, s * 0.42f); },
         [](float, float) { return rgb(226, 204, 140); });
    fill(cv, [=](float x, float y) { return circleDist(x, y, c, c, s * 0.37f); },
         [=](float x, float y) { return scaled(rgb(92, 160, 60), dome(x, y, c, c, s * 0.5f, s * 0.5f)); });
    return cv;
}

// The muzzle flash and the tracer leaving it, in the figure's units: the gun's tip is at
// (36, 7) and the figure faces up its own plane.
void firing(Canvas& cv) {
    fill(cv, [](float x, float y) { return capsuleDist(x, y, 36, 4, 36, -60, 1.3f); },
         [](float, float y) { return rgb(255, 240, 150, clamp01(1 + y / 70)); });
    fill(cv, [](float x, float y) { return capsuleDist(x, y, 36, 5, 36, -3, 2.6f); },
         [](float x, float y) { return mix(rgb(255, 252, 220), rgb(255, 150, 30), clamp01(std::hypot(x - 36, y - 2) / 5)); });
    fill(cv, [](float x, float y) { return capsuleDist(x, y, 31, 4, 41, 4, 1.4f); },
         [](float, float) { return rgb(255, 200, 80); });
}

// Sets the canvas to draw the figure's plane in its pose; outline and shadow reset it.
void pose(Canvas& cv) {
    float s = float(cv.w);
    cv.zoom = s * kScale;
    cv.zx = 32, cv.zy = 34;
    cv.dx = s * kAtX - cv.zx, cv.dy = s * kAtY - cv.zy;
    turnCanvas(cv, kTurn);
}

Canvas figure(int size) {
    Canvas cv = makeCanvas(size, size);
    pose(cv);
    drawFigure(cv, 0);
    int outline = std::max(1, int(std::lround(size / 64.0)));
    for (int i = 0; i < outline; ++i) addOutline(cv, rgb(20, 16, 12, 0.9f));
    addShadow(cv, float(size) / 48, 0.6f);
    pose(cv);
    firing(cv);
    return cv;
}

}  // namespace

Canvas makeIcon(int size) {
    Canvas cv = ground(size);
    Canvas top = figure(size);
    for (size_t i = 0; i < cv.px.size(); ++i) {
        Color c = top.px[i];
        c.a *= cv.px[i].a;  // nothing reaches beyond the badge's rounded corners
        over(cv, int(i % size_t(size)), int(i / size_t(size)), c, 1);
    }
    return cv;
}

}  // namespace assets
