// Gamepads: pads made by SDL inside the test (virtual joysticks) play the game through the SDL
// backend's device facts and the game's bindings, headless, recording a replay as the game does.
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>

#include "app_fixture.h"
#include "platform/replay.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/sdl_state.h"

namespace {

constexpr Uint32 allAxes = (1u << SDL_CONTROLLER_AXIS_MAX) - 1, allButtons = (1u << SDL_CONTROLLER_BUTTON_MAX) - 1;

// A pad made by SDL: sticks -1 to 1 (y down the screen), triggers 0 to 1, buttons, and every
// rumble SDL asks of it as (low, high). It can be unplugged and plugged in again. A pad of
// type SDL_JOYSTICK_TYPE_UNKNOWN is a joystick SDL has no mapping for.
struct TestPad {
    std::string name;
    Uint32 axes, buttons;
    Uint16 type;
    SDL_Joystick* joystick = nullptr;
    std::vector<std::pair<Uint16, Uint16>> rumbles;

    TestPad(std::string n, Uint32 a, Uint32 b, Uint16 t) : name(std::move(n)), axes(a), buttons(b), type(t) { plug(); }
    TestPad(const TestPad&) = delete;
    TestPad& operator=(const TestPad&) = delete;
    ~TestPad() { unplug(); }

    static int onRumble(void* self, Uint16 low, Uint16 high) {
        static_cast<TestPad*>(self)->rumbles.emplace_back(low, high);
        return 0;
    }
    void plug() {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = type;
        d.naxes = SDL_CONTROLLER_AXIS_MAX, d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.axis_mask = axes, d.button_mask = buttons;
        d.vendor_id = 0x1234, d.product_id = 0x5678;  // a GUID of the usual form, as mappings name
        d.name = name.c_str();
        d.userdata = this, d.Rumble = onRumble;
        int index = SDL_JoystickAttachVirtualEx(&d);
        ASSERT_GE(index, 0) << SDL_GetError();
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0), trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
    }
    void unplug() {
        if (!joystick) return;
        SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
        for (int i = 0; i < SDL_NumJoysticks(); ++i)
            if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
    std::string guid() const {
        char text[33] = {};
        SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joystick), text, sizeof text);
        return text;
    }
    void axis(int a, double v) { SDL_JoystickSetVirtualAxis(joystick, a, Sint16(std::lround(std::clamp(v, -1.0, 1.0) * 32767))); }
    void left(double x, double y) { axis(SDL_CONTROLLER_AXIS_LEFTX, x), axis(SDL_CONTROLLER_AXIS_LEFTY, y); }
    void right(double x, double y) { axis(SDL_CONTROLLER_AXIS_RIGHTX, x), axis(SDL_CONTROLLER_AXIS_RIGHTY, y); }
    // A trigger's raw axis runs over the whole range, at rest at its low end.
    void trigger(int t, double v) { SDL_JoystickSetVirtualAxis(joystick, t, Sint16(std::lround(-32768 + v * 65535))); }
    void button(int b, bool down) { SDL_JoystickSetVirtualButton(joystick, b, down ? SDL_PRESSED : SDL_RELEASED); }
    bool rumbling() const { return !rumbles.empty() && (rumbles.back().first | rumbles.back().second) != 0; }
};

void headless() {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("TERVANA_NO_MESSAGEBOX", "1", 1);
    // The dummy video driver's window never has the keyboard focus, without which SDL holds
    // back every pad's input.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
}

// The game on the recording backend (drawing, assets, the clock, scripted frames), its input
// from the SDL backend, where the pads are: the keys, the buttons and the pointer as SDL
// answers them, and the pads' calls.
struct PadInput : plat::Recorder {
    plat::SdlBackend& sdl;
    explicit PadInput(plat::SdlBackend& s) : sdl(s) {}
    // The keys and buttons as either holds and presses them, the pad and its losses as SDL
    // reports them, the clock and the window as the recorder's.
    void readDevices(plat::Devices& d) override {
        plat::Devices own;
        Recorder::readDevices(own);
        sdl.readDevices(d);
        for (size_t k = 0; k < d.held.size(); ++k)
            d.held[k] |= own.held[k], d.presses[k] = uint8_t(std::min(255, d.presses[k] + own.presses[k]));
        for (size_t b = 0; b < d.buttonHeld.size(); ++b)
            d.buttonHeld[b] |= own.buttonHeld[b], d.buttonPresses[b] = uint8_t(d.buttonPresses[b] + own.buttonPresses[b]);
        d.travelX += own.travelX;
        d.pointerY = own.pointerY;
        d.focusLosses = own.focusLosses, d.focused = own.focused, d.padLosses += own.padLosses;
        d.clock = own.clock;
    }
    void movePointer(int x, int y) override { Recorder::movePointer(x, y), sdl.movePointer(x, y); }
    // The script of the frame runs first, then SDL collects what it did.
    void present() override { Recorder::present(), sdl.present(); }
    void holdClock(bool held) override { Recorder::holdClock(held), sdl.holdClock(held); }
    void rumble(double strength, int ms) override { Recorder::rumble(strength, ms), sdl.rumble(strength, ms); }
};

