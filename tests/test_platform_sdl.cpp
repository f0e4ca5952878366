// The SDL backend without a display: frames drawn through SDL's offscreen video driver
// (OpenGL through EGL, the same pixels as in a window) and read back before present, or
// through the dummy driver's software renderer where EGL is missing (its blending
// truncates, hence a tolerance of 3 per channel); the disk audio driver captures the
// mixer's output sample for sample; key events pushed into SDL's queue stand for the keyboard.
#include <SDL.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <functional>
#include <thread>
#include <tuple>

#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_state.h"
#include "tests/ogg_encode.h"
#include "tests/sdl_renderers.h"

namespace {

constexpr int side = 64;  // every test window is side x side
constexpr int tolerance = 3;

struct Rgb {
    int r, g, b;
};
constexpr Rgb black{0, 0, 0}, white{255, 255, 255}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};

void headless(const char* audioDriver) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", audioDriver, 1);
    setenv("TERVANA_NO_MESSAGEBOX", "1", 1);
}

// Files the tests write, removed when the test program ends.
struct TempFiles {
    std::vector<std::string> names;
    ~TempFiles() {
        for (const std::string& n : names) std::remove(n.c_str());
    }
} tempFiles;

// Named after the running test, so that tests run in parallel processes never share a file.
std::string tempFile(const std::string& name) {
    std::string file = testing::TempDir() + "tervana_" + testFileName() + "_" + name;
    tempFiles.names.push_back(file);
    return file;
}

class SdlDraw : public testing::TestWithParam<const char*> {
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

    void expectAt(int x, int y, Rgb want) const {
        Rgb got = at(x, y);
        EXPECT_TRUE(std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance && std::abs(got.b - want.b) <= tolerance)
            << "at (" << x << ", " << y << "): got " << got.r << ',' << got.g << ',' << got.b << " want " << want.r << ',' << want.g << ',' << want.b;
    }

    // An RGBA image whose pixel (x, y) the function paints, saved and loaded back.
    plat::Image* image(const std::string& name, int w, int h, const std::function<uint32_t(int, int)>& rgbaAt) {
        std::vector<uint8_t> px;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int k = 3; k >= 0; --k) px.push_back(uint8_t(rgbaAt(x, y) >> (8 * k)));
        std::string file = tempFile(name + ".png"), error;
        EXPECT_TRUE(plat::savePng(file, w, h, px.data(), error)) << error;
        return sdl.loadImage(file);
    }

    plat::Image* plain(const std::string& name, int w, int h, uint32_t rgba) {
        return image(name, w, h, [rgba](int, int) { return rgba; });
    }

    void fillScreen(int r, int g, int b) {
        sdl.setBlend(plat::BlendSolid);
        sdl.setColor(r, g, b);
        sdl.drawRect(0, 0, side, side);
        sdl.setBlend(plat::BlendAlpha);
        sdl.setColor(255, 255, 255);
    }

    // What `draw` leaves on a cleared screen.
    std::vector<uint8_t> drawn(const std::function<void()>& draw) {
        sdl.clear();
        draw();
        std::vector<uint8_t> px;
        EXPECT_TRUE(sdl.readPixels(px));
        return px;
    }
};

TEST_P(SdlDraw, AlphaBlendsOverTheScreen) {
    fillScreen(255, 0, 0);
    sdl.setColor(0, 0, 255);
    sdl.setAlpha(0.5);
    sdl.drawRect(0, 0, 32, 64);
    sdl.setColor(255, 255, 255);
    sdl.drawImage(plain("white", 16, 16, 0xFFFFFFFF), 48, 32);
    grab();
    expectAt(10, 10, {128, 0, 128});
    expectAt(48, 32, {255, 128, 128});
    expectAt(60, 60, red);
}

TEST_P(SdlDraw, LightAddsSourceTimesAlpha) {
    fillScreen(100, 50, 20);
    sdl.setBlend(plat::BlendLight);
    sdl.setColor(200, 100, 250);
    sdl.setAlpha(0.5);
    sdl.drawImage(plain("white", 16, 16, 0xFFFFFFFF), 32, 32);
    sdl.setColor(255, 255, 255);
    sdl.setAlpha(1);
    sdl.drawRect(0, 0, 8, 8);  // saturates instead of wrapping
    grab();
    expectAt(32, 32, {200, 100, 145});
    expectAt(4, 4, white);
    expectAt(60, 60, {100, 50, 20});
}

