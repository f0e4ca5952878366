// Canvas, shapes, light and noise shared by every picture of the generator.
#include "tools/assets/paint.h"

#include <algorithm>
#include <numbers>

#include "platform/platform.h"

namespace assets {

// Leaves zoom, move and turn at their defaults, so shapes are drawn in plain pixel units until the
// caller sets a pose.
Canvas makeCanvas(int w, int h, Color fill) {
    Canvas cv;
    cv.w = w;
    cv.h = h;
    cv.px.assign(size_t(w) * size_t(h), fill);
    return cv;
}

Color rgb(int r, int g, int b, float a) { return {r / 255.0f, g / 255.0f, b / 255.0f, a}; }

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Does not clamp: light above 1 stays in the canvas, and saveCanvas cuts it off on writing.
Color scaled(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

// Only stores the cosine and sine; shapePoint uses them to turn each pixel back into the shapes'
// plane.
void turnCanvas(Canvas& cv, float degrees) {
    cv.turnCos = std::cos(degrees * std::numbers::pi_v<float> / 180);
    cv.turnSin = std::sin(degrees * std::numbers::pi_v<float> / 180);
}

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

// The ends may be given in falling order: smooth(0.9, 0.2, x) is 1 up to 0.2 and 0 from 0.9 on.
// They must differ, since their difference is the divisor.
float smooth(float e0, float e1, float x) {
    float t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3 - 2 * t);
}

void over(Canvas& cv, int x, int y, Color c, float k) {
    if (x < 0 || y < 0 || x >= cv.w || y >= cv.h) return;
    Color& d = cv.px[size_t(y) * size_t(cv.w) + size_t(x)];
    // Colours are weighted by alpha and divided by the sum, because they are not premultiplied.
    // Half-opaque over half-opaque gives sa 0.5, da 0.25 and oa 0.75, so the new colour counts two
    // thirds.
    float sa = clamp01(c.a * k);
    float da = d.a * (1 - sa);
    float oa = sa + da;
    if (oa <= 0) return;
    d = {(c.r * sa + d.r * da) / oa, (c.g * sa + d.g * da) / oa, (c.b * sa + d.b * da) / oa, oa};
}

float circleDist(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// The usual first-order estimate: exact on the axes, close enough elsewhere for edges.
float ellipseDist(float x, float y, float cx, float cy, float rx, float ry) {
    float px = (x - cx) / rx, py = (y - cy) / ry;
    float k0 = std::hypot(px, py);
    float k1 = std::hypot(px / rx, py / ry);
    // At the very centre the estimate would be 0 / 0; the depth there is the smaller radius.
    if (k1 <= 0) return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
}

float boxDist(float x, float y, float cx, float cy, float hw, float hh, float round) {
    // Measures from a box shrunk by the corner radius, which is taken off again at the end. With
    // hw 10 and round 2, a point 12 right of the centre has qx 4 and ends 2 outside.
    float qx = std::fabs(x - cx) - (hw - round), qy = std::fabs(y - cy) - (hh - round);
    float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
    return outside + std::min(std::max(qx, qy), 0.0f) - round;
}

float capsuleDist(float x, float y, float ax, float ay, float bx, float by, float r) {
    float px = x - ax, py = y - ay, dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // Clamping t to the segment gives the round ends; a segment of no length becomes a circle.
    float t = len2 > 0 ? clamp01((px * dx + py * dy) / len2) : 0;
    return std::hypot(px - dx * t, py - dy * t) - r;
}

float dome(float x, float y, float cx, float cy, float rx, float ry) {
    float nx = (x - cx) / rx, ny = (y - cy) / ry;
    float r2 = nx * nx + ny * ny;
    // Beyond the rim the normal is pulled back onto it, which keeps the root below from going
    // negative and the light steady out there.
    if (r2 > 1) {
        float r = std::sqrt(r2);
        nx /= r;
        ny /= r;
        r2 = 1;
    }
    float nz = std::sqrt(1 - r2);
    float lit = -0.45f * nx - 0.55f * ny + 0.70f * nz;
    return 0.55f + 0.6f * std::max(lit, 0.0f);
}

// A lattice value from an integer hash, in 0..1.
static float lattice(int ix, int iy, uint32_t seed) {
    uint32_t h = uint32_t(ix) * 0x8da6b343u ^ uint32_t(iy) * 0xd8163841u ^ seed * 0xcb1ab31fu;
    h ^= h >> 15;
    h *= 0x2c1b3c6du;
    h ^= h >> 12;
    h *= 0x297a2d39u;
    h ^= h >> 15;
    // 24 bits fit a float exactly, so the result stays below 1.
    return float(h & 0xffffff) / float(0x1000000);
}

// The remainder of a negative number is negative in C++: for -1 and 4 it is -1, which the sum
// turns into 3.
static int wrap(int i, int n) { return ((i % n) + n) % n; }

float periodicNoise(float x, float y, int period, int cells, uint32_t seed) {
    float gx = x * cells / period, gy = y * cells / period;
    float fx = std::floor(gx), fy = std::floor(gy);
    int ix = int(fx), iy = int(fy);
    float tx = gx - fx, ty = gy - fy;
    tx = tx * tx * (3 - 2 * tx);
    ty = ty * ty * (3 - 2 * ty);
    // The last cell blends back into the first, which makes the tile seamless: with period 64 and
    // 4 cells, x = 60 lies between columns 3 and 0.
    int x0 = wrap(ix, cells), x1 = wrap(ix + 1, cells), y0 = wrap(iy, cells), y1 = wrap(iy + 1, cells);
    float top = lattice(x0, y0, seed) + (lattice(x1, y0, seed) - lattice(x0, y0, seed)) * tx;
    float bottom = lattice(x0, y1, seed) + (lattice(x1, y1, seed) - lattice(x0, y1, seed)) * tx;
    return top + (bottom - top) * ty;
}

float fbm(float x, float y, int period, int cells, int octaves, uint32_t seed) {
    float sum = 0, weight = 1, total = 0;
    for (int o = 0; o < octaves; ++o) {
        // Doubling a whole number of cells keeps every layer periodic; the shifted seed gives each
        // layer its own lattice.
        sum += periodicNoise(x, y, period, cells << o, seed + uint32_t(o) * 101u) * weight;
        total += weight;
        weight *= 0.5f;
    }
    return sum / total;
}

// One pass: every transparent pixel next to a coloured one takes their mean colour.
static bool bleedPass(Canvas& cv, std::vector<uint8_t>& known) {
    // New pixels are marked in a copy, so that they do not serve as sources in the same pass and
    // the colour spreads one even ring at a time.
    std::vector<uint8_t> next = known;
    bool changed = false;
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            size_t i = size_t(y) * size_t(cv.w) + size_t(x);
            if (known[i]) continue;
            float r = 0, g = 0, b = 0;
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= cv.w || ny >= cv.h) continue;
                    size_t j = size_t(ny) * size_t(cv.w) + size_t(nx);
                    if (!known[j]) continue;
                    r += cv.px[j].r, g += cv.px[j].g, b += cv.px[j].b, ++n;
                }
            if (n == 0) continue;
            cv.px[i] = {r / n, g / n, b / n, 0};
            next[i] = 1;
            changed = true;
        }
    known.swap(next);
    return changed;
}