struct SdlPadGame : AppFixture {
    plat::SdlBackend sdl;
    PadInput input{sdl};
    std::vector<std::unique_ptr<TestPad>> pads;

    void SetUp() override {
        AppFixture::SetUp();
        headless();
        open();
        allLand();
    }
    void open() {
        ScreenWidth = 320, ScreenHeight = 240;
        std::string error;
        ASSERT_TRUE(sdl.openGraphics(ScreenWidth, ScreenHeight, 0, 0, error)) << error;
        plat::use(&input);
    }
    void close() {
        pads.clear();
        sdl.closeGraphics();
    }
    void TearDown() override {
        plat::use(&rec);
        recordReplays(false);
        close();
        AppFixture::TearDown();
    }
    // A pad, collected by SDL's next events: its controls take values set after that.
    TestPad& plug(const std::string& name = "Testpad", Uint32 axes = allAxes, Uint32 buttons = allButtons,
                  Uint16 type = SDL_JOYSTICK_TYPE_GAMECONTROLLER) {
        pads.push_back(std::make_unique<TestPad>(name, axes, buttons, type));
        pump();
        return *pads.back();
    }
    void pump() { sdl.present(); }
    // One frame of play with the pad's state set before it; the player's move in it.
    std::pair<float, float> frame() {
        pump();
        float x = Player->X, y = Player->Y;
        playFrame();
        return {Player->X - x, Player->Y - y};
    }
    // A fresh player in the middle of the land, facing `side`, with the gun ready to fire.
    void freshPlayer(int side = 0) {
        if (!Player) startPlay();
        Player->X = Player->Y = 64 * 1000 - 32;
        Player->Side = side;
        Player->Time = 0;
        Shots.clear();
    }
};

