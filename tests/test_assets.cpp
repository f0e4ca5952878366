// The asset generator: it writes every picture and sound the game loads, in the shapes the
// drawing and sound code rely on, the same on every run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/platform.h"
#include "tools/assets/assets.h"
#include "tools/assets/paint.h"

namespace {

std::string generateInto(const std::string& name) {
    std::string dir = std::string(TERVANA_BINARY_DIR) + "/" + name, error;
    EXPECT_TRUE(assets::writeAssets(dir, error)) << error;
    return dir;
}

// Made once by the build (the target test-assets), before any test runs: a test process
// that made them itself would rewrite the files while another process reads them.
const std::string& generated() {
    static const std::string dir = std::string(TERVANA_BINARY_DIR) + "/test-assets";
    if (!plat::fileExists(dir + "/.stamp")) ADD_FAILURE() << dir << " is missing: build the target test-assets";
    return dir;
}

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    int at(int x, int y, int ch) const { return rgba[(size_t(y) * size_t(w) + size_t(x)) * 4 + size_t(ch)]; }
};

Picture load(const std::string& file) {
    Picture p;
    std::string error;
    EXPECT_TRUE(plat::loadPng(generated() + "/" + file, p.w, p.h, p.rgba, error)) << error;
    return p;
}

const char* const kGameFiles[] = {
    "erde.png",   "wasser.png", "gras.png",   "sand.png",   "baum.png",     "blatt.png",  "figur1.png", "figur2.png",
    "figur3.png", "figur4.png", "figur5.png", "shoot.png",  "plasma.png",   "laser.png",  "letzter.png", "fire0.png",
    "fire1.png",  "fire2.png",  "fire3.png",  "fire4.png",  "fire5.png",    "fire6.png",  "fire7.png",  "blood.png",
    "firstaid.png", "secaid.png", "shell1.png", "shell2.png", "shell3.png", "shell4.png", "shell5.png", "s1.ogg",
    "s2.ogg",     "s3.ogg",     "s4.ogg",     "s5.ogg",     "t.ogg",      "klick.ogg",
};

const char* const kTiles[] = {"erde.png", "wasser.png", "gras.png", "sand.png", "baum.png", "blatt.png"};
const char* const kFigures[] = {"figur1.png", "figur2.png", "figur3.png", "figur4.png", "figur5.png"};
const char* const kSounds[] = {"s1.ogg", "s2.ogg", "s3.ogg", "s4.ogg", "s5.ogg", "t.ogg"};

// Mean colour of the parts of a cutout that are nearly opaque.
std::array<double, 3> solidColour(const Picture& p) {
    std::array<double, 3> sum{};
    int n = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.at(x, y, 3) > 200) {
                for (int ch = 0; ch < 3; ++ch) sum[size_t(ch)] += p.at(x, y, ch);
                ++n;
            }
    for (double& v : sum) v /= n;
    return sum;
}

// How far apart two colours look: the difference of their hues (channel shares) plus that
// of their brightness, so that brown and red, or brown and yellow, count as apart.
double lookDistance(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    double sa = a[0] + a[1] + a[2], sb = b[0] + b[1] + b[2], hue = 0;
    for (size_t ch = 0; ch < 3; ++ch) hue += std::fabs(a[ch] / sa - b[ch] / sb);
    return 255 * hue + std::fabs(sa - sb) / 3;
}

}  // namespace

TEST(Assets, WritesEveryFileTheGameLoads) {
    std::vector<std::string> listed = assets::assetFiles();
    EXPECT_EQ(listed.size(), std::size(kGameFiles));
    for (const char* file : kGameFiles) {
        EXPECT_TRUE(plat::fileExists(generated() + "/" + file)) << file;
        EXPECT_NE(std::find(listed.begin(), listed.end(), file), listed.end()) << file;
    }
}

