// The player's input: the devices' facts of a frame through the bindings become one record
// (app/input.cpp); a key tapped between two frames counts; the SDL backend reports the facts.
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>

#include "app/input.h"
#include "app_fixture.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// One frame of facts as a test sets them.
struct Facts {
    plat::Devices d;
    Facts& key(int vk, int presses = 0, bool held = true) {
        d.held[size_t(vk)] = held, d.presses[size_t(vk)] = uint8_t(presses);
        return *this;
    }
    Facts& button(int b, int presses = 0) {
        d.buttonHeld[size_t(b)] = 1, d.buttonPresses[size_t(b)] = uint8_t(presses);
        return *this;
    }
    Facts& pad(float lx, float ly, float rx = 0, float ry = 0, float lt = 0, float rt = 0) {
        d.pad = true, d.leftX = lx, d.leftY = ly, d.rightX = rx, d.rightY = ry, d.leftTrigger = lt, d.rightTrigger = rt;
        return *this;
    }
};

FrameInput through(const plat::Devices& d, Stance s = {}, double perPixel = 1) {
    plat::TurnScale mouse{perPixel};
    return toInput(d, defaultBindings(), s, mouse);
}

std::string walked(const FrameInput& in) {
    return std::string(in.forward ? "F" : "") + (in.backward ? "B" : "") + (in.left ? "L" : "") + (in.right ? "R" : "");
}