// The left stick walks as W/S/A/D do, relative to where the figure faces, in eight directions
// outside a radial dead zone of a quarter of its travel.
TEST_F(SdlPadGame, TheLeftStickWalksAsTheKeysDo) {
    TestPad& pad = plug();
    struct Case {
        const char* what;
        double x, y;
        int side;
        float dx, dy;
    } cases[] = {
        {"centred", 0, 0, 0, 0, 0},
        {"up: forward", 0, -1, 0, 0, -3},
        {"down: backward", 0, 1, 0, 0, 2},
        {"left", -1, 0, 0, -3, 0},
        {"right", 1, 0, 0, 3, 0},
        {"up and right", 0.7071, -0.7071, 0, 3, -3},
        {"down and left", -0.7071, 0.7071, 0, -3, 2},
        {"inside the dead zone", 0.24, 0, 0, 0, 0},
        {"just outside it", 0.26, 0, 0, 3, 0},
        {"diagonal inside on each axis, outside by its length", 0.2, -0.2, 0, 3, -3},
        {"right, 18 degrees off: one key", 0.95, -0.31, 0, 3, 0},
        {"right, 24 degrees off: two keys", 0.91, -0.41, 0, 3, -3},
        {"up while facing right: forward is right", 0, -1, 90, 3, 0},
        {"left while facing down: to the figure's left", -1, 0, 180, 3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshPlayer(c.side);
        pad.left(c.x, c.y);
        auto [dx, dy] = frame();
        EXPECT_NEAR(dx, c.dx, 1e-3);
        EXPECT_NEAR(dy, c.dy, 1e-3);
        EXPECT_EQ(Player->Side, c.side) << "the left stick never turns";
    }
}

// The right stick makes the figure face where it points on the screen, turning the shorter way
// from Side as it stands, never wrapped; inside the dead zone the facing stays.
TEST_F(SdlPadGame, TheRightStickAimsTheShorterWay) {
    TestPad& pad = plug();
    struct Case {
        const char* what;
        int side;
        double x, y;
        int want;
    } cases[] = {
        {"0 degrees, up", 0, 0, -1, 0},
        {"45 degrees", 0, 0.7071, -0.7071, 45},
        {"90 degrees, right", 0, 1, 0, 90},
        {"180 degrees, down", 0, 0, 1, 180},
        {"270 degrees, left: back round through up", 0, -1, 0, -90},
        {"up from 350: on to 360", 350, 0, -1, 360},
        {"up from -350: on to -360", -350, 0, -1, -360},
        {"down from 890, 2.5 turns: on to 900", 890, 0, 1, 900},
        {"left from 100: 170 on", 100, -1, 0, 270},
        {"up from 1000: 80 on", 1000, 0, -1, 1080},
        {"a short lean still aims", 30, 0.5, 0, 90},
        {"inside the dead zone: the facing stays", 45, 0.1, 0.2, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshPlayer(c.side);
        pad.right(c.x, c.y);
        auto [dx, dy] = frame();
        EXPECT_EQ(Player->Side, c.want);
        EXPECT_EQ(std::make_pair(dx, dy), std::make_pair(0.0f, 0.0f));
    }
}

// The right trigger fires the selected weapon (here the plasma ball, kind 1) as the left button
// does, the left trigger the basic gun's kind 0 as Enter does, each once pulled past a quarter
// of its travel.
TEST_F(SdlPadGame, TheTriggersFireOncePulledPastAQuarter) {
    TestPad& pad = plug();
    struct Case {
        const char* what;
        int trigger;
        double pull;
        int kind;  // of the shot fired; -1 none
    } cases[] = {
        {"right, 0.2", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.2, -1}, {"right, 0.3", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0.3, 1},
        {"right, full", SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1, 1},   {"left, 0.2", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.2, -1},
        {"left, 0.3", SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0.3, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        freshPlayer();
        Player->weapon = 1, Player->weapons[1] = 100;
        pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0), pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0);
        pad.trigger(c.trigger, c.pull);
        frame();
        ASSERT_EQ(Shots.size(), c.kind < 0 ? 0u : 1u);
        if (c.kind >= 0) {
            EXPECT_EQ(Shots.items[0]->art, c.kind);
        }
    }
}

// The shoulder buttons step through weapons 1 to 5 and round; several presses before a frame
// all count. Back ends the game as Escape does.
TEST_F(SdlPadGame, TheShouldersStepThroughTheWeaponsAndBackEndsTheGame) {
    TestPad& pad = plug();
    freshPlayer();
    struct Step {
        int right, left;  // presses before the frame
        int weapon;       // after it
    } steps[] = {{1, 0, 1}, {1, 0, 2}, {0, 1, 1}, {0, 2, 4}, {1, 0, 0}, {3, 0, 3}, {2, 2, 3}, {0, 0, 3}};
    for (const Step& s : steps) {
        for (int i = 0; i < s.right + s.left; ++i) {
            int b = i < s.right ? SDL_CONTROLLER_BUTTON_RIGHTSHOULDER : SDL_CONTROLLER_BUTTON_LEFTSHOULDER;
            pad.button(b, true), pump(), pad.button(b, false), pump();
        }
        frame();
        EXPECT_EQ(Player->weapon, s.weapon);
    }
    EXPECT_EQ(GameOver, 0);
    pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
    frame();
    EXPECT_EQ(GameOver, 2);
}

// --- a whole game through Tapp::run, frame by frame ---------------------------------------------

// What each presented frame showed: play 'G', the pause menu 'M' (the game clock held) or the
// score 'S'; and the player's height after it.
struct SdlPadRun : SdlPadGame {
    std::string shown;
    std::vector<float> ys;
    void SetUp() override {
        SdlPadGame::SetUp();
        input.clockStepPerPresent = 16;
    }
    bool scoreShown() const {
        for (const plat::Call& c : input.log)
            if (c.op == plat::Call::Text && c.text.rfind("Score: ", 0) == 0) return true;
        return false;
    }
    // Runs the game; `act` is called after each present n (from 1) to work the pads. A game
    // that runs far beyond its script is closed, so it cannot hang.
    std::string run(const std::function<void(int)>& act) {
        input.onPresent = [&](int n) {
            shown += input.gameClock.held ? 'M' : scoreShown() ? 'S' : 'G';
            input.clearLog();
            ys.push_back(Player->Y);
            act(n);
            if (n > 500) input.quit = true;
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(Tapp::run(), 0);
        return testing::internal::GetCapturedStderr();
    }
};

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Unplugging the driving pad pauses; plugged in again it drives as before, Start goes on,
// Back ends the game and A closes the score screen. Unplugged once more in the pause, it does
// not pause the game again after it; a shoulder pressed in the pause steps no weapon.
TEST_F(SdlPadRun, UnplugPausesAndTheReturningPadDrivesAgain) {
    TestPad& pad = plug();
    pad.left(0, -1);
    std::string said = run([&](int n) {
        if (n == 3 || n == 6) pad.unplug();
        if (n == 5) pad.plug();
        if (n == 7) pad.plug(), pad.left(0, -1);
        if (n == 8 || n == 9) pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, n == 8);
        if (n == 10 || n == 11) pad.button(SDL_CONTROLLER_BUTTON_START, n == 10);
        if (n == 14) pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
        if (n == 16) pad.button(SDL_CONTROLLER_BUTTON_A, true);
    });
    EXPECT_EQ(shown, "GGGMMMMMMMGGGGGS");
    for (size_t i = 1; i < shown.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i + 1));
        EXPECT_EQ(ys[i], ys[i - 1] - (shown[i] == 'G' ? 3 : 0));
    }
    EXPECT_EQ(count(said, "the gamepad \"Testpad\" that drove the player was unplugged"), 2u) << said;
    EXPECT_EQ(count(said, "\n"), 2u) << said;
    EXPECT_EQ(Player->weapon, 0);
}