TEST_P(SdlDraw, ShadeMultipliesAndSolidReplaces) {
    fillScreen(200, 100, 40);
    sdl.setBlend(plat::BlendShade);
    sdl.drawImage(plain("grey", 16, 16, 0x808080FF), 16, 16);
    sdl.setBlend(plat::BlendSolid);
    sdl.setColor(10, 20, 30);
    sdl.setAlpha(0.25);
    sdl.drawRect(40, 40, 10, 10);
    grab();
    expectAt(16, 16, {100, 50, 20});
    expectAt(45, 45, {10, 20, 30});
}

TEST_P(SdlDraw, ColourTintsAndClamps) {
    plat::Image* img = plain("white", 8, 8, 0xFFFFFFFF);
    sdl.setColor(300, -5, 128);  // clamped to 255, 0, 128
    sdl.drawImage(img, 8, 8);
    sdl.setColor(255, 128, 0);
    sdl.setAlpha(7.5);  // clamped to 1: fully opaque
    sdl.drawImage(img, 24, 8);
    sdl.setAlpha(-2);  // clamped to 0: leaves the screen as it was
    sdl.drawImage(img, 40, 8);
    grab();
    expectAt(8, 8, {255, 0, 128});
    expectAt(24, 8, {255, 128, 0});
    expectAt(40, 8, black);
}

// Red left half, green right half: shows which way a turn or a mirror went.
uint32_t redGreen(int x, int) { return x < 10 ? 0xFF0000FF : 0x00FF00FF; }

TEST_P(SdlDraw, ImagesTurnClockwiseAboutTheirCentre) {
    plat::Image* img = image("redgreen", 20, 10, redGreen);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->w, 20);
    EXPECT_EQ(img->h, 10);
    sdl.setRotation(90);
    sdl.drawImage(img, 32, 32);  // now 10 wide, 20 high: x 27..37, y 22..42
    grab();
    expectAt(32, 25, red);  // the left end went up
    expectAt(32, 39, green);
    expectAt(24, 32, black);
    expectAt(40, 32, black);
    expectAt(32, 19, black);
    expectAt(32, 45, black);
}

TEST_P(SdlDraw, ImagesScaleAboutTheirCentreAndMirrorWhenNegative) {
    plat::Image* img = image("redgreen", 20, 10, redGreen);
    sdl.setScale(2, 0.5);
    sdl.drawImage(img, 32, 16);  // 40 x 5: x 12..52, y 13.5..18.5
    sdl.setScale(-1, 1);
    sdl.drawImage(img, 32, 48);  // mirrored: green on the left
    grab();
    expectAt(14, 16, red);
    expectAt(50, 16, green);
    expectAt(9, 16, black);
    expectAt(32, 11, black);
    expectAt(32, 20, black);
    expectAt(26, 48, green);
    expectAt(38, 48, red);
}

// OpenGL fills the pixels whose centres the image covers, so an image whose corner lies at a
// fraction starts at the nearest whole pixel; the software renderer must land on the same
// ones, or the chunks of the ground and the screen agree with each other while both sit a
// pixel off what OpenGL shows. Fractions of a half are left out: there the two rules differ.
TEST_P(SdlDraw, ImagesAtAFractionalPositionLandOnTheNearestPixel) {
    plat::Image* img = plain("white", 8, 8, 0xFFFFFFFF);
    struct Case {
        double left, top;  // the image's corner
        int x, y;          // the first pixel it fills
    } cases[] = {{10.3, 20.7, 10, 21}, {30.7, 40.2, 31, 40}, {-2.7, 50.4, 0, 50}, {52.4, -3.3, 52, 0}};
    for (const Case& c : cases) sdl.drawImage(img, c.left + 4, c.top + 4);
    grab();
    for (const Case& c : cases) {
        SCOPED_TRACE("corner " + std::to_string(c.left) + ", " + std::to_string(c.top));
        int right = int(std::lround(c.left)) + 8, bottom = int(std::lround(c.top)) + 8;  // one past the last
        for (int y = c.y; y < bottom; ++y)
            for (int x = c.x; x < right; ++x) expectAt(x, y, white);
        for (int y = c.y; y < bottom; ++y) {
            if (c.x > 0) expectAt(c.x - 1, y, black);
            expectAt(right, y, black);
        }
        for (int x = c.x; x < right; ++x) {
            if (c.y > 0) expectAt(x, c.y - 1, black);
            expectAt(x, bottom, black);
        }
    }
}