// Each source of input, by itself, through the default bindings: what the player asks for.
TEST(Input, DeviceFactsBecomeTheRecordByTheDefaultBindings) {
    // The up sector is 45 degrees wide: 20 degrees off up is up, 25 is up and right.
    auto off = [](double deg) { return Facts{}.pad(float(std::sin(deg * 3.14159265358979 / 180)), -float(std::cos(deg * 3.14159265358979 / 180))); };
    struct Case {
        const char* what;
        Facts facts;
        Stance stance;
        std::string walk;
        bool fire, altFire;
        int weapon, turn;
    } cases[] = {
        {"nothing", Facts{}, {}, "", false, false, -1, 0},
        {"W and the Up arrow walk forward", Facts{}.key('W').key(plat::KeyUp), {}, "F", false, false, -1, 0},
        {"S, A, D", Facts{}.key('S').key('A').key('D'), {}, "BLR", false, false, -1, 0},
        {"the arrows", Facts{}.key(plat::KeyDown).key(plat::KeyLeft).key(plat::KeyRight), {}, "BLR", false, false, -1, 0},
        {"the left button fires", Facts{}.button(1), {}, "", true, false, -1, 0},
        {"the right button does nothing", Facts{}.button(2), {}, "", false, false, -1, 0},
        {"Enter fires as the basic gun", Facts{}.key(plat::KeyEnter), {}, "", false, true, -1, 0},
        {"the highest weapon key held wins", Facts{}.key('2').key('4'), {}, "", false, false, 3, 0},
        {"the right shoulder steps on", Facts{}.key(plat::KeyPadRightShoulder, 1), {0, 2}, "", false, false, 3, 0},
        {"two presses step twice, round", Facts{}.key(plat::KeyPadRightShoulder, 2), {0, 4}, "", false, false, 1, 0},
        {"the left shoulder steps back, round", Facts{}.key(plat::KeyPadLeftShoulder, 1), {0, 0}, "", false, false, 4, 0},
        {"a held shoulder is no step", Facts{}.key(plat::KeyPadRightShoulder, 0), {0, 2}, "", false, false, -1, 0},
        {"a weapon key before a step", Facts{}.key('1').key(plat::KeyPadRightShoulder, 1), {0, 2}, "", false, false, 0, 0},
        {"the stick up walks forward", Facts{}.pad(0, -1), {}, "F", false, false, -1, 0},
        {"20 degrees off up is still up", off(20), {}, "F", false, false, -1, 0},
        {"25 degrees off up is up and right", off(25), {}, "FR", false, false, -1, 0},
        {"a diagonal walks two ways", Facts{}.pad(0.7f, 0.7f), {}, "BR", false, false, -1, 0},
        {"inside the dead zone: nothing", Facts{}.pad(0.17f, -0.17f, 0.2f, 0.1f), {90, 0}, "", false, false, -1, 0},
        {"just outside it: a step", Facts{}.pad(0, -0.26f), {}, "F", false, false, -1, 0},
        {"the right stick right from up: 90", Facts{}.pad(0, 0, 1, 0), {0, 0}, "", false, false, -1, 90},
        {"from 350 to up: the short way", Facts{}.pad(0, 0, 0, -1), {350, 0}, "", false, false, -1, 10},
        {"from -710 (10) to left: the short way", Facts{}.pad(0, 0, -1, 0), {-710, 0}, "", false, false, -1, -100},
        {"from 100 to left: the short way", Facts{}.pad(0, 0, -1, 0), {100, 0}, "", false, false, -1, 170},
        {"down from up: 180", Facts{}.pad(0, 0, 0, 1), {0, 0}, "", false, false, -1, 180},
        {"the right trigger past a quarter fires", Facts{}.pad(0, 0, 0, 0, 0, 0.3f), {}, "", true, false, -1, 0},
        {"the left trigger fires as Enter", Facts{}.pad(0, 0, 0, 0, 0.3f, 0), {}, "", false, true, -1, 0},
        {"a trigger at a quarter: nothing", Facts{}.pad(0, 0, 0, 0, 0.25f, 0.25f), {}, "", false, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameInput in = through(c.facts.d, c.stance);
        EXPECT_EQ(walked(in), c.walk);
        EXPECT_EQ(in.fire, c.fire);
        EXPECT_EQ(in.altFire, c.altFire);
        EXPECT_EQ(in.weapon, c.weapon);
        EXPECT_EQ(in.turn, c.turn);
    }
}

// The presses the menus and the game count, and what makes a pause; the pointer and the clock
// pass on as they are.
TEST(Input, PressesPausesThePointerAndTheClock) {
    struct Case {
        const char* what;
        Facts facts;
        Press press;
        int count;
    } cases[] = {
        {"Down twice", Facts{}.key(plat::KeyDown, 2), Press::Down, 2},
        {"S and the D-pad down add up", Facts{}.key('S', 1).key(plat::KeyPadDown, 1), Press::Down, 2},
        {"W", Facts{}.key('W', 1), Press::Up, 1},
        {"A and D", Facts{}.key('A', 1), Press::Left, 1},
        {"the D-pad right", Facts{}.key(plat::KeyPadRight, 3), Press::Right, 3},
        {"Space chooses", Facts{}.key(plat::KeySpace, 1), Press::Choose, 1},
        {"the pad's A chooses", Facts{}.key(plat::KeyPadA, 1), Press::Choose, 1},
        {"the pad's B resumes", Facts{}.key(plat::KeyPadB, 1), Press::Resume, 1},
        {"Escape ends", Facts{}.key(plat::KeyEscape, 1), Press::End, 1},
        {"the pad's Back ends", Facts{}.key(plat::KeyPadBack, 1), Press::End, 1},
        {"Start closes the score", Facts{}.key(plat::KeyPadStart, 1), Press::Close, 1},
        {"a click", Facts{}.button(1, 2), Press::Click, 2},
        {"a held key is no press", Facts{}.key(plat::KeyDown, 0), Press::Down, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(through(c.facts.d).pressed(c.press), c.count);
    }
    for (int vk : {int('P'), int(plat::KeyPause), int(plat::KeyPadStart)}) EXPECT_TRUE(through(Facts{}.key(vk, 1).d).pause) << vk;
    plat::Devices d;
    d.focusLosses = 1;
    EXPECT_TRUE(through(d).pause) << "the focus lost";
    EXPECT_FALSE(through(d).away) << "and back";
    d.focused = false;
    EXPECT_TRUE(through(d).away);
    d = plat::Devices{};
    d.padLosses = 1;
    EXPECT_TRUE(through(d).pause) << "the pad unplugged";
    EXPECT_FALSE(through(Facts{}.key('P').d).pause) << "P held, not pressed";
    d = plat::Devices{};
    d.pointerX = 17, d.pointerY = -4, d.clock = 1234567;
    FrameInput in = through(d);
    EXPECT_EQ(std::make_tuple(in.pointerX, in.pointerY, in.clock), std::make_tuple(17, -4, 1234567));
}

// The mouse turns at the player's sensitivity, the fractions carried from frame to frame; the
// pad's aim adds to it.
TEST(Input, TheMouseTurnsAtTheSensitivityCarryingTheFractions) {
    plat::TurnScale mouse{0.75};
    plat::Devices d;
    d.travelX = 3;
    int turned = 0;
    for (int i = 0; i < 4; ++i) turned += toInput(d, defaultBindings(), Stance{}, mouse).turn;
    EXPECT_EQ(turned, 9) << "12 pixels at 0.75";
    d.travelX = 5;
    d.pad = true, d.rightX = 1;
    plat::TurnScale one;
    EXPECT_EQ(toInput(d, defaultBindings(), Stance{0, 0}, one).turn, 95);
}

// A table of other bindings is all it takes to bind other keys.
TEST(Input, AnotherTableBindsOtherKeys) {
    std::vector<Binding> mine = {holding(Binding::Key, 'I', Hold::Forward), pressing(Binding::Key, 'K', Press::Down)};
    plat::TurnScale mouse;
    FrameInput in = toInput(Facts{}.key('I').key('K', 1).key('W').d, mine, Stance{}, mouse);
    EXPECT_EQ(walked(in), "F");
    EXPECT_EQ(in.pressed(Press::Down), 1);
    EXPECT_EQ(walked(toInput(Facts{}.key('W').d, mine, Stance{}, mouse)), "") << "W is bound no more";
}

// A weapon key tapped for a few milliseconds between two frames (down and up before the next
// frame reads the input) is held in that frame, on the SDL backend as on any other.
struct SdlTappedKey : testing::Test {
    plat::SdlBackend sdl;
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(sdl.openGraphics(64, 64, 0, 0, error)) << error;
    }
    void key(Uint32 type, SDL_Scancode scancode) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
};

TEST_F(SdlTappedKey, ATapBetweenTwoFramesIsHeldInTheNextAndChoosesTheWeapon) {
    plat::Devices d;
    sdl.readDevices(d);
    key(SDL_KEYDOWN, SDL_SCANCODE_3);
    key(SDL_KEYUP, SDL_SCANCODE_3);
    key(SDL_KEYDOWN, SDL_SCANCODE_DOWN);
    key(SDL_KEYUP, SDL_SCANCODE_DOWN);
    key(SDL_KEYDOWN, SDL_SCANCODE_DOWN);
    key(SDL_KEYUP, SDL_SCANCODE_DOWN);
    sdl.present();
    sdl.readDevices(d);
    EXPECT_TRUE(d.held['3']);
    EXPECT_EQ(d.presses['3'], 1);
    EXPECT_EQ(d.presses[plat::KeyDown], 2);
    EXPECT_EQ(through(d, Stance{0, 0}).weapon, 2);
    sdl.readDevices(d);
    EXPECT_FALSE(d.held['3']) << "once";
    EXPECT_EQ(d.presses['3'], 0);
}

}  // namespace

// On the game's own side: a tap the backend reports only as a press still chooses.
TEST_F(AppFixture, ATappedWeaponKeyChoosesTheWeapon) {
    allLand();
    startPlay();
    Player->weapons = {1000, 1000, 1000, 1000, 1000};
    rec.hits['4'] = 1;
    playFrame();
    EXPECT_EQ(Player->weapon, 3);
    playFrame();
    EXPECT_EQ(Player->weapon, 3) << "it stays chosen";
}
