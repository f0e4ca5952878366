// Shots, flames and the blood splat: glowing shapes with soft alpha.
#include <cmath>

#include "platform/platform.h"
#include "tools/assets/paint.h"

namespace assets {

namespace {

constexpr float kTau = 6.2831853f;

// Sets every pixel from a function of its centre; for shapes whose alpha is all glow.
template <class Paint>
Canvas glowOf(int w, int h, Paint paint) {
    Canvas cv = makeCanvas(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) cv.px[size_t(y) * size_t(w) + size_t(x)] = paint(x + 0.5f, y + 0.5f);
    return cv;
}

// Hot colours by heat 0..1: deep red, orange, yellow, then nearly white.
Color heat(float t) {
    const Color ramp[] = {rgb(190, 30, 10), rgb(250, 110, 20), rgb(255, 200, 60), rgb(255, 246, 200)};
    float s = clamp01(t) * 3;
    int i = s >= 3 ? 2 : int(s);
    return mix(ramp[i], ramp[i + 1], s - float(i));
}

// A round glow: colour from the inside out (core, body, halo) and alpha falling off.
Color orb(float r, float core, float body, float halo, Color cCore, Color cBody, Color cHalo) {
    Color c = r < core ? cCore
              : r < body ? mix(cCore, cBody, (r - core) / (body - core))
                         : mix(cBody, cHalo, clamp01((r - body) / (halo - body)));
    float a = r < body ? 1.0f : std::exp(-3.5f * (r - body) / (halo - body));
    c.a = a * smooth(halo, halo - 1.5f, r);
    return c;
}

}  // namespace

// The image's lower end leads: a shot flying down the screen is drawn unturned, and every
// other direction turns the image so that its lower end points along the flight.
Canvas makeBullet() {
    return glowOf(8, 24, [](float x, float y) {
        float across = std::fabs(x - 4);
        float along = clamp01((y - 2) / 17);  // 0 at the tail's end, 1 at the head
        float width = 0.6f + 1.4f * along;
        float body = smooth(width + 1, width - 0.3f, across) * along;
        float head = smooth(3.2f, 1.2f, std::hypot(x - 4, y - 19));
        Color c = mix(rgb(255, 150, 40), rgb(255, 250, 210), std::fmax(head, along * along));
        c.a = clamp01(std::fmax(body * 0.9f, head));
        return c;
    });
}

Canvas makePlasma() {
    return glowOf(24, 24, [](float x, float y) {
        float dx = x - 12, dy = y - 12, r = std::hypot(dx, dy);
        float swirl = periodicNoise(std::atan2(dy, dx) / kTau * 32 + r * 1.5f, r, 32, 8, 71);
        return orb(r * (0.85f + 0.3f * swirl), 2.5f, 5.5f, 11.5f, rgb(235, 255, 250), rgb(80, 255, 190),
                   rgb(20, 190, 170));
    });
}

Canvas makeLaser() {
    return glowOf(24, 24, [](float x, float y) {
        float dx = x - 12, dy = y - 12, r = std::hypot(dx, dy);
        float cross = std::fmin(std::fabs(dx), std::fabs(dy));
        float diag = std::fmin(std::fabs(dx + dy), std::fabs(dx - dy)) * 0.7071f;
        float rays = std::fmax(smooth(1.4f, 0.2f, cross) * smooth(11, 2, r), smooth(1.2f, 0.2f, diag) * smooth(7, 2, r) * 0.8f);
        Color c = orb(r, 2, 4, 9, rgb(255, 235, 245), rgb(255, 70, 130), rgb(220, 20, 60));
        Color ray = mix(rgb(255, 120, 170), rgb(255, 230, 240), smooth(6, 1, r));
        c = mix(c, ray, rays * (1 - c.a * 0.5f));
        c.a = std::fmax(c.a, rays);
        return c;
    });
}

Canvas makeBomb() {
    Canvas cv = glowOf(24, 24, [](float x, float y) {
        Color c = rgb(255, 120, 30);
        c.a = 0.55f * std::exp(-std::pow(std::fmax(std::hypot(x - 12, y - 12) - 6, 0.0f) / 3.2f, 2.0f));
        return c;
    });
    fill(cv, [](float x, float y) { return circleDist(x, y, 12, 12.5f, 7); },
         [](float x, float y) { return scaled(rgb(62, 64, 74), dome(x, y, 12, 12.5f, 7, 7)); });
    fill(cv, [](float x, float y) { return std::fabs(circleDist(x, y, 12, 12.5f, 4.4f)) - 0.6f; },
         [](float, float) { return rgb(30, 30, 34, 0.8f); });
    fill(cv, [](float x, float y) { return capsuleDist(x, y, 15.5f, 7.5f, 18, 5, 0.9f); }, [](float, float) { return rgb(110, 90, 60); });
    fill(cv, [](float x, float y) { return circleDist(x, y, 18.5f, 4.5f, 2.6f); },
         [](float x, float y) { return heat(1.1f - std::hypot(x - 18.5f, y - 4.5f) / 2.6f); });
    return cv;
}

// Puffs of flame of one frame each: a few hot blobs, denser in the middle, ragged at the rim.
Canvas makeFlame(int frame) {
    plat::seed(200 + uint32_t(frame));
    struct Blob {
        float x, y, r;
    };
    Blob blobs[5];
    for (Blob& b : blobs) {
        float a = float(plat::rndReal(0, kTau)), d = float(plat::rndReal(0, 7));
        b = {16 + std::cos(a) * d, 16 + std::sin(a) * d, float(plat::rndReal(3, 6.5))};
    }
    uint32_t seed = 300 + uint32_t(frame);
    return glowOf(32, 32, [&](float x, float y) {
        float density = 0;
        for (const Blob& b : blobs) density += std::exp(-std::pow(std::hypot(x - b.x, y - b.y) / b.r, 2.0f));
        density *= 0.2f + 1.2f * fbm(x, y, 32, 4, 3, seed);
        Color c = heat(density * 0.38f);
        c.a = smooth(0.06f, 0.6f, density) * smooth(15.5f, 12, std::hypot(x - 16, y - 16));
        return c;
    });
}

namespace {

const Color kWet = {1, 1, 1, 0.9f};

void pool(Canvas& cv) {
    fill(cv, [](float x, float y) {
             float a = std::atan2(y - 32, x - 32);
             float edge = 11 + 7 * periodicNoise(a / kTau * 64, 0, 64, 9, 81);  // ragged, closed round the turn
             return std::hypot(x - 32, y - 32) - edge;
         },
         [](float, float) { return kWet; });
}

// A streak thrown out from the middle, thinning as it goes, with a drop at its end.
void streak(Canvas& cv, float angle, float len, float width) {
    float ex = 32 + std::cos(angle) * len, ey = 32 + std::sin(angle) * len;
    fill(cv, [=](float x, float y) {
             float t = clamp01(((x - 32) * (ex - 32) + (y - 32) * (ey - 32)) / (len * len));
             return capsuleDist(x, y, 32, 32, ex, ey, width * (1 - 0.7f * t));
         },
         [](float, float) { return kWet; });
    fill(cv, [=](float x, float y) { return circleDist(x, y, ex, ey, width * 0.9f); }, [](float, float) { return kWet; });
}

void droplet(Canvas& cv, float angle, float dist, float r) {
    float cx = 32 + std::cos(angle) * dist, cy = 32 + std::sin(angle) * dist;
    fill(cv, [=](float x, float y) { return circleDist(x, y, cx, cy, r); }, [](float, float) { return kWet; });
}

// Thicker in the middle and uneven throughout; the colour stays light everywhere, also
// where nothing shows, so filtering brings no dark edge.
void soak(Canvas& cv) {
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            Color& c = cv.px[size_t(y) * size_t(cv.w) + size_t(x)];
            float fx = x + 0.5f, fy = y + 0.5f;
            float depth = 0.75f + 0.25f * smooth(22, 4, std::hypot(fx - 32, fy - 32));
            c.a *= depth * (0.8f + 0.2f * fbm(fx, fy, 64, 8, 2, 82));
            c.r = c.g = c.b = 0.85f + 0.15f * fbm(fx, fy, 64, 4, 2, 83);
        }
}

}  // namespace

// A splat: a ragged pool with streaks and droplets thrown outward. White, the alpha is the
// shape: the game tints it red and adds it at half strength.
Canvas makeBlood() {
    Canvas cv = makeCanvas(64, 64);
    pool(cv);
    plat::seed(301);
    for (int i = 0; i < 9; ++i) {
        float angle = float(plat::rndReal(0, kTau)), len = float(plat::rndReal(16, 27));
        streak(cv, angle, len, float(plat::rndReal(1.2, 2.6)));
    }
    for (int i = 0; i < 16; ++i) {
        float angle = float(plat::rndReal(0, kTau)), dist = float(plat::rndReal(18, 29));
        droplet(cv, angle, dist, float(plat::rndReal(0.7, 2.0)));
    }
    soak(cv);
    return cv;
}

}  // namespace assets
