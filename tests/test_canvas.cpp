// Off-screen canvases of the SDL backend, drawn through SDL's offscreen video driver (or the
// dummy driver's software renderer where EGL is missing) and read back before present.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sdl/sdl_state.h"
#include "tests/sdl_renderers.h"

namespace {

constexpr int side = 64;  // the screen

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Rgb& c) { return o << c.r << ',' << c.g << ',' << c.b; }

void headless() {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TERVANA_NO_MESSAGEBOX", "1", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
}

bool open(plat::SdlBackend& sdl) {
    headless();
    std::string error;
    if (sdl.openGraphics(side, side, 0, 0, error)) return true;
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    return sdl.openGraphics(side, side, 0, 0, error);
}

class SdlCanvas : public testing::TestWithParam<const char*> {
  protected:
    plat::SdlBackend sdl;
    std::vector<uint8_t> frame;

    void SetUp() override {
        std::string error;
        if (!openThrough(sdl, GetParam(), side, side, error)) GTEST_SKIP() << GetParam() << " cannot draw here: " << error;
        sdl.clear();
    }
    void TearDown() override { forgetRenderer(); }
    void grab() { ASSERT_TRUE(sdl.readPixels(frame)); }
    Rgb at(int x, int y) const {
        const uint8_t* p = &frame[size_t((y * side + x) * 4)];
        return Rgb{p[0], p[1], p[2]};
    }
    void fill(double x, double y, double w, double h, int r, int g, int b, double alpha = 1) {
        sdl.setColor(r, g, b);
        sdl.setAlpha(alpha);
        sdl.drawRect(x, y, w, h);
        sdl.setAlpha(1);
    }
    plat::Image* white16() {
        std::vector<uint8_t> px(16 * 16 * 4, 255);
        std::string file = testing::TempDir() + "tervana_" + testFileName() + "_white.png", error;
        EXPECT_TRUE(plat::savePng(file, 16, 16, px.data(), error)) << error;
        plat::Image* img = sdl.loadImage(file);
        std::remove(file.c_str());
        return img;
    }
};

TEST_P(SdlCanvas, IsCopiedWholeAndOpaqueWhateverTheDrawingState) {
    fill(0, 0, side, side, 0, 0, 255);  // a blue screen the copy must replace, not blend with
    plat::Canvas* c = sdl.createCanvas(32, 32);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(sdl.drawInto(c));
    sdl.clear();
    fill(0, 0, 16, 32, 255, 0, 0);
    fill(16, 0, 1, 32, 0, 255, 0);        // a one-pixel stripe stays one pixel: no filtering
    fill(17, 0, 15, 32, 255, 0, 0, 0.5);  // half-strength red over the canvas's black
    ASSERT_TRUE(sdl.drawInto(nullptr));
    grab();
    EXPECT_EQ(at(20, 20), (Rgb{0, 0, 255})) << "drawing into the canvas reached the screen";
    sdl.setColor(10, 20, 30);
    sdl.setAlpha(0.3);
    sdl.setBlend(plat::BlendLight);
    sdl.setRotation(30);
    sdl.setScale(2, 2);
    sdl.drawCanvas(c, 8, 8);
    grab();
    EXPECT_EQ(at(7, 8), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(8, 8), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(23, 39), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(24, 20), (Rgb{0, 255, 0}));
    EXPECT_EQ(at(25, 20), (Rgb{128, 0, 0}));
    EXPECT_EQ(at(39, 39), (Rgb{128, 0, 0}));
    EXPECT_EQ(at(40, 40), (Rgb{0, 0, 255}));
}

// Whatever the first copy of a canvas sets up is done as it is made, and leaves the screen
// as it was, to the bit; the top-left pixel too, where the set-up copies.
TEST_P(SdlCanvas, IsMadeReadyToCopyWithoutAMarkOnTheScreen) {
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; x += 2) fill(x, y, 2, 1, 3 * x + 7, 200 - 2 * y, (x * y) % 251);
    grab();
    std::vector<uint8_t> before = frame;
    plat::Canvas* c = sdl.createCanvas(32, 32);
    ASSERT_NE(c, nullptr);
    SDL_RendererInfo info;
    ASSERT_EQ(SDL_GetRendererInfo(sdl.st->renderer, &info), 0);
    if (std::string(info.name) == "opengl") {
        EXPECT_TRUE(sdl.st->gl.warm) << "the copy by blit was left for the first copy";
    }
    grab();
    EXPECT_EQ(at(0, 0), (Rgb{before[0], before[1], before[2]}));
    EXPECT_TRUE(frame == before);
}

TEST_P(SdlCanvas, DrawsAreKeptAnywhereInACanvasLargerThanTheScreen) {
    plat::Image* img = white16();
    plat::Canvas* c = sdl.createCanvas(256, 256);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(sdl.drawInto(c));
    sdl.clear();
    sdl.setColor(255, 255, 255);
    sdl.drawImage(img, 200, 200);  // beyond the 64 x 64 screen, inside the canvas
    fill(200, 170, 8, 8, 0, 255, 0);
    sdl.drawInto(nullptr);
    sdl.drawCanvas(c, -160, -160);
    grab();
    EXPECT_EQ(at(40, 40), (Rgb{255, 255, 255}));
    EXPECT_EQ(at(44, 14), (Rgb{0, 255, 0}));
}

SDL_TESTS_FOR_EVERY_RENDERER(SdlCanvas);

TEST(SdlCanvasLife, OfferedWhileTheGraphicsAreOpenAndFailuresReturnNull) {
    plat::SdlBackend sdl;
    EXPECT_FALSE(sdl.canvasesOffered());  // no graphics, no canvases
    EXPECT_EQ(sdl.createCanvas(8, 8), nullptr);
    ASSERT_TRUE(open(sdl));
    EXPECT_TRUE(sdl.canvasesOffered());
    EXPECT_EQ(sdl.createCanvas(1 << 16, 1 << 16), nullptr);  // beyond any texture size
    EXPECT_EQ(sdl.createCanvas(0, 8), nullptr);
    plat::Canvas* c = sdl.createCanvas(8, 8);
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(sdl.drawInto(c));
    sdl.releaseCanvas(c);  // the canvas drawn into: drawing goes back to the whole screen
    sdl.clear();
    sdl.setColor(255, 255, 255);
    sdl.drawRect(40, 40, 4, 4);
    std::vector<uint8_t> px;
    ASSERT_TRUE(sdl.readPixels(px));
    EXPECT_EQ(px[size_t(41 * side + 41) * 4], 255);
    sdl.closeGraphics();
    EXPECT_FALSE(sdl.canvasesOffered());
    EXPECT_EQ(sdl.createCanvas(8, 8), nullptr);
    ASSERT_TRUE(open(sdl));
    EXPECT_TRUE(sdl.canvasesOffered());
    EXPECT_NE(sdl.createCanvas(8, 8), nullptr);
}

}  // namespace
