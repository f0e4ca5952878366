// Blood decals: permanent red marks left by hits and deaths, added onto the ground.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "actors.h"
#include "state/state.h"
#include "world/world.h"

std::vector<Tblood> BloodDecals;

// A decal stays drawn while its centre lies less than this far outside the screen.
static constexpr int64_t margin = 64;

int Tblood::neu(int x, int y) {
    if (plat::rnd(1, 24) != 1) return 0;  // one request in 24 leaves a mark
    Tblood d;
    d.X = int32_t(std::trunc(x + plat::rndReal(-32, 64)));
    d.Y = int32_t(std::trunc(y + plat::rndReal(-32, 64)));
    d.R = plat::rnd(1, 360);
    d.s = float(plat::rndReal(0.1, 1.0));
    if (d.s >= 1.0f) d.s = std::nextafter(1.0f, 0.0f);  // a double just below 1 may round up
    BloodDecals.push_back(d);
    return 0;
}

// --- where the decals lie --------------------------------------------------------------------
// BloodDecals only grows, and the decals far from the screen must cost nothing, so an index
// files every decal under the 256-pixel square of the world holding its centre. The pass asks
// only the squares that meet the screen and its margin, tests their decals by the same strict
// bounds as before and draws them in insertion order. The index catches up with BloodDecals
// at each pass, so it also sees decals appended by other means.

static constexpr int squareShift = 8;  // 256-pixel squares

struct BloodIndex {
    std::unordered_map<uint64_t, std::vector<uint32_t>> squares;
    size_t filed = 0;               // BloodDecals[0, filed) are in `squares`
    std::vector<uint8_t> stamped;   // per decal: the ground's chunks hold it
    std::vector<uint32_t> visible;  // scratch of the pass, kept to avoid allocating
};
static BloodIndex bloodIndex;

static uint64_t squareKey(int64_t sx, int64_t sy) { return uint64_t(uint32_t(sx)) << 32 | uint32_t(sy); }

// --- decals kept by the ground ---------------------------------------------------------------
// A decal is as permanent as the ground under it, so the ground's cache keeps it in its chunks
// and a frame showing those chunks need not draw it again. Only decals that lie wholly within
// 63 pixels of their centre are given to it: whenever one of their pixels is on screen their
// centre is within the pass's 64 pixels, so the chunks show exactly the decals the pass draws.

// A decal as a sprite of the ground: red added at half strength (mode 4), turned and scaled.
static GroundSprite decalSprite(const Tblood& d) {
    GroundSprite s;
    s.image = BloodImage;
    s.x = d.X, s.y = d.Y;
    s.rotation = d.R, s.scale = d.s;
    s.r = 255, s.g = 0, s.b = 0;
    s.alpha = 0.5;
    s.blend = plat::BlendLight;
    return s;
}

// The pass draws them with the same calls, the look set once for all ...
static void startDecals() {
    GroundSprite look = decalSprite(Tblood{});
    plat::setBlend(look.blend);
    plat::setColor(look.r, look.g, look.b);
    plat::setAlpha(look.alpha);
}

// ... each decal turned and scaled, the camera at the screen's corner ...
static void drawDecal(const Tblood& d) {
    GroundSprite s = decalSprite(d);
    plat::setScale(s.scale, s.scale);
    plat::setRotation(s.rotation);
    plat::drawImage(s.image, s.x - double(CameraX), s.y - double(CameraY));
}

// ... and mode 3, alpha 1, scale 1 and rotation 0 again; the colour stays red.
static void endDecals() {
    plat::setBlend(plat::BlendAlpha);
    plat::setAlpha(1);
    plat::setScale(1, 1);
    plat::setRotation(0);
}

static bool stampDecal(const Tblood& d) {
    GroundSprite s = decalSprite(d);
    return spriteReach(s) < margin - 1 && groundStamp(s);
}

static void fileNewDecals() {
    if (BloodDecals.size() < bloodIndex.filed) {
        bloodIndex.squares.clear(), bloodIndex.stamped.clear(), bloodIndex.filed = 0;
        groundClearStamps();
    }
    for (; bloodIndex.filed < BloodDecals.size(); ++bloodIndex.filed) {
        const Tblood& d = BloodDecals[bloodIndex.filed];
        bloodIndex.squares[squareKey(d.X >> squareShift, d.Y >> squareShift)].push_back(uint32_t(bloodIndex.filed));
        bloodIndex.stamped.push_back(stampDecal(d));
    }
}

static bool onScreen(const Tblood& d) {
    int64_t sx = int64_t(d.X) - CameraX, sy = int64_t(d.Y) - CameraY;
    return sx > -margin && sx < ScreenWidth + margin && sy > -margin && sy < ScreenHeight + margin;
}

static void collect(const std::vector<uint32_t>& square) {
    for (uint32_t i : square)
        if (onScreen(BloodDecals[i])) bloodIndex.visible.push_back(i);
}

// The decals the pass draws, in insertion order.
static const std::vector<uint32_t>& visibleDecals() {
    fileNewDecals();
    std::vector<uint32_t>& visible = bloodIndex.visible;
    visible.clear();
    int64_t x0 = (int64_t(CameraX) - margin + 1) >> squareShift, x1 = (int64_t(CameraX) + ScreenWidth + margin - 1) >> squareShift;
    int64_t y0 = (int64_t(CameraY) - margin + 1) >> squareShift, y1 = (int64_t(CameraY) + ScreenHeight + margin - 1) >> squareShift;
    if (x1 < x0 || y1 < y0) return visible;
    if ((x1 - x0 + 1) * (y1 - y0 + 1) > int64_t(bloodIndex.squares.size())) {
        for (const auto& entry : bloodIndex.squares) collect(entry.second);  // a huge screen
    } else {
        for (int64_t sx = x0; sx <= x1; ++sx)
            for (int64_t sy = y0; sy <= y1; ++sy) {
                auto it = bloodIndex.squares.find(squareKey(sx, sy));
                if (it != bloodIndex.squares.end()) collect(it->second);
            }
    }
    std::sort(visible.begin(), visible.end());
    return visible;
}

// Called once per frame by the main loop, right after the world and before the items. Draws
// every decal whose centre lies strictly within 64 pixels of the screen, tinted red and added
// at half strength (mode 4), then restores mode 3, alpha 1, scale 1 and rotation 0; the colour
// stays red. Decals the ground drawn this frame already shows are left out; those made since
// the ground was drawn are not in it yet.
int Tblood::draw() {
    // Decals [0, filedBeforeGround) were given to the ground before it was drawn this frame.
    size_t filedBeforeGround = BloodDecals.size() < bloodIndex.filed ? 0 : bloodIndex.filed;
    const std::vector<uint32_t>& visible = visibleDecals();
    bool groundHoldsFiled = groundHoldsStamps(CameraX, CameraY, ScreenWidth, ScreenHeight);
    startDecals();
    for (uint32_t i : visible)
        if (!(groundHoldsFiled && i < filedBeforeGround && bloodIndex.stamped[i])) drawDecal(BloodDecals[i]);
    endDecals();
    return 0;
}

void resetActors() {
    Player.reset();
    Figures.clear();
    Shots.clear();
    Items.clear();
    BloodDecals.clear();
    bloodIndex.squares.clear();
    bloodIndex.stamped.clear();
    bloodIndex.filed = 0;
    groundClearStamps();
}