TEST_P(SdlDraw, ImagesLoadedTogetherDoNotBleedIntoEachOther) {
    plat::Image* r = plain("red", 8, 8, 0xFF0000FF);
    plain("green", 8, 8, 0x00FF00FF);
    plat::Image* b = plain("blue", 8, 8, 0x0000FFFF);
    sdl.setScale(3, 3);
    sdl.drawImage(b, 48, 48);
    sdl.setRotation(10);
    sdl.setScale(5, 5);
    sdl.drawImage(r, 24, 24);  // enlarged and turned: filtering reaches its very edge
    grab();
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            Rgb p = at(x, y);
            ASSERT_LE(p.g, tolerance) << x << ',' << y;
            if (x < 40 && y < 40) {
                ASSERT_LE(p.b, tolerance) << x << ',' << y;
            }
        }
    expectAt(24, 24, red);
    expectAt(48, 48, blue);
}

TEST_P(SdlDraw, NullImagesDrawNothingAndTurnedOrScaledEdgesStillDraw) {
    sdl.drawImage(nullptr, 32, 32);
    plat::Image* img = plain("white", 32, 32, 0xFFFFFFFF);
    sdl.setRotation(45);
    sdl.drawImage(img, -17, 32);  // upright it would end at x = -1, turned its corner reaches 5.6
    sdl.setRotation(0);
    sdl.setScale(2, 0.25);
    sdl.drawImage(img, 92, 8);  // 32 wide it would miss, 64 wide it reaches x = 60
    grab();
    EXPECT_GT(at(2, 32).r, 100);
    EXPECT_GT(at(62, 8).r, 100);
    for (int y = 0; y < side; ++y)
        for (int x = 7; x < 59; ++x) ASSERT_EQ(at(x, y).r, 0) << x << ',' << y;
}

TEST_P(SdlDraw, RectanglesTurnAndScaleAboutTheirCorner) {
    sdl.setColor(255, 255, 255);
    sdl.setRotation(90);
    sdl.drawRect(20, 4, 20, 4);  // turned down: x 16..20, y 4..24
    sdl.setRotation(0);
    sdl.setScale(2, 3);
    sdl.drawRect(30, 30, 10, 5);  // x 30..50, y 30..45
    sdl.setScale(1, 1);
    sdl.drawRect(2, 40, 0, 10);   // no width: nothing
    sdl.drawRect(2, 40, 10, -1);  // negative height: nothing
    grab();
    expectAt(18, 20, white);
    expectAt(30, 6, black);
    expectAt(22, 6, black);
    expectAt(48, 43, white);
    expectAt(52, 43, black);
    expectAt(48, 47, black);
    expectAt(5, 45, black);
}

TEST_P(SdlDraw, LinesUseTheColourAndAlpha) {
    fillScreen(0, 0, 255);
    sdl.setColor(255, 0, 0);
    sdl.setAlpha(0.5);
    sdl.drawLine(0, 10, 63, 10);
    grab();
    expectAt(30, 10, {128, 0, 128});
    expectAt(30, 12, blue);
}

TEST_P(SdlDraw, BlackIsTransparentOnlyInImagesWithoutAlpha) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < 16 * 16; ++i) {
        bool left = i % 16 < 8;  // left half pure black, right half white
        for (int k = 0; k < 3; ++k) rgb.push_back(left ? 0 : 255);
    }
    std::string rgbFile = tempFile("rgb.png"), error;
    ASSERT_TRUE(plat::savePngRgb(rgbFile, 16, 16, rgb.data(), error)) << error;
    plat::Image* noAlpha = sdl.loadImage(rgbFile);
    ASSERT_NE(noAlpha, nullptr);
    plat::Image* withAlpha = plain("opaqueblack", 16, 16, 0x000000FF);
    fillScreen(255, 0, 0);
    sdl.drawImage(noAlpha, 16, 16);
    sdl.drawImage(withAlpha, 48, 16);
    grab();
    expectAt(10, 16, red);  // the black half let the red through
    expectAt(22, 16, white);
    expectAt(48, 16, black);
}

TEST_P(SdlDraw, MissingOrBrokenImagesLoadAsNull) {
    EXPECT_EQ(sdl.loadImage(tempFile("absent.png")), nullptr);
    std::string junk = tempFile("junk.png");
    plat::FileWriter w;
    ASSERT_TRUE(w.create(junk));
    w.writeLine("not a picture");
    ASSERT_TRUE(w.close());
    EXPECT_EQ(sdl.loadImage(junk), nullptr);
}