void bleedEdges(Canvas& cv) {
    std::vector<uint8_t> known(cv.px.size());
    for (size_t i = 0; i < cv.px.size(); ++i) known[i] = cv.px[i].a > 0.004f;
    // Ends once a pass changes nothing, which for a wholly transparent canvas is the first one.
    while (bleedPass(cv, known)) {
    }
}

// Alpha of the strongest pixel within `radius` of (x, y).
static float nearAlpha(const Canvas& cv, int x, int y, int radius) {
    float best = 0;
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            int nx = x + dx, ny = y + dy;
            // The extra 1 lets diagonals in: at radius 1 the limit is 2, so all eight neighbours
            // count.
            if (nx < 0 || ny < 0 || nx >= cv.w || ny >= cv.h || dx * dx + dy * dy > radius * radius + 1) continue;
            best = std::max(best, cv.px[size_t(ny) * size_t(cv.w) + size_t(nx)].a);
        }
    return best;
}

// Puts `under` beneath the picture: the picture is laid over it pixel by pixel.
static void layUnder(Canvas& cv, const Canvas& under) {
    Canvas top = cv;
    // This also replaces the pose with that of `under`, so a caller that draws on must set its
    // pose again.
    cv = under;
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) over(cv, x, y, top.px[size_t(y) * size_t(cv.w) + size_t(x)], 1);
}

// Each further call widens the outline by a pixel, as it takes the earlier ring for part of the
// picture. Call it before addShadow, or it would trace the shadow too.
void addOutline(Canvas& cv, Color c) {
    Canvas ring = makeCanvas(cv.w, cv.h);
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) ring.px[size_t(y) * size_t(cv.w) + size_t(x)] = {c.r, c.g, c.b, c.a * nearAlpha(cv, x, y, 1)};
    layUnder(cv, ring);
}

void addShadow(Canvas& cv, float blur, float strength) {
    Canvas shade = makeCanvas(cv.w, cv.h);
    // Two blur widths each way: a blur of 1.4 reaches 3 pixels, a 7 x 7 window. The blur must be
    // above 0, as it divides below.
    int reach = int(std::ceil(blur * 2));
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            float sum = 0, total = 0;
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    float wgt = std::exp(-(dx * dx + dy * dy) / (2 * blur * blur));
                    int nx = x + dx, ny = y + dy;
                    // Points off the canvas count as transparent, so the shadow thins out towards
                    // the borders.
                    total += wgt;
                    if (nx >= 0 && ny >= 0 && nx < cv.w && ny < cv.h) sum += wgt * cv.px[size_t(ny) * size_t(cv.w) + size_t(nx)].a;
                }
            shade.px[size_t(y) * size_t(cv.w) + size_t(x)] = {0, 0, 0, clamp01(strength * sum / total)};
        }
    layUnder(cv, shade);
}

bool saveCanvas(const Canvas& cv, const std::string& file, std::string& error) {
    std::vector<uint8_t> bytes(cv.px.size() * 4);
    for (size_t i = 0; i < cv.px.size(); ++i) {
        const Color& c = cv.px[i];
        // Clamped first, since lit colours can exceed 1 and would not fit a byte; adding 0.5
        // rounds to the nearest value.
        bytes[i * 4 + 0] = uint8_t(clamp01(c.r) * 255 + 0.5f);
        bytes[i * 4 + 1] = uint8_t(clamp01(c.g) * 255 + 0.5f);
        bytes[i * 4 + 2] = uint8_t(clamp01(c.b) * 255 + 0.5f);
        bytes[i * 4 + 3] = uint8_t(clamp01(c.a) * 255 + 0.5f);
    }
    return plat::savePng(file, cv.w, cv.h, bytes.data(), error);
}

}  // namespace assets
