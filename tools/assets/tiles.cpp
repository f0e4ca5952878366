// Ground tiles, 64 x 64 and opaque. The world draws them edge to edge and multiplies them
// by a grey of 30..246, so every texture here repeats with period 64 on both axes (noise
// and scattered details wrap around) and stays bright, told apart by hue.
#include <cmath>

#include "platform/platform.h"
#include "tools/assets/paint.h"

namespace assets {

namespace {

constexpr int kTile = 64;
constexpr float kTau = 6.2831853f;

// Paints a shape that wraps around the tile's edges: dist and paint are asked at the
// copy of the point (shifted by a whole tile) that lies nearest inside the shape.
template <class Dist, class Paint>
void fillWrapped(Canvas& cv, Dist dist, Paint paint) {
    fill(
        cv,
        [&](float x, float y) {
            float best = 1e9f;
            for (int oy = -kTile; oy <= kTile; oy += kTile)
                for (int ox = -kTile; ox <= kTile; ox += kTile) best = std::fmin(best, dist(x + ox, y + oy));
            return best;
        },
        [&](float x, float y) {
            float best = 1e9f, bx = x, by = y;
            for (int oy = -kTile; oy <= kTile; oy += kTile)
                for (int ox = -kTile; ox <= kTile; ox += kTile) {
                    float d = dist(x + ox, y + oy);
                    if (d < best) best = d, bx = x + ox, by = y + oy;
                }
            return paint(bx, by);
        });
}

// Fills the whole tile from a colour function of the pixel centre.
template <class Paint>
Canvas groundOf(Paint paint) {
    Canvas cv = makeCanvas(kTile, kTile);
    for (int y = 0; y < kTile; ++y)
        for (int x = 0; x < kTile; ++x) {
            Color c = paint(x + 0.5f, y + 0.5f);
            c.a = 1;
            cv.px[size_t(y) * kTile + size_t(x)] = c;
        }
    return cv;
}

// Per-pixel grain, repeating with the tile.
float grain(float x, float y, uint32_t seed) { return periodicNoise(x, y, kTile, kTile, seed); }

// A small stone with a soft shadow to its lower right.
void pebble(Canvas& cv, float x, float y, float r, Color c, float shadow) {
    fillWrapped(
        cv, [=](float px, float py) { return circleDist(px, py, x + 1.2f, y + 1.4f, r + 0.6f); },
        [=](float, float) { return Color{0, 0, 0, shadow}; });
    fillWrapped(
        cv, [=](float px, float py) { return ellipseDist(px, py, x, y, r * 1.2f, r); },
        [=](float px, float py) { return scaled(c, dome(px, py, x, y, r * 1.2f, r)); });
}

Canvas earth() {
    Canvas cv = groundOf([](float x, float y) {
        float n = fbm(x, y, kTile, 4, 4, 11);
        float clods = smooth(0.55f, 0.75f, fbm(x, y, kTile, 8, 2, 12));
        Color c = mix(rgb(150, 104, 64), rgb(196, 150, 100), n);
        c = mix(c, rgb(122, 82, 50), clods * 0.6f);
        return scaled(c, 0.92f + 0.16f * grain(x, y, 13));
    });
    plat::seed(101);
    for (int i = 0; i < 14; ++i) {
        float v = float(plat::rndReal(0.8, 1.1));
        pebble(cv, float(plat::rndReal(0, 64)), float(plat::rndReal(0, 64)), float(plat::rndReal(0.9, 2.2)),
               scaled(rgb(190, 170, 145), v), 0.28f);
    }
    return cv;
}

Canvas water() {
    Canvas cv = groundOf([](float x, float y) {
        float n = fbm(x, y, kTile, 4, 3, 21);
        float bend = fbm(x, y, kTile, 2, 2, 22) * 5;
        float wave = std::sin(kTau * (2 * y / kTile + x / kTile) + bend);
        float crest = smooth(0.75f, 0.98f, wave);
        Color c = mix(rgb(40, 96, 178), rgb(78, 150, 220), n);
        c = mix(c, rgb(160, 210, 240), crest * 0.55f);
        return scaled(c, 0.95f + 0.08f * grain(x, y, 23));
    });
    plat::seed(102);
    for (int i = 0; i < 6; ++i) {
        float x = float(plat::rndReal(0, 64)), y = float(plat::rndReal(0, 64));
        fillWrapped(
            cv, [=](float px, float py) { return ellipseDist(px, py, x, y, 1.8f, 0.7f); },
            [](float, float) { return rgb(225, 240, 250, 0.8f); });
    }
    return cv;
}

// A short blade of grass leaning a little either way.
void blade(Canvas& cv, float x, float y, float len, float lean, Color c) {
    float tx = x + lean, ty = y - len;
    fillWrapped(
        cv, [=](float px, float py) { return capsuleDist(px, py, x, y, tx, ty, 0.55f); },
        [=](float, float) { return c; });
}

Canvas grass() {
    Canvas cv = groundOf([](float x, float y) {
        float n = fbm(x, y, kTile, 4, 4, 31);
        Color c = mix(rgb(70, 134, 44), rgb(128, 188, 74), n);
        return scaled(c, 0.9f + 0.18f * grain(x, y, 32));
    });
    plat::seed(103);
    for (int i = 0; i < 150; ++i) {
        float shade = float(plat::rndReal(0, 1));
        Color c = shade < 0.5f ? mix(rgb(52, 108, 34), rgb(76, 140, 46), shade * 2)
                               : mix(rgb(130, 196, 78), rgb(170, 216, 104), shade * 2 - 1);
        blade(cv, float(plat::rndReal(0, 64)), float(plat::rndReal(0, 64)), float(plat::rndReal(2.5, 5.5)),
              float(plat::rndReal(-1.8, 1.8)), c);
    }
    for (int i = 0; i < 3; ++i) {
        float x = float(plat::rndReal(0, 64)), y = float(plat::rndReal(0, 64));
        fillWrapped(
            cv, [=](float px, float py) { return circleDist(px, py, x, y, 1.1f); },
            [](float, float) { return rgb(245, 225, 90); });
    }
    return cv;
}

Canvas sand() {
    Canvas cv = groundOf([](float x, float y) {
        float n = fbm(x, y, kTile, 4, 3, 41);
        float bend = fbm(x, y, kTile, 2, 2, 42) * 4;
        float ripple = 0.5f + 0.5f * std::sin(kTau * (3 * y / kTile - x / kTile) + bend);
        Color c = mix(rgb(212, 186, 128), rgb(238, 220, 168), n);
        c = scaled(c, 0.94f + 0.07f * ripple);
        return scaled(c, 0.93f + 0.12f * grain(x, y, 43));
    });
    plat::seed(104);
    for (int i = 0; i < 4; ++i)
        pebble(cv, float(plat::rndReal(0, 64)), float(plat::rndReal(0, 64)), float(plat::rndReal(0.7, 1.1)),
               rgb(250, 244, 228), 0.08f);
    return cv;
}

// A leafy dome: lit as one crown, broken into leaves by fine noise.
Color leafy(float x, float y, float cx, float cy, float r, uint32_t seed) {
    float light = dome(x, y, cx, cy, r, r);
    float leaves = fbm(x, y, kTile, 16, 2, seed);
    Color c = mix(rgb(40, 96, 34), rgb(104, 170, 64), clamp01((light - 0.55f) / 0.6f));
    return scaled(c, 0.78f + 0.4f * leaves);
}

// Dist of a crown built from a core and a ring of lobes, so its outline is not a circle.
float crownDist(float x, float y, float cx, float cy, float r, int lobes, float turn) {
    float d = circleDist(x, y, cx, cy, r * 0.72f);
    for (int i = 0; i < lobes; ++i) {
        float a = kTau * (i + turn) / lobes;
        float lr = r * (0.36f + 0.06f * float(i % 3));
        d = std::fmin(d, circleDist(x, y, cx + std::cos(a) * (r - lr), cy + std::sin(a) * (r - lr), lr));
    }
    return d;
}

void crown(Canvas& cv, float cx, float cy, float r, int lobes, float turn, uint32_t seed) {
    fillWrapped(
        cv, [=](float x, float y) { return crownDist(x, y, cx + 3, cy + 4, r, lobes, turn); },
        [](float, float) { return Color{0.05f, 0.08f, 0.02f, 0.45f}; });
    fillWrapped(
        cv, [=](float x, float y) { return crownDist(x, y, cx, cy, r, lobes, turn); },
        [=](float x, float y) { return leafy(x, y, cx, cy, r, seed); });
}

Canvas tree() {
    Canvas cv = groundOf([](float x, float y) {
        float n = fbm(x, y, kTile, 4, 4, 51);
        Color c = mix(rgb(92, 78, 46), rgb(124, 118, 64), n);
        return scaled(c, 0.9f + 0.2f * grain(x, y, 52));
    });
    crown(cv, 1, 62, 14, 6, 0.3f, 55);  // undergrowth between the trees of a forest, at the corners
    crown(cv, 32, 31, 31, 9, 0.0f, 53);
    return cv;
}

// Foliage: overlapping pointed leaves of many greens, covering the whole tile.
float leafDist(float x, float y, float cx, float cy, float len, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    float u = (x - cx) * c + (y - cy) * s, v = -(x - cx) * s + (y - cy) * c;
    float half = len * 0.5f;
    float width = len * 0.22f * (1 - (u / half) * (u / half));
    if (std::fabs(u) > half) return std::fabs(u) - half + std::fabs(v);
    return std::fabs(v) - std::fmax(width, 0.0f);
}

Canvas foliage() {
    Canvas cv = groundOf([](float x, float y) { return mix(rgb(34, 80, 30), rgb(58, 110, 40), fbm(x, y, kTile, 8, 2, 61)); });
    plat::seed(106);
    for (int i = 0; i < 90; ++i) {
        float x = float(plat::rndReal(0, 64)), y = float(plat::rndReal(0, 64));
        float len = float(plat::rndReal(9, 15)), angle = float(plat::rndReal(0, kTau));
        Color c = mix(rgb(66, 140, 50), rgb(150, 204, 86), float(plat::rndReal(0, 1)));
        fillWrapped(
            cv, [=](float px, float py) { return leafDist(px, py, x, y, len, angle); },
            [=](float px, float py) {
                float along = (px - x) * std::cos(angle) + (py - y) * std::sin(angle);
                float across = -(px - x) * std::sin(angle) + (py - y) * std::cos(angle);
                float vein = smooth(0.9f, 0.2f, std::fabs(across)) * 0.18f;
                return scaled(c, 0.86f + 0.14f * along / len + vein);
            });
    }
    return cv;
}

using TileMaker = Canvas (*)();
constexpr TileMaker kTileMakers[] = {earth, water, grass, sand, tree, foliage};

}  // namespace

Canvas makeTile(int kind) { return kTileMakers[kind](); }

}  // namespace assets