TEST_P(SdlDraw, TextAdvancesEightPixelsAndSkipsOtherCharacters) {
    sdl.setColor(255, 255, 255);
    auto ab = drawn([&] { sdl.drawText("AB", 0, 0); });
    auto apart = drawn([&] {
        sdl.drawText("A", 0, 0);
        sdl.drawText("B", 8, 0);
    });
    auto accented = drawn([&] { sdl.drawText("A\u00e9B\u20ac\x01", 0, 0); });  // é, € and a control code
    EXPECT_EQ(ab, apart);
    EXPECT_EQ(ab, accented);
    frame = ab;
    int lit = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            bool on = at(x, y).r > 0;
            lit += on;
            if (on) {
                EXPECT_TRUE(x < 16 && y < 16) << x << ',' << y;  // inside two 8 x 16 cells
            }
        }
    EXPECT_GT(lit, 20);
}

TEST_P(SdlDraw, TextDrawsTheGermanLetters) {
    sdl.setColor(255, 255, 255);
    auto plainA = drawn([&] { sdl.drawText("a", 0, 0); });
    auto blank = drawn([] {});
    for (const char* letter : {"\u00e4", "\u00f6", "\u00fc", "\u00df", "\u00c4", "\u00d6", "\u00dc"}) {
        auto px = drawn([&] { sdl.drawText(letter, 0, 0); });
        EXPECT_NE(px, blank) << letter;
        EXPECT_NE(px, plainA) << letter;
    }
    auto umlauts = drawn([&] { sdl.drawText("f\u00fcr", 0, 0); });  // three cells wide
    frame = umlauts;
    bool third = false;
    for (int y = 0; y < 16; ++y)
        for (int x = 16; x < 24; ++x) third |= at(x, y).r > 0;
    EXPECT_TRUE(third);
}

TEST_P(SdlDraw, TextTurnsAndScalesAboutItsCorner) {
    sdl.setColor(255, 255, 255);
    auto once = drawn([&] { sdl.drawText("K", 0, 0); });
    sdl.setScale(2, 2);
    auto twice = drawn([&] { sdl.drawText("K", 0, 0); });
    sdl.setScale(1, 1);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(twice[size_t((y * side + x) * 4)], once[size_t((y / 2 * side + x / 2) * 4)]) << x << ',' << y;
    sdl.setRotation(90);
    frame = drawn([&] { sdl.drawText("K", 32, 8); });  // the cell now spans x 16..32, y 8..16
    int lit = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            if (at(x, y).r > 0) {
                ++lit;
                EXPECT_TRUE(x >= 15 && x < 33 && y >= 7 && y < 17) << x << ',' << y;
            }
    EXPECT_GT(lit, 10);
}

SDL_TESTS_FOR_EVERY_RENDERER(SdlDraw);

TEST(SdlOpen, RefusesBadSizesAndMissingDisplaysWithAReason) {
    headless("dummy");
    for (auto [w, h] : {std::pair{0, 480}, {640, -1}, {20000, 480}, {640, 100000}}) {
        plat::SdlBackend sdl;
        std::string error;
        EXPECT_FALSE(sdl.openGraphics(w, h, 0, 60, error));
        EXPECT_NE(error.find("window"), std::string::npos) << error;
        sdl.closeGraphics();
    }
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    plat::SdlBackend sdl;
    std::string error;
    EXPECT_FALSE(sdl.openGraphics(640, 480, 0, 60, error));
    EXPECT_NE(error.find("display"), std::string::npos) << error;
    sdl.showError("Tervana", "must not block");
    sdl.present();
    sdl.clear();
    sdl.drawText("nothing open", 0, 0);
    EXPECT_EQ(sdl.loadImage("anything.png"), nullptr);
    sdl.closeGraphics();
    sdl.closeGraphics();
}

// With no display at all SDL would fall back to drawing into memory, and the game would run
// where nobody can see it; that must be refused like a missing display.
TEST(SdlOpen, NoDisplayIsRefusedRatherThanDrawnIntoMemory) {
    headless("dummy");
    std::string display = plat::environment("DISPLAY"), wayland = plat::environment("WAYLAND_DISPLAY");
    unsetenv("SDL_VIDEODRIVER");
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    plat::SdlBackend sdl;
    std::string error;
    bool opened = sdl.openGraphics(64, 64, 0, 0, error);
    sdl.closeGraphics();
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    if (!wayland.empty()) setenv("WAYLAND_DISPLAY", wayland.c_str(), 1);
    EXPECT_FALSE(opened);
    EXPECT_NE(error.find("display"), std::string::npos) << error;
}