TEST(Assets, PicturesHaveTheSizesTheGameDrawsThemAt) {
    struct Case {
        const char* file;
        int w, h;
    };
    const Case cases[] = {
        {"erde.png", 64, 64},    {"baum.png", 64, 64},     {"figur1.png", 64, 64}, {"figur5.png", 64, 64},
        {"shoot.png", 8, 24},    {"plasma.png", 24, 24},   {"laser.png", 24, 24},  {"letzter.png", 24, 24},
        {"fire0.png", 32, 32},   {"fire7.png", 32, 32},    {"blood.png", 64, 64},  {"firstaid.png", 40, 40},
        {"secaid.png", 40, 40},  {"shell2.png", 40, 40},   {"shell5.png", 40, 40},
    };
    for (const Case& c : cases) {
        Picture p = load(c.file);
        EXPECT_EQ(p.w, c.w) << c.file;
        EXPECT_EQ(p.h, c.h) << c.file;
    }
}

// Mean |difference| over RGB between columns x1 and x2 (wrapping) of row y; `across`
// swaps the axes, so that rows are compared instead.
double step(const Picture& p, int x1, int x2, int y, bool across) {
    double d = 0;
    for (int ch = 0; ch < 3; ++ch)
        d += across ? std::abs(p.at(y, x1 & 63, ch) - p.at(y, x2 & 63, ch)) : std::abs(p.at(x1 & 63, y, ch) - p.at(x2 & 63, y, ch));
    return d / 3;
}

// Across a tile's edge (into its next copy) the texture should change no more than it does
// between the neighbouring columns on either side; a seam shows as a larger step.
double seamRatio(const Picture& p, bool across) {
    double edge = 0, near = 0;
    for (int y = 0; y < 64; ++y) {
        edge += step(p, 63, 64, y, across);
        near += (step(p, 62, 63, y, across) + step(p, 64, 65, y, across)) / 2;
    }
    return edge / near;
}

// Tiles are multiplied by a grey and laid edge to edge: opaque, and no seam where a tile's
// right edge meets the next tile's left edge, or its bottom the next one's top.
TEST(Assets, TilesAreOpaqueAndRepeatWithoutSeams) {
    for (const char* file : kTiles) {
        Picture p = load(file);
        ASSERT_EQ(p.w, 64);
        for (int i = 0; i < 64 * 64; ++i) ASSERT_EQ(p.rgba[size_t(i) * 4 + 3], 255) << file;
        EXPECT_LT(seamRatio(p, false), 1.8) << file << " left/right";
        EXPECT_LT(seamRatio(p, true), 1.8) << file << " top/bottom";
    }
}

// Every texture repeats because its noise does: exactly, at any point and any lattice.
TEST(Assets, TileNoiseRepeatsWithItsPeriod) {
    for (float x = -70; x < 70; x += 3.7f)
        for (float y = -70; y < 70; y += 5.3f) {
            EXPECT_NEAR(assets::periodicNoise(x, y, 64, 8, 5), assets::periodicNoise(x + 64, y, 64, 8, 5), 1e-5);
            EXPECT_NEAR(assets::periodicNoise(x, y, 64, 8, 5), assets::periodicNoise(x, y - 64, 64, 8, 5), 1e-5);
            EXPECT_NEAR(assets::fbm(x, y, 64, 4, 4, 9), assets::fbm(x - 128, y + 64, 64, 4, 4, 9), 1e-5);
        }
}

// Bright enough that the darkest tint (grey 30) still leaves a visible texture, and each
// tile the world draws told apart from the others by its colour (foliage is never drawn).
TEST(Assets, TilesAreBrightAndDistinct) {
    std::vector<std::array<double, 3>> colours;
    for (const char* file : kTiles) {
        std::array<double, 3> c = solidColour(load(file));
        EXPECT_GT(std::max({c[0], c[1], c[2]}), 110) << file;
        colours.push_back(c);
    }
    for (size_t a = 0; a < 5; ++a)
        for (size_t b = a + 1; b < 5; ++b)
            EXPECT_GT(lookDistance(colours[a], colours[b]), 25) << kTiles[a] << " vs " << kTiles[b];
}

// A figure turns about the canvas centre and faces up as loaded: its weapon reaches further
// above the centre than its back reaches below, and the canvas corners stay clear.
TEST(Assets, FiguresFaceUpOnAClearCanvas) {
    for (const char* file : kFigures) {
        Picture p = load(file);
        int top = p.h, bottom = -1;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                if (p.at(x, y, 3) > 128) top = std::min(top, y), bottom = std::max(bottom, y);
        EXPECT_GT(32 - top, bottom - 32 + 4) << file;
        EXPECT_GT(bottom - top, 36) << file;
        for (int corner : {0, 63}) {
            EXPECT_EQ(p.at(corner, 0, 3), 0) << file;
            EXPECT_EQ(p.at(corner, 63, 3), 0) << file;
        }
    }
}