// A pad unplugged while the island is made took nothing from a game not yet begun: play
// starts at once.
TEST_F(AppFixture, APadUnpluggedWhileLoadingDoesNotPauseTheStart) {
    allLand();
    rec.padLost = 1;
    rec.onPresent = [this](int n) {
        if (n == 1) {
            EXPECT_FALSE(rec.gameClock.held) << "the first frame is one of play";
        }
        if (n == 2) rec.hits[plat::KeyEscape] = 1;
        if (n == 4) rec.hits[plat::KeyEnter] = 1;
        if (n > 100) rec.quit = true;
    };
    EXPECT_EQ(Tapp::run(), 0);
    EXPECT_EQ(rec.presents, 4) << "three frames of play, one of the score";
}

// Two pads: the one used last drives, which is said once; Start of either pauses, and both
// work the menu (the second steps to the sensitivity and raises it, the first goes on).
TEST_F(SdlPadRun, TwoPadsTheOneUsedLastDrivesAndBothReachTheMenu) {
    TestPad& first = plug("Erstes");
    TestPad& second = plug("Zweites");
    first.left(0, -1);
    std::vector<float> xs;
    std::string said = run([&](int n) {
        xs.push_back(Player->X);
        if (n == 2) second.left(1, 0);  // while the first still walks
        if (n == 4 || n == 5) second.button(SDL_CONTROLLER_BUTTON_START, n == 4);
        if (n == 5 || n == 6) first.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, n == 5);
        if (n == 7 || n == 8) second.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, n == 7);
        if (n == 9 || n == 10) second.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, n == 9);
        if (n == 11) first.button(SDL_CONTROLLER_BUTTON_B, true);
        if (n == 13) second.button(SDL_CONTROLLER_BUTTON_BACK, true);
        if (n == 15) first.button(SDL_CONTROLLER_BUTTON_START, true);
    });
    EXPECT_EQ(shown, "GGGGMMMMMMMGGGS");
    EXPECT_EQ(ys[1] - ys[0], -3) << "the first drives";
    EXPECT_EQ(ys[2], ys[1]) << "the second drives: no step forward";
    EXPECT_EQ(xs[2] - xs[1], 3) << "the second drives: a step right";
    EXPECT_EQ(PlayerSettings.sensitivity, 125) << "the sensitivity, reached by both pads";
    EXPECT_EQ(count(said, "two gamepads are used at once (\"Erstes\" and \"Zweites\")"), 1u) << said;
}