TEST(SdlOpen, WindowHasTheClientSizeAndCloseIsRepeatable) {
    headless("dummy");
    plat::SdlBackend sdl;
    std::string error;
    ASSERT_TRUE(sdl.openGraphics(100, 30, 0, 0, error)) << error;
    std::vector<uint8_t> px;
    ASSERT_TRUE(sdl.readPixels(px));
    EXPECT_EQ(px.size(), 100u * 30u * 4u);
    sdl.present();
    EXPECT_FALSE(sdl.quitRequested());
    plat::Devices d;
    sdl.readDevices(d);
    EXPECT_EQ(d.presses[plat::KeyEscape], 0);
    sdl.closeGraphics();
    sdl.closeGraphics();
    EXPECT_FALSE(sdl.readPixels(px));
}

// Held, the clock stands still; let go, it goes on from its reading, the time held skipped.
TEST(SdlClock, AHeldClockStandsStillAndGoesOnFromThere) {
    plat::SdlBackend sdl;
    sdl.holdClock(true);
    int32_t held = sdl.millis();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    EXPECT_EQ(sdl.millis(), held);
    sdl.holdClock(false);
    EXPECT_LT(sdl.millis() - held, 30);
}

TEST(SdlClock, StartsAtTheClockStartAndRunsForward) {
    plat::SdlBackend sdl;
    int32_t first = sdl.millis();
    EXPECT_GE(first, plat::clockStart);
    EXPECT_LT(first, plat::clockStart + 1000);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_GE(sdl.millis() - first, 19);
}

// --- input --------------------------------------------------------------------------------

// Key events as SDL delivers them, pushed into its queue and collected by the next present.
struct SdlInput : testing::Test {
    plat::SdlBackend sdl;

    void SetUp() override {
        headless("dummy");
        std::string error;
        ASSERT_TRUE(sdl.openGraphics(side, side, 0, 0, error)) << error;
    }
    void key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, bool repeat = false) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    plat::Devices read() {
        plat::Devices d;
        sdl.readDevices(d);
        return d;
    }
};

// Keys by their place on the keyboard, whatever the layout prints on them (here a French one:
// the key where W sits types z, the digit row types & é " ' ( without shift); a held key's
// auto-repeat is never counted as a press; a key pressed and let go since the last reading
// counts as held in that reading, and only in that one.
TEST_F(SdlInput, KeysArriveAsWindowsCodesByPositionAndRepeatsAreNoPresses) {
    struct Case {
        SDL_Scancode scancode;
        SDL_Keycode sym;  // what the layout types
        int vk;
    } cases[] = {
        {SDL_SCANCODE_UP, SDLK_UP, 38},         {SDL_SCANCODE_DOWN, SDLK_DOWN, 40},
        {SDL_SCANCODE_LEFT, SDLK_LEFT, 37},     {SDL_SCANCODE_RIGHT, SDLK_RIGHT, 39},
        {SDL_SCANCODE_W, SDLK_z, 'W'},          {SDL_SCANCODE_A, SDLK_q, 'A'},
        {SDL_SCANCODE_S, SDLK_s, 'S'},          {SDL_SCANCODE_D, SDLK_d, 'D'},
        {SDL_SCANCODE_1, SDLK_AMPERSAND, '1'},  {SDL_SCANCODE_2, 0xE9, '2'},
        {SDL_SCANCODE_3, SDLK_QUOTEDBL, '3'},   {SDL_SCANCODE_4, SDLK_QUOTE, '4'},
        {SDL_SCANCODE_5, SDLK_LEFTPAREN, '5'},  {SDL_SCANCODE_RETURN, SDLK_RETURN, 13},
        {SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 13}, {SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 27},
        {SDL_SCANCODE_SPACE, SDLK_SPACE, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.scancode));
        key(SDL_KEYDOWN, c.scancode, c.sym);
        key(SDL_KEYDOWN, c.scancode, c.sym, true);
        key(SDL_KEYDOWN, c.scancode, c.sym, true);
        sdl.present();
        plat::Devices d = read();
        EXPECT_TRUE(d.held[size_t(c.vk)]);
        EXPECT_EQ(d.presses[size_t(c.vk)], 1);
        int typed = c.sym >= 'a' && c.sym <= 'z' ? c.sym - 'a' + 'A' : c.sym;
        if (typed != c.vk && typed < 256) {
            EXPECT_FALSE(d.held[size_t(typed)]) << "taken by what the layout types";
        }
        d = read();
        EXPECT_TRUE(d.held[size_t(c.vk)]) << "still down";
        EXPECT_EQ(d.presses[size_t(c.vk)], 0);
        key(SDL_KEYUP, c.scancode, c.sym);
        key(SDL_KEYDOWN, c.scancode, c.sym);
        key(SDL_KEYUP, c.scancode, c.sym);
        sdl.present();
        d = read();
        EXPECT_TRUE(d.held[size_t(c.vk)]) << "tapped since the last reading";
        EXPECT_EQ(d.presses[size_t(c.vk)], 1);
        EXPECT_FALSE(read().held[size_t(c.vk)]);
    }
}