// The help text calls the player "die braune Figur"; the enemies must be told apart.
TEST(Assets, PlayerIsBrownAndEveryLookDiffers) {
    std::vector<std::array<double, 3>> colours;
    for (const char* file : kFigures) colours.push_back(solidColour(load(file)));
    const std::array<double, 3>& player = colours[0];
    EXPECT_GT(player[0], player[1] + 15);
    EXPECT_GT(player[1], player[2] + 10);
    for (size_t a = 0; a < colours.size(); ++a)
        for (size_t b = a + 1; b < colours.size(); ++b)
            EXPECT_GT(lookDistance(colours[a], colours[b]), 40) << kFigures[a] << " vs " << kFigures[b];
}

// A bullet is drawn turned so that the image's lower end points along its flight: the
// bright head must be there.
TEST(Assets, BulletLeadsWithItsLowerEnd) {
    Picture p = load("shoot.png");
    long upper = 0, lower = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) (y < p.h / 2 ? upper : lower) += p.at(x, y, 3) * p.at(x, y, 2);
    EXPECT_GT(lower, 2 * upper);
}

// Blood is tinted pure red and added: its colour must be light everywhere it shows, and the
// splat's shape lies in the alpha alone.
TEST(Assets, BloodIsALightSplatShapedByAlpha) {
    Picture p = load("blood.png");
    int clear = 0, dense = 0;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            int a = p.at(x, y, 3);
            clear += a == 0;
            dense += a > 180;
            if (a > 0) {
                ASSERT_GT(p.at(x, y, 0), 190) << x << "," << y;
            }
        }
    EXPECT_GT(p.at(32, 32, 3), 180);
    EXPECT_EQ(p.at(0, 0, 3), 0);
    EXPECT_GT(clear, 64 * 64 / 3);
    EXPECT_GT(dense, 64 * 64 / 10);
}

// Several sounds overlap in play: each is short, starts and ends silent, keeps headroom and
// carries no DC.
TEST(Assets, SoundsAreShortCleanVorbis) {
    for (const char* file : kSounds) {
        std::string bytes;
        ASSERT_TRUE(plat::readFile(generated() + "/" + file, bytes)) << file;
        EXPECT_EQ(bytes.substr(0, 4), "OggS") << file;
        std::vector<float> s;
        int rate = 0;
        ASSERT_TRUE(assets::decodeVorbis(bytes, s, rate)) << file;
        EXPECT_EQ(rate, 44100) << file;
        double seconds = double(s.size()) / rate, peak = 0, sum = 0;
        for (float v : s) peak = std::max(peak, double(std::fabs(v))), sum += v;
        EXPECT_GE(seconds, 0.1) << file;
        EXPECT_LE(seconds, 0.6) << file;
        EXPECT_LT(peak, 0.71) << file;  // -3 dBFS
        EXPECT_GT(peak, 0.3) << file;
        EXPECT_LT(std::fabs(sum / double(s.size())), 0.005) << file;
        EXPECT_LT(std::fabs(s.front()), 0.02) << file;
        EXPECT_LT(std::fabs(s.back()), 0.02) << file;
    }
}

TEST(Assets, EveryRunWritesTheSameBytes) {
    std::string again = generateInto("test-assets-again");
    for (const char* file : kGameFiles) {
        std::string a, b;
        ASSERT_TRUE(plat::readFile(generated() + "/" + file, a)) << file;
        ASSERT_TRUE(plat::readFile(again + "/" + file, b)) << file;
        EXPECT_TRUE(a == b) << file;
    }
}

TEST(Assets, ReportsAFolderThatCannotBeMade) {
    std::string error;
    EXPECT_FALSE(assets::writeAssets(std::string(TERVANA_BINARY_DIR) + "/no-such-parent/deeper", error));
    EXPECT_NE(error.find("no-such-parent"), std::string::npos);
}