// Rumble on a hit, harder for more damage; stopped at once by the pause and the score screen,
// and none while paused.
TEST_F(SdlPadRun, AHitRumblesThePauseAndTheScoreStopIt) {
    TestPad& pad = plug();
    FigurRef enemy = Tfigur::neu(0, 0, 0);
    enemy->weapons = {1000, 1000, 1000, 0, 0};
    // A shot of `kind` from an enemy, fired where the player stands: it hits in its first step.
    auto hit = [&](int kind) {
        enemy->Time = 0;
        tshot::neu(int(Player->X), int(Player->Y), 0, kind, enemy);
    };
    std::vector<size_t> pulses;  // rumbles the pad felt by the end of each frame
    std::string said = run([&](int n) {
        pulses.push_back(pad.rumbles.size());
        if (n == 1) hit(0);
        if (n == 3) hit(2);
        if (n == 4 || n == 5) pad.button(SDL_CONTROLLER_BUTTON_START, n == 4);
        if (n == 6) hit(1);  // lies still while paused
        if (n == 7 || n == 8) pad.button(SDL_CONTROLLER_BUTTON_START, n == 7);
        if (n == 9) pad.button(SDL_CONTROLLER_BUTTON_BACK, true);
        if (n == 11) pad.button(SDL_CONTROLLER_BUTTON_START, true);
    });
    ASSERT_EQ(shown, "GGGGMMMGGGS");
    ASSERT_EQ(input.rumbles.size(), 5u) << "hit, hit, pause, hit after it, score";
    EXPECT_GT(input.rumbles[0].first, 0);
    EXPECT_GT(input.rumbles[1].first, input.rumbles[0].first) << "a laser (9) harder than a rifle's shot (3)";
    EXPECT_EQ(input.rumbles[2].first, 0) << "the pause stops it";
    EXPECT_GT(input.rumbles[3].first, input.rumbles[0].first) << "the plasma ball (6), once the game went on";
    EXPECT_EQ(input.rumbles[4].first, 0) << "the score screen stops it";
    auto level = [&](size_t i) { return Uint16(std::lround(input.rumbles[i].first * 0xFFFF)); };
    ASSERT_GE(pulses[1], 1u);
    EXPECT_EQ(pad.rumbles[pulses[1] - 1], std::make_pair(level(0), level(0))) << "the pad felt the first hit";
    EXPECT_FALSE(pad.rumbling());
    for (size_t n = 4; n < 7; ++n) EXPECT_EQ(pulses[n], pulses[4]) << "nothing while paused, frame " << n + 1;
    EXPECT_EQ(said, "");
}

// --- the pads alone --------------------------------------------------------------------------