// What pauses the game: the window losing the focus or being minimised, each counted once,
// and the Pause key; clicks are counted like key presses. Alt+Enter and F11 switch the full
// screen, and their Enter fires nothing.
TEST_F(SdlInput, WindowEventsPauseKeyClicksAndTheFullScreenKeys) {
    Uint32 id = SDL_GetWindowID(sdl.st->window);
    for (Uint8 what : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MINIMIZED}) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT, e.window.windowID = id, e.window.event = what;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    }
    key(SDL_KEYDOWN, SDL_SCANCODE_PAUSE, SDLK_PAUSE);
    for (int i = 0; i < 2; ++i)
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event e{};
            e.type = type, e.button.button = SDL_BUTTON_LEFT, e.button.windowID = id;
            ASSERT_EQ(SDL_PushEvent(&e), 1);
        }
    sdl.present();
    plat::Devices d = read();
    EXPECT_EQ(d.focusLosses, 2);
    EXPECT_EQ(d.presses[plat::KeyPause], 1);
    EXPECT_EQ(d.buttonPresses[1], 2);
    d = read();
    EXPECT_EQ(d.focusLosses, 0);
    EXPECT_EQ(d.buttonPresses[1], 0);

    auto press = [&](SDL_Scancode sc, SDL_Keycode sym, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN, e.key.state = SDL_PRESSED, e.key.keysym.scancode = sc, e.key.keysym.sym = sym, e.key.keysym.mod = mod;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
        sdl.present();
    };
    ASSERT_FALSE(sdl.fullscreen());
    press(SDL_SCANCODE_RETURN, SDLK_RETURN, KMOD_LALT);
    EXPECT_TRUE(sdl.fullscreen());
    d = read();
    EXPECT_FALSE(d.held[plat::KeyEnter]);
    EXPECT_EQ(d.presses[plat::KeyEnter], 0);
    press(SDL_SCANCODE_F11, SDLK_F11, 0);
    EXPECT_FALSE(sdl.fullscreen());
    press(SDL_SCANCODE_RETURN, SDLK_RETURN, 0);
    EXPECT_EQ(read().presses[plat::KeyEnter], 1) << "Enter alone is still Enter";
}

// Without a graphics card OpenGL would be a software rasteriser that is slow to load and to
// draw: SDL's own software renderer draws instead, unless the player names another.
TEST(SdlWindow, WithoutAGraphicsCardTheSoftwareRendererDrawsUnlessAnotherIsNamed) {
    if (access("/dev/dri", F_OK) == 0 || access("/dev/nvidiactl", F_OK) == 0) GTEST_SKIP() << "this machine has a graphics card";
    headless("dummy");
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    for (const char* named : {"", "opengl"}) {
        SCOPED_TRACE(named);
        if (*named) setenv("SDL_RENDER_DRIVER", named, 1);
        plat::SdlBackend sdl;
        std::string error;
        if (!sdl.openGraphics(side, side, 0, 0, error)) continue;  // no OpenGL here
        SDL_RendererInfo info;
        ASSERT_EQ(SDL_GetRendererInfo(sdl.st->renderer, &info), 0);
        EXPECT_EQ(std::string(info.name), *named ? named : "software");
        EXPECT_EQ(sdl.st->software, !*named);
    }
    forgetRenderer();
}

// Where the picture is scaled to its window, OpenGL would filter every image of it as it
// enlarges it, which copies of unfiltered canvases would not: it offers none then. The
// software renderer draws the frame at its own size and enlarges it once, so its canvases
// stay, and the window shows the whole frame, filling its height or width between black bars.
TEST(SdlWindow, APictureScaledToItsWindowKeepsCanvasesOnlyWhereItIsEnlargedWhole) {
    for (const char* renderer : sdlRenderers) {
        SCOPED_TRACE(renderer);
        bool software = std::string(renderer) == "software";
        plat::SdlBackend sdl;
        std::string error;
        if (!openThrough(sdl, renderer, 64, 48, error)) continue;  // no OpenGL here
        ASSERT_TRUE(sdl.canvasesOffered());
        for (auto [w, h, bar] : {std::tuple{128, 96, 0}, {100, 48, 18}, {64, 48, 0}}) {
            SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
            SDL_SetWindowSize(sdl.st->window, w, h);
            sdl.present();
            EXPECT_EQ(sdl.canvasesOffered(), software || w == 64);
            // The frame's own pixels are there to be read only where it is drawn at its size.
            std::vector<uint8_t> px;
            EXPECT_EQ(sdl.readPixels(px), software || h == 48);
            if (software) {
                EXPECT_EQ(px.size(), size_t(64 * 48 * 4));
            }
            if (!software) continue;
            sdl.clear();
            sdl.setColor(255, 0, 0);
            sdl.drawRect(0, 0, 32, 48);  // the left half red, the right half black
            sdl.present();
            SDL_Surface* window = SDL_GetWindowSurface(sdl.st->window);
            ASSERT_NE(window, nullptr);
            auto red = [&](int x, int y) {
                Uint8 r, g, b;
                SDL_GetRGB(static_cast<Uint32*>(window->pixels)[y * window->pitch / 4 + x], window->format, &r, &g, &b);
                return r > 200 && g < 50 && b < 50;
            };
            EXPECT_TRUE(red(bar + 2, h / 2));
            EXPECT_TRUE(red(w / 2 - 2, h - 1));
            EXPECT_FALSE(red(w / 2 + 2, h / 2));
            if (bar > 0) {
                EXPECT_FALSE(red(bar - 1, h / 2));
            }
        }
        forgetRenderer();
    }
}

// --- sound ------------------------------------------------------------------------------

// Writes `frames` frames of a sine tone as an OGG Vorbis file.
bool writeTone(const std::string& file, int channels, int rate, int frames, double amplitude) {
    std::vector<float> wave(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) wave[size_t(i)] = float(amplitude * std::sin(i * 2 * std::numbers::pi * 440.0 / rate));
    std::string ogg = encode(std::vector<std::vector<float>>(size_t(channels), wave), rate, 1, 0.5f);
    plat::FileWriter out;
    bool ok = !ogg.empty() && out.create(file) && out.write(ogg.data(), ogg.size());
    return out.close() && ok;
}

TEST(SdlSound, DecodesTheWholeFileIntoTheMixFormat) {
    headless("dummy");
    plat::SdlBackend sdl;
    std::string stereo = tempFile("stereo.ogg"), mono = tempFile("mono.ogg");
    ASSERT_TRUE(writeTone(stereo, 2, 44100, 11025, 0.5));
    ASSERT_TRUE(writeTone(mono, 1, 22050, 5513, 0.5));
    auto* s = dynamic_cast<plat::SdlSound*>(sdl.loadSound(stereo));
    ASSERT_NE(s, nullptr);
    EXPECT_DOUBLE_EQ(s->seconds, 0.25);
    EXPECT_EQ(s->samples.size(), 2u * 11025u);
    int16_t peak = *std::max_element(s->samples.begin(), s->samples.end());
    EXPECT_NEAR(peak, 16384, 1500);
    auto* m = dynamic_cast<plat::SdlSound*>(sdl.loadSound(mono));
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->seconds, 5513.0 / 22050, 1e-9);
    EXPECT_NEAR(double(m->samples.size()), 2.0 * 11026, 2.0 * 64);  // resampled to 44100 Hz stereo
    EXPECT_EQ(sdl.loadSound(tempFile("absent.ogg")), nullptr);
    EXPECT_EQ(sdl.loadSound(tempFile("junk.png")), nullptr);
}