// Sets environment variables for one test and restores them after it.
struct Environment {
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    void set(const char* name, const std::optional<std::string>& value) {
        const char* old = std::getenv(name);
        saved.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~Environment() {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
    }
};

// A mapping of a joystick SDL does not know: SDL's usual one for its pads with A on button
// `a`, B on `b` and Start on `start`.
std::string mapping(const std::string& guid, const std::string& a, const std::string& b, const std::string& start,
                    const std::string& system = "Linux") {
    return guid + ",Vertauscht,a:" + a + ",b:" + b + ",x:b2,y:b3,back:b4,guide:b5,start:" + start +
           ",leftstick:b7,rightstick:b8,leftshoulder:b9,rightshoulder:b10,dpup:b11,dpdown:b12,dpleft:b13,"
           "dpright:b14,leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,platform:" + system + ",";
}

// Mappings of as many other pads, one a line.
std::string manyMappings(int n) {
    std::string text;
    char guid[33];
    for (int i = 0; i < n; ++i) {
        std::snprintf(guid, sizeof guid, "03000000%08x0000%08x0000", i, i * 7);
        text += std::string(guid) + ",Pad " + std::to_string(i) + ",a:b0,b:b1,leftx:a0,lefty:a1,\n";
    }
    return text;
}

struct SdlPadMapping : SdlPadGame {
    std::string guid;
    void SetUp() override {
        SdlPadGame::SetUp();
        testing::internal::CaptureStderr();
        guid = plug("Vertauscht", allAxes, allButtons, SDL_JOYSTICK_TYPE_UNKNOWN).guid();
        close();
        testing::internal::GetCapturedStderr();
    }
    // Opens the graphics with the play folder's gamecontrollerdb.txt as it is, plugs the
    // joystick and presses its first button: the pad keys that pressed, and what was said.
    std::pair<std::vector<int>, std::string> pressFirst() {
        testing::internal::CaptureStderr();
        open();
        TestPad& pad = plug("Vertauscht", allAxes, allButtons, SDL_JOYSTICK_TYPE_UNKNOWN);
        pad.button(0, true);
        pump();
        std::vector<int> pressed;
        plat::Devices d;
        sdl.readDevices(d);
        for (int vk : {plat::KeyPadA, plat::KeyPadB, plat::KeyPadStart})
            if (d.presses[size_t(vk)] > 0) pressed.push_back(vk);
        std::string said = testing::internal::GetCapturedStderr();
        close();
        return {pressed, said};
    }
};

// gamecontrollerdb.txt in the play folder makes a joystick a pad, here with A and B swapped; a
// line for another system does not; SDL_GAMECONTROLLERCONFIG goes before the file; without
// any, the player learns once that SDL does not know the joystick.
TEST_F(SdlPadMapping, AMappingOfThePlayFolderOrTheEnvironmentTakesEffect) {
    std::string swapped = mapping(guid, "b1", "b0", "b6");
    const char* unknown = "Tervana: the joystick \"Vertauscht\" (";
    struct Case {
        const char* what;
        std::optional<std::string> file, config;
        std::vector<int> pressed;
        const char* says;  // the start of what stderr says, or "" for nothing
    } cases[] = {
        {"no mapping", std::nullopt, std::nullopt, {}, unknown},
        {"the file swaps A and B", "# mine\n" + swapped + "\n", std::nullopt, {plat::KeyPadB}, ""},
        {"a line for Windows only", mapping(guid, "b1", "b0", "b6", "Windows") + "\n", std::nullopt, {}, unknown},
        {"the environment before the file", swapped, mapping(guid, "b6", "b1", "b0"), {plat::KeyPadStart}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Environment env;
        env.set("SDL_GAMECONTROLLERCONFIG", c.config);
        std::remove("gamecontrollerdb.txt");
        if (c.file) writeText("gamecontrollerdb.txt", *c.file);
        auto [pressed, said] = pressFirst();
        EXPECT_EQ(pressed, c.pressed);
        EXPECT_EQ(said.rfind(c.says, 0), 0u) << said;
        EXPECT_EQ(count(said, "\n"), *c.says ? 1u : 0u) << said;
    }
}

// A damaged, foreign or oversized gamecontrollerdb.txt is told in one line naming the file and
// what is wrong; the game opens, and the good lines of a damaged file still count.
TEST_F(SdlPadMapping, ABadMappingFileIsToldOnceAndItsGoodLinesCount) {
    struct Case {
        const char* what;
        std::string text;  // empty: a folder in its place
        const char* says;
        std::vector<int> pressed;
    } cases[] = {
        {"garbage among good lines", "# mine\n" + mapping(guid, "b1", "b0", "b6") + "\ngarbage\n\n  x,y\r\n",
         "line 3 is no gamepad mapping (Couldn't parse GUID from garbage); it and 1 more such lines are skipped",
         {plat::KeyPadB}},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "line 1 is no gamepad mapping", {}},
        {"a folder", "", "cannot read \"gamecontrollerdb.txt\" in the folder", {}},
        {"5 MB", std::string(5 << 20, '#'), "is larger than 4 MB, more than any list of gamepads", {}},
        {"6000 mappings", manyMappings(6000) + mapping(guid, "b1", "b0", "b6"),
         "holds more than 5000 mappings; those after line 5000 are not used", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all("gamecontrollerdb.txt");
        if (c.text.empty()) std::filesystem::create_directory("gamecontrollerdb.txt");
        else writeText("gamecontrollerdb.txt", c.text);
        auto [pressed, said] = pressFirst();
        std::string first = said.substr(0, said.find('\n') + 1);
        EXPECT_NE(first.find(c.says), std::string::npos) << said;
        EXPECT_NE(first.find("gamecontrollerdb.txt"), std::string::npos) << said;
        EXPECT_EQ(count(said, "\n"), c.pressed.empty() ? 2u : 1u) << "the file, and the joystick it did not map: " << said;
        EXPECT_EQ(pressed, c.pressed);
    }
}

// A pad whose mapping lacks controls is told once, and plays with the rest.
TEST_F(SdlPadGame, APadLackingControlsIsToldOnceAndPlaysWithTheRest) {
    Uint32 axes = allAxes & ~(1u << SDL_CONTROLLER_AXIS_TRIGGERLEFT | 1u << SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    testing::internal::CaptureStderr();
    TestPad& pad = plug("Halb", axes, allButtons & ~(1u << SDL_CONTROLLER_BUTTON_START));
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "Tervana: the gamepad \"Halb\" lacks the left trigger, the right trigger and Start (by its mapping); "
                    "what those do cannot be done with it\n");
    freshPlayer();
    pad.left(0, -1);
    auto [dx, dy] = frame();
    EXPECT_NEAR(dy, -3, 1e-3);
    EXPECT_TRUE(Shots.empty());
}

// Unplugged between the start of a frame and its reads, the pad reads as let go; the next
// collection of events tells it once and counts the loss.
TEST_F(SdlPadGame, APadUnpluggedInTheMiddleOfAFrameReadsAsLetGo) {
    TestPad& pad = plug();
    pad.left(0, -1), pad.right(1, 0), pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 1);
    pump();
    plat::Devices d;
    sdl.readDevices(d);
    EXPECT_TRUE(d.pad && d.leftY < -0.9f && d.rightX > 0.9f && d.rightTrigger > 0.9f);
    pad.unplug();
    sdl.readDevices(d);
    EXPECT_EQ(std::make_tuple(d.leftY, d.rightX, d.rightTrigger), std::make_tuple(0.0f, 0.0f, 0.0f));
    testing::internal::CaptureStderr();
    pump();
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(count(said, "\n"), 1u) << said;
    sdl.readDevices(d);
    EXPECT_EQ(d.padLosses, 1);
    EXPECT_FALSE(d.pad) << "no pad, no aim";
    sdl.readDevices(d);
    EXPECT_EQ(d.padLosses, 0);
}

// Rumble goes to the pad used last, and closing the graphics (the end of the program) stops it.
TEST_F(SdlPadGame, RumbleGoesToTheDrivingPadAndStopsAtTheEnd) {
    TestPad& first = plug("Erstes");
    TestPad& second = plug("Zweites");
    pump();
    second.button(SDL_CONTROLLER_BUTTON_A, true);
    pump();
    sdl.rumble(0.5, 10000);
    EXPECT_TRUE(first.rumbles.empty());
    ASSERT_FALSE(second.rumbles.empty());
    EXPECT_EQ(second.rumbles.back(), std::make_pair(Uint16(32768), Uint16(32768)));
    sdl.closeGraphics();
    EXPECT_FALSE(second.rumbling());
    first.joystick = second.joystick = nullptr;  // gone with SDL's joysticks
}

// A run played with a pad alone (walking, aiming round, firing with both triggers, stepping
// weapons) checks frame for frame: the replay holds what the pad made the game do.
TEST_F(SdlPadGame, APadRunReplaysExactly) {
    TestPad& pad = plug();
    input.logging = false;
    writeText("map.txt", smallIsland);
    WorldSeed = 42;
    plat::seed(42);
    ScreenDepth = 0, ScreenHertz = 60;
    recordReplays(true);
    ASSERT_EQ(Tapp::openScreen(), 0);
    ASSERT_EQ(Tapp::laden(), 0);
    startPlay();
    input.clockStepPerPresent = 16;
    int sides = 0, weapons = 0;
    size_t fired = 0;
    for (int n = 1; n <= 240 && GameOver == 0; ++n) {
        double a = n * 0.05;
        pad.left(std::sin(a), -std::cos(3 * a));
        pad.right(std::cos(n * 0.13), std::sin(n * 0.13));
        pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, n > 20 && n < 150 ? 1 : 0);
        pad.trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT, n > 160 && n < 200 ? 0.8 : 0);
        pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, n % 50 == 0);
        pad.button(SDL_CONTROLLER_BUTTON_BACK, n == 240);
        int side = Player->Side, weapon = Player->weapon;
        size_t shots = Shots.size();
        frame();
        sides += Player->Side != side, weapons += Player->weapon != weapon, fired += Shots.size() > shots;
    }
    EXPECT_EQ(GameOver, 2) << "Back ended it";
    recordEnd();
    EXPECT_GT(sides, 100);
    EXPECT_GE(weapons, 4);
    EXPECT_GT(fired, 10u);
    int32_t score = Player->EP;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = checkReplay("last.replay");
    std::string out = testing::internal::GetCapturedStdout(), err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 0) << err;
    EXPECT_NE(out.find("240 frames, score " + std::to_string(score)), std::string::npos) << out;
}

}  // namespace