TEST(SdlSound, WithoutADeviceSoundsLoadAndPlaySilently) {
    headless("no-such-audio-driver");
    plat::SdlBackend sdl;
    std::string error;
    ASSERT_TRUE(sdl.openGraphics(side, side, 0, 0, error)) << error;
    std::string file = tempFile("silent.ogg");
    ASSERT_TRUE(writeTone(file, 2, 44100, 4410, 0.5));
    plat::Sound* s = sdl.loadSound(file);
    ASSERT_NE(s, nullptr);
    EXPECT_NEAR(s->seconds, 0.1, 1e-9);
    sdl.playSound(s);
    sdl.playSound(nullptr);
    sdl.closeGraphics();
}

// Two plays whose sum still fits in 16 bits: the output is that sum, sample for sample.
TEST(SdlSound, OverlappingPlaysAreSummed) {
    std::string capture = tempFile("capture.raw");
    std::remove(capture.c_str());
    headless("disk");
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    std::string loud = tempFile("loud.ogg");
    ASSERT_TRUE(writeTone(loud, 2, 44100, 4410, 0.45));
    std::vector<int16_t> want;
    {
        plat::SdlBackend sdl;
        std::string error;
        ASSERT_TRUE(sdl.openGraphics(side, side, 0, 0, error)) << error;
        auto* s = dynamic_cast<plat::SdlSound*>(sdl.loadSound(loud));
        ASSERT_NE(s, nullptr);
        for (int16_t v : s->samples) want.push_back(int16_t(2 * v));
        sdl.pauseAudio(true);  // both plays start on the same sample
        sdl.playSound(s);
        sdl.playSound(s);
        uintmax_t before = captured(capture);
        sdl.pauseAudio(false);
        // The sound and a tenth of a second of silence after it, however fast the device writes.
        waitForCapture(capture, before, want.size() * 2 + 44100 / 10 * 4);
        sdl.closeGraphics();
    }
    std::string raw;
    ASSERT_TRUE(plat::readFile(capture, raw));
    std::vector<int16_t> got(raw.size() / 2);
    std::memcpy(got.data(), raw.data(), got.size() * 2);
    auto firstSound = [](const std::vector<int16_t>& v) { return std::find_if(v.begin(), v.end(), [](int16_t x) { return x != 0; }) - v.begin(); };
    long start = firstSound(got) - firstSound(want);
    ASSERT_GE(start, 0);
    ASSERT_LE(size_t(start) + want.size(), got.size()) << "the capture ended before the sound";
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin() + start));
    EXPECT_TRUE(std::all_of(got.begin() + start + long(want.size()), got.end(), [](int16_t x) { return x == 0; }));
}

// --- the environment ---------------------------------------------------------------------------

// Sets environment variables for one test and restores them after it.
struct Environment {
    std::vector<std::pair<std::string, std::string>> saved;  // name, value ("\x01" for unset)
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved.emplace_back(name, old ? old : "\x01");
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~Environment() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            if (it->second == "\x01") unsetenv(it->first.c_str());
            else setenv(it->first.c_str(), it->second.c_str(), 1);
    }
};

TEST(SdlEnvironment, AFrameLogThatCannotBeWrittenIsReportedAndTheGamePlaysOn) {
    headless("dummy");
    Environment env;
    std::string log = testing::TempDir() + "tervana_no_such_folder/frames.log";
    env.set("TERVANA_FRAME_LOG", log.c_str());
    plat::SdlBackend sdl;
    std::string error;
    testing::internal::CaptureStderr();
    bool opened = sdl.openGraphics(side, side, 0, 0, error);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << error;
    EXPECT_NE(said.find("cannot write the frame log \"" + log + "\" named by TERVANA_FRAME_LOG: No such file"),
              std::string::npos) << said;
}

// DISPLAY names a display that does not answer: the message names it, and nothing else
// (libwayland's own complaint) reaches stderr.
TEST(SdlEnvironment, AnUnreachableDisplayIsNamed) {
    headless("dummy");
    Environment env;
    env.set("SDL_VIDEODRIVER", nullptr);
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("DISPLAY", ":65000");
    plat::SdlBackend sdl;
    std::string error;
    testing::internal::CaptureStderr();
    bool opened = sdl.openGraphics(side, side, 0, 0, error);
    std::string said = testing::internal::GetCapturedStderr();
    ASSERT_FALSE(opened);
    EXPECT_TRUE(sdl.noDisplay);
    EXPECT_NE(error.find("cannot reach the display \":65000\" named by DISPLAY"), std::string::npos) << error;
    EXPECT_EQ(said, "");
}

}  // namespace
