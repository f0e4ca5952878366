// The player's input: the devices' facts of a frame through the bindings become one record
// (app/input.cpp); a key tapped between two frames counts; the SDL backend reports the facts.
#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "app/controls.h"
#include "app_fixture.h"
#include "platform/sdl/sdl_backend.h"

namespace {

// One frame of facts as a test sets them.
struct Facts {
    plat::Devices d;
    // Held and presses are set apart, so a row can state a held key with no new press, the
    // default, or a press with a chosen held state. Calls chain and add keys to the same facts; a
    // second call for the same key overwrites its first. The key code is used directly as an
    // index, and presses must fit in eight bits.
    Facts& key(int vk, int presses = 0, bool held = true) {
        d.held[size_t(vk)] = held, d.presses[size_t(vk)] = uint8_t(presses);
        return *this;
    }
    // Unlike key, this leaves the button held even when presses are given, so a row for a click
    // also holds the button down.
    Facts& button(int b, int presses = 0) {
        d.buttonHeld[size_t(b)] = 1, d.buttonPresses[size_t(b)] = uint8_t(presses);
        return *this;
    }
    // Sets the whole pad at once, so a second call would reset the axes it does not name. Up on a
    // stick is negative: pad(0, -1) walks forward.
    Facts& pad(float lx, float ly, float rx = 0, float ry = 0, float lt = 0, float rt = 0) {
        d.pad = true, d.leftX = lx, d.leftY = ly, d.rightX = rx, d.rightY = ry, d.leftTrigger = lt, d.rightTrigger = rt;
        return *this;
    }
};

// Starts from a fresh carry on each call, so no fraction of a turn and no earlier trigger pull
// reaches the next call. Tests that are about what passes from frame to frame keep their own
// InputCarry and call toInput directly. At the default scale one pixel of mouse travel is one
// degree.
FrameInput through(const plat::Devices& d, Stance s = {}, double perPixel = 1) {
    InputCarry carry{plat::TurnScale{perPixel}};
    return toInput(d, defaultControls(), s, carry);
}

// The letters come in a fixed order, so an expected walk must be written F, B, L, R whatever the
// order of the keys: S, A and D give "BLR". Opposite ways do not cancel; both letters show.
std::string walked(const FrameInput& in) {
    return std::string(in.forward ? "F" : "") + (in.backward ? "B" : "") + (in.left ? "L" : "") + (in.right ? "R" : "");
}

// Each source of input, by itself, through the default bindings: what the player asks for.
TEST(Input, DeviceFactsBecomeTheRecordByTheDefaultBindings) {
    // The up sector is 45 degrees wide: 20 degrees off up is up, 25 is up and right.
    auto off = [](double deg) { return Facts{}.pad(float(std::sin(deg * 3.14159265358979 / 180)), -float(std::cos(deg * 3.14159265358979 / 180))); };
    // The stance gives the facing in degrees and then the selected weapon, counted from 0; a
    // weapon of -1 in the record means no choice was made. From weapon 4 two steps on go to 0 and
    // then 1. A turn is relative and takes the shorter way: -710 is the same facing as 10, left is
    // 270, and 10 to 270 is -100 rather than 260.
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
        // The rows set no mouse travel, so the turn checked below comes from the right stick
        // alone.
        FrameInput in = through(c.facts.d, c.stance);
        // All five results are checked for each row, so a control that does its own job and sets
        // off another action as well also fails.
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
    // The count is the sum over the controls that give the press: one press of S and one of the
    // D-pad down make two. Rows with a count of 0 show that holding adds nothing.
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
    // The casts give the list one element type, as the loop needs; a letter and the key constants
    // would not deduce to the same one.
    for (int vk : {int('P'), int(plat::KeyPause), int(plat::KeyPadStart), int(plat::KeyF1)})
        EXPECT_TRUE(through(Facts{}.key(vk, 1).d).pause) << vk;
    // The same press of F1 was seen to pause in the loop above, so one key sets both the pause and
    // the request for help.
    EXPECT_EQ(through(Facts{}.key(plat::KeyF1, 1).d).pressed(Press::Help), 1) << "F1 asks for the help";
    plat::Devices d;
    // The loss is a count, while focused keeps its starting value. That is a focus lost and
    // regained between two frames: the game must still pause, though the player is no longer away.
    d.focusLosses = 1;
    EXPECT_TRUE(through(d).pause) << "the focus lost";
    EXPECT_FALSE(through(d).away) << "and back";
    d.focused = false;
    EXPECT_TRUE(through(d).away);
    // Starting over clears the focus loss, which would set the pause by itself and hide a failure
    // of the pad's.
    d = plat::Devices{};
    d.padLosses = 1;
    EXPECT_TRUE(through(d).pause) << "the pad unplugged";
    // Pausing goes by presses. If a held key were enough, P kept down would ask for a pause again
    // on each frame.
    EXPECT_FALSE(through(Facts{}.key('P').d).pause) << "P held, not pressed";
    d = plat::Devices{};
    // A pointer left of or above the window has negative coordinates, and these must come through
    // without being clamped.
    d.pointerX = 17, d.pointerY = -4, d.clock = 1234567;
    FrameInput in = through(d);
    // Compared as one tuple, a failure shows all three values together.
    EXPECT_EQ(std::make_tuple(in.pointerX, in.pointerY, in.clock), std::make_tuple(17, -4, 1234567));
}

// The mouse turns at the player's sensitivity, the fractions carried from frame to frame; the
// pad's aim adds to it.
TEST(Input, TheMouseTurnsAtTheSensitivityCarryingTheFractions) {
    // Each frame is worth 3 * 0.75 = 2.25 degrees, but a turn is a whole number. Dropping the
    // quarter each time would give 4 * 2 = 8; carried along, the four quarters make the ninth
    // degree.
    InputCarry carry{plat::TurnScale{0.75}};
    plat::Devices d;
    d.travelX = 3;
    int turned = 0;
    // The same carry goes into all four calls, since toInput keeps the remainder there.
    for (int i = 0; i < 4; ++i) turned += toInput(d, defaultControls(), Stance{}, carry).turn;
    EXPECT_EQ(turned, 9) << "12 pixels at 0.75";
    d.travelX = 5;
    d.pad = true, d.rightX = 1;
    // A new carry, so neither the 0.75 scale nor a remainder takes part: 5 pixels give 5 degrees,
    // and the stick pushed right from a facing of 0 gives 90, together 95.
    InputCarry one;
    EXPECT_EQ(toInput(d, defaultControls(), Stance{0, 0}, one).turn, 95);
}

// Mouse buttons and wheel notches share the number space of the key codes, placed from
// MouseControl on, so one Control value can name either.
constexpr Control mouse(int button) { return MouseControl + button; }

// The player's own controls: each row binds as the controls page does (bind), then one frame of
// facts goes through them. A control bound elsewhere is swapped; two per action both work;
// mouse buttons, the wheel, pad buttons and triggers bind like keys; Standard undoes it all.
TEST(Input, BindingsTurnTheDevicesIntoTheRecord) {
    // The arguments of one call to bind. The flag picks the column, true for the pad and false for
    // keys and mouse; the slot is 0 or 1, as an action holds two controls in each column.
    struct Bound {
        bool pad;
        Action action;
        size_t slot;
        Control control;
    };
    // Press::count stands for no press to check, and the number after it is then ignored. Most of
    // the pairs of rows follow one swap from both ends: W bound to fire takes the place of the
    // left button, which moves to the slot W left, so the left button now walks forward.
    struct Case {
        const char* what;
        std::vector<Bound> binds;
        Facts facts;
        Stance stance;
        std::string walk;
        bool fire, altFire;
        int weapon;
        Press press;
        int presses;
    } cases[] = {
        {"a second key for forward beside W", {{false, Action::Forward, 1, 'I'}}, Facts{}.key('I'), {}, "F", false, false, -1, Press::count, 0},
        {"and the Up arrow it replaced walks no more", {{false, Action::Forward, 1, 'I'}}, Facts{}.key(plat::KeyUp), {}, "", false, false, -1, Press::count, 0},
        {"W still walks beside it", {{false, Action::Forward, 1, 'I'}}, Facts{}.key('W'), {}, "F", false, false, -1, Press::count, 0},
        {"W bound to fire fires", {{false, Action::Fire, 0, 'W'}}, Facts{}.key('W'), {}, "", true, false, -1, Press::count, 0},
        {"and forward took fire's left button", {{false, Action::Fire, 0, 'W'}}, Facts{}.button(1), {}, "F", false, false, -1, Press::count, 0},
        {"a side button fires as Enter", {{false, Action::AltFire, 1, mouse(4)}}, Facts{}.button(4), {}, "", false, true, -1, Press::count, 0},
        {"Enter still does beside it", {{false, Action::AltFire, 1, mouse(4)}}, Facts{}.key(plat::KeyEnter), {}, "", false, true, -1, Press::count, 0},
        {"the wheel steps the weapons, a notch a step", {{false, Action::NextWeapon, 0, mouse(plat::WheelUp)}},
         Facts{}.button(plat::WheelUp, 2), {0, 4}, "", false, false, 1, Press::count, 0},
        {"the right button fires", {{false, Action::Fire, 1, mouse(2)}}, Facts{}.button(2), {}, "", true, false, -1, Press::count, 0},
        {"a key for weapon 3 and its old key freed", {{false, Action::Weapon3, 0, 'E'}}, Facts{}.key('3'), {}, "", false, false, -1, Press::count, 0},
        {"the new key chooses it", {{false, Action::Weapon3, 0, 'E'}}, Facts{}.key('E'), {}, "", false, false, 2, Press::count, 0},
        {"the pad's A fires", {{true, Action::Fire, 1, plat::KeyPadA}}, Facts{}.key(plat::KeyPadA), {}, "", true, false, -1, Press::count, 0},
        {"the right trigger fires beside it", {{true, Action::Fire, 1, plat::KeyPadA}}, Facts{}.pad(0, 0, 0, 0, 0, 1), {}, "", true, false, -1, Press::count, 0},
        {"the pad's Y chooses weapon 5", {{true, Action::Weapon5, 0, plat::KeyPadY}}, Facts{}.key(plat::KeyPadY), {}, "", false, false, 4, Press::count, 0},
        {"the D-pad walks", {{true, Action::Forward, 0, plat::KeyPadUp}, {true, Action::Left, 0, plat::KeyPadLeft}},
         Facts{}.key(plat::KeyPadUp).key(plat::KeyPadLeft), {}, "FL", false, false, -1, Press::count, 0},
        {"the right trigger steps the weapon", {{true, Action::NextWeapon, 0, plat::KeyPadRightTrigger}},
         Facts{}.pad(0, 0, 0, 0, 0, 1), {0, 1}, "", false, false, 2, Press::count, 0},
        {"and fire took the right shoulder", {{true, Action::NextWeapon, 0, plat::KeyPadRightTrigger}},
         Facts{}.key(plat::KeyPadRightShoulder), {}, "", true, false, -1, Press::count, 0},
        {"F pauses", {{false, Action::Pause, 0, 'F'}}, Facts{}.key('F', 1), {}, "", false, false, -1, Press::Pause, 1},
        {"and goes on in the pause", {{false, Action::Pause, 0, 'F'}}, Facts{}.key('F', 1), {}, "", false, false, -1, Press::Resume, 1},
        {"P, replaced, pauses no more", {{false, Action::Pause, 0, 'F'}}, Facts{}.key('P', 1), {}, "", false, false, -1, Press::Pause, 0},
        {"Q ends", {{false, Action::End, 0, 'Q'}}, Facts{}.key('Q', 1), {}, "", false, false, -1, Press::End, 1},
        {"the pad's X ends", {{true, Action::End, 0, plat::KeyPadX}}, Facts{}.key(plat::KeyPadX, 1), {}, "", false, false, -1, Press::End, 1},
        {"Escape ends whatever is bound", {{false, Action::End, 0, 'Q'}, {false, Action::End, 1, 'Z'}},
         Facts{}.key(plat::KeyEscape, 1), {}, "", false, false, -1, Press::End, 1},
        {"the pad's Back too", {{true, Action::End, 0, plat::KeyPadX}}, Facts{}.key(plat::KeyPadBack, 1), {}, "", false, false, -1, Press::End, 1},
        {"Enter bound to walk still chooses in a menu", {{false, Action::Forward, 0, plat::KeyEnter}},
         Facts{}.key(plat::KeyEnter, 1), {}, "F", false, false, -1, Press::Choose, 1},
        {"both ways to pause taken away: F1 still pauses", {{false, Action::Pause, 0, NoControl}, {false, Action::Pause, 1, NoControl}},
         Facts{}.key(plat::KeyF1, 1), {}, "", false, false, -1, Press::Help, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Controls controls = defaultControls();
        // The binds run in the order listed, each on the table the one before it left, so a later
        // one may move a control an earlier one placed.
        for (const Bound& b : c.binds) bind(controls, b.pad, b.action, b.slot, b.control);
        // Made anew for each row, so a trigger pulled in one row is not taken as still held in the
        // next, where its press would be lost.
        InputCarry carry;
        FrameInput in = toInput(c.facts.d, controls, c.stance, carry);
        EXPECT_EQ(walked(in), c.walk);
        EXPECT_EQ(in.fire, c.fire);
        EXPECT_EQ(in.altFire, c.altFire);
        EXPECT_EQ(in.weapon, c.weapon);
        if (c.press != Press::count) {
            EXPECT_EQ(in.pressed(c.press), c.presses);
        }
        controls = defaultControls();  // Standard
        InputCarry again;
        // The whole record is compared, not just the fields a row names, so any trace of the row's
        // binds would show. A second carry keeps what the first call stored out of this one.
        EXPECT_EQ(toInput(c.facts.d, controls, c.stance, again), through(c.facts.d, c.stance)) << "Standard";
    }
}

// What bind says and does: a swap gives the old place the slot's old control, within one action
// too; binding what is there already, or clearing, takes nothing from anyone.
TEST(Input, BindingSwapsAndSaysWhoLostTheControl) {
    // One table goes through the whole test and each bind builds on the last, so moving or
    // dropping a line changes what the later ones expect.
    Controls c = defaultControls();
    // The result is the action that lost the control, or Action::count when no other action did.
    EXPECT_EQ(bind(c, false, Action::Fire, 0, 'W'), Action::Forward);
    EXPECT_EQ(c.keys[size_t(Action::Fire)], (Slots{'W', NoControl}));
    // W sat in forward's first slot, so fire's old left button lands in that very slot, and the Up
    // arrow in the second is untouched.
    EXPECT_EQ(c.keys[size_t(Action::Forward)], (Slots{mouse(1), plat::KeyUp}));
    EXPECT_EQ(bind(c, false, Action::Forward, 0, plat::KeyUp), Action::count) << "within one action";
    EXPECT_EQ(c.keys[size_t(Action::Forward)], (Slots{plat::KeyUp, mouse(1)}));
    // The Up arrow is already in this slot after the swap above, so this bind has nothing to move
    // and nobody to report.
    EXPECT_EQ(bind(c, false, Action::Forward, 0, plat::KeyUp), Action::count);
    EXPECT_EQ(bind(c, false, Action::Weapon1, 1, 'S'), Action::Backward) << "into an empty slot";
    // The slot S went into was empty, so the swap hands backward that emptiness: it keeps just the
    // Down arrow.
    EXPECT_EQ(c.keys[size_t(Action::Backward)], (Slots{NoControl, plat::KeyDown}));
    // NoControl now also stands in backward's first slot. Treated like a real control, it would be
    // found there and swapped, and backward would receive weapon 1's old key; the two checks below
    // rule that out.
    EXPECT_EQ(bind(c, false, Action::Weapon1, 0, NoControl), Action::count);
    EXPECT_EQ(c.keys[size_t(Action::Weapon1)], (Slots{NoControl, 'S'}));
    EXPECT_EQ(c.keys[size_t(Action::Backward)], (Slots{NoControl, plat::KeyDown})) << "clearing frees, swaps nothing";
    EXPECT_EQ(bind(c, true, Action::Fire, 0, plat::KeyPadLeftShoulder), Action::PreviousWeapon) << "the pad's column";
    // The pad's column swaps by the same rule: fire's right trigger goes where the left shoulder
    // was.
    EXPECT_EQ(c.pad[size_t(Action::PreviousWeapon)], (Slots{plat::KeyPadRightTrigger, NoControl}));
    // The ways out and the help are never bound; each column takes only its own controls.
    for (Control never : {int(plat::KeyEscape), int(plat::KeyF1), 0x7A, int(plat::KeyPadA), 0, 0x3A})
        EXPECT_FALSE(bindableKey(never)) << never;
    // Back always ends the game, so it may not be given another job; W and the left mouse button
    // belong to the other column.
    for (Control never : {int(plat::KeyPadBack), int('W'), mouse(1), 0xD3}) EXPECT_FALSE(bindablePad(never)) << never;
    for (Control key : {int('W'), 0xA0, 0x60, mouse(5), mouse(plat::WheelDown), int(plat::KeyEnter)}) EXPECT_TRUE(bindableKey(key)) << key;
    for (Control b : {int(plat::KeyPadA), int(plat::KeyPadStart), int(plat::KeyPadLeftTrigger), int(plat::KeyPadRightStick)})
        EXPECT_TRUE(bindablePad(b)) << b;
}

// A trigger bound to a press counts each pull once, however long it is held.
TEST(Input, ATriggerPullIsOnePress) {
    Controls c = defaultControls();
    // Stepping the weapon is an action that happens once per press, unlike firing, which goes on
    // while the trigger is held. The trigger is an analogue axis with no press count of its own.
    bind(c, true, Action::NextWeapon, 0, plat::KeyPadLeftTrigger);
    InputCarry carry;
    std::vector<int> weapons;
    // The shared carry remembers whether the trigger was already pulled. The second 1.0 is the
    // same pull and gives -1, 0.1 lets go, and 0.8 is a new pull. The stance stays at weapon 0
    // throughout, so each step answers 1, not 1 and then 2.
    for (float pull : {1.0f, 1.0f, 0.1f, 0.8f}) weapons.push_back(toInput(Facts{}.pad(0, 0, 0, 0, pull).d, c, Stance{0, 0}, carry).weapon);
    EXPECT_EQ(weapons, (std::vector<int>{1, -1, -1, 1}));
}

// With the pointer aiming, the figure faces the pointer, the shorter way round, wherever it
// faced before; on the figure itself the facing stays; a leaning right stick aims instead; the
// mouse's travel turns nothing; and the record says the pointer aims.
TEST(Input, ThePointerAimsTheFigure) {
    // The pointer's place, the figure's facing and the turn expected, with the figure at 512, 384;
    // facing 0 is up and grows clockwise. The corner is 512 left and 384 up, an angle of about
    // 53.1, so -53. An offset of 10 and 10, about 14 pixels, is still on the body; 12 and 12,
    // about 17, is off it.
    struct Case {
        const char* what;
        int x, y, side;
        int turn;
    } cases[] = {
        {"straight up", 512, 284, 0, 0},
        {"right", 612, 384, 0, 90},
        {"down", 512, 484, 0, 180},
        {"left", 412, 384, 0, -90},
        {"up and right", 612, 284, 0, 45},
        {"just above the figure's body", 512, 367, 90, -90},
        {"left, from a facing of 100: the short way", 412, 384, 100, 170},
        {"up, from 350", 512, 0, 350, 10},
        {"right, from many turns away", 1023, 384, 720 + 45, 45},
        {"on the figure's middle: the facing stays", 512, 384, 123, 0},
        {"on its body", 522, 374, 123, 0},
        {"just off its body", 524, 372, 0, 45},
        {"the screen's corner", 0, 0, 0, -53},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plat::Devices d;
        // The travel of 40 would add 40 degrees to each row if the mouse still turned the figure
        // while the pointer aims.
        d.pointerX = c.x, d.pointerY = c.y, d.travelX = 40;
        // After the facing and the weapon come whether the pointer aims and where the figure
        // stands on the screen.
        FrameInput in = through(d, Stance{c.side, 0, true, 512, 384});
        EXPECT_EQ(in.turn, c.turn);
        EXPECT_TRUE(in.aimAtPointer);
    }
    plat::Devices d;
    d.pointerX = 612, d.pointerY = 384;
    // The pointer is right of the figure and the stick leans left, so the two ask for 90 and -90.
    // The answer must be the stick's alone, not their sum of 0.
    d.pad = true, d.rightX = -1;
    EXPECT_EQ(through(d, Stance{0, 0, true, 512, 384}).turn, -90) << "the stick leaning aims";
    // This lean is inside the dead zone, so a pad that is merely connected does not take the aim
    // from the pointer.
    d.rightX = 0.1f;
    EXPECT_EQ(through(d, Stance{0, 0, true, 512, 384}).turn, 90) << "the stick at rest leaves it to the pointer";
    EXPECT_FALSE(through(d, Stance{0, 0, false, 512, 384}).aimAtPointer);
}

// The names settings.txt keeps the controls by, both ways, for every control a column takes.
TEST(Input, EveryBindableControlHasANameThatReadsBack) {
    int named = 0;
    // Walks the whole range of codes and lets the two bindable checks choose, so a control that
    // becomes bindable without a name is caught here.
    for (Control c = 1; c < MouseControl + plat::MouseButtons; ++c) {
        if (!bindableKey(c) && !bindablePad(c)) continue;
        // Reset for each control, so a lookup that reports success without writing its result
        // cannot pass on the value of the one before.
        Control back = NoControl;
        ASSERT_TRUE(controlNamed(controlName(c), back)) << c << " " << controlName(c);
        EXPECT_EQ(back, c) << controlName(c);
        ++named;
    }
    // Keeps the test from passing emptily: if the bindable checks refused everything, the loop
    // would compare nothing.
    EXPECT_GT(named, 100);
    // Starts at something other than NoControl, so that reading "-" has to write it.
    Control c = 1;
    EXPECT_TRUE(controlNamed("-", c));
    EXPECT_EQ(c, NoControl);
    // Near misses must be refused, not rounded to a neighbour: numbers just outside the mouse's, a
    // prefix without its button, a trailing space, and bytes beyond ASCII.
    for (const char* none : {"", "Mouse0", "Mouse8", "Pad", "Keypad10", "W ", "Ü", "\xFF"}) EXPECT_FALSE(controlNamed(none, c)) << none;
    // Written by hand, a name may come in any case.
    for (auto [name, control] : {std::pair{"w", int('W')}, {"leftshift", 0xA0}, {"MOUSE4", mouse(4)}, {"padrt", int(plat::KeyPadRightTrigger)}}) {
        EXPECT_TRUE(controlNamed(name, c)) << name;
        EXPECT_EQ(c, control) << name;
    }
}

// A weapon key tapped for a few milliseconds between two frames (down and up before the next
// frame reads the input) is held in that frame, on the SDL backend as on any other.
struct SdlTappedKey : testing::Test {
    plat::SdlBackend sdl;
    void SetUp() override {
        // SDL picks its drivers from the environment when it starts up, so both must be set before
        // openGraphics. The dummy ones need no screen or sound device.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::string error;
        ASSERT_TRUE(sdl.openGraphics(64, 64, 0, 0, error)) << error;
    }
    // Queues a key event as SDL would deliver it, with just the scancode filled in. A pushed event
    // does not change SDL's own table of keys held, so a backend that asked that table alone would
    // miss these keys.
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
    // A first read, so that what the next one reports is what happened since this point.
    sdl.readDevices(d);
    key(SDL_KEYDOWN, SDL_SCANCODE_3);
    key(SDL_KEYUP, SDL_SCANCODE_3);
    key(SDL_KEYDOWN, SDL_SCANCODE_DOWN);
    key(SDL_KEYUP, SDL_SCANCODE_DOWN);
    key(SDL_KEYDOWN, SDL_SCANCODE_DOWN);
    key(SDL_KEYUP, SDL_SCANCODE_DOWN);
    // Ends the frame between the tap and the read, as in play; the tap must outlast it.
    sdl.present();
    sdl.readDevices(d);
    // The key is already up again by now. It counts as held because it went down since the last
    // read, and the next read, with no new events, must drop it.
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
    // Sets a press and leaves the held keys alone, so the choice cannot come from finding the key
    // down.
    rec.hits['4'] = 1;
    playFrame();
    EXPECT_EQ(Player->weapon, 3);
    playFrame();
    EXPECT_EQ(Player->weapon, 3) << "it stays chosen";
}

// The places the game knows beyond letters and digits reach it as their keys; the side
// buttons as 4 and 5; the wheel as presses of 6 and 7, a notch each, counted the way the
// finger moved on a wheel that says it is flipped; and a key shows what the layout prints.
TEST_F(SdlTappedKey, MoreKeysTheSideButtonsAndTheWheel) {
    plat::Devices d;
    sdl.readDevices(d);
    // These go down and are never let go; the codes checked after the read stand in the same order
    // as the scancodes here.
    for (SDL_Scancode sc : {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_KP_7, SDL_SCANCODE_F1, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_TAB})
        key(SDL_KEYDOWN, sc);
    // The ASSERT inside returns from the lambda without a value, which works because the lambda
    // returns nothing; it ends this call, not the test.
    auto mouseEvent = [](Uint32 type, Uint8 button) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    auto wheel = [](int y, Uint32 direction) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = y, e.wheel.direction = direction;
        ASSERT_EQ(SDL_PushEvent(&e), 1);
    };
    mouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1);
    // X2 goes down and up before the read while X1 stays down, so the later reads can tell a tap
    // from a button still held.
    mouseEvent(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2);
    mouseEvent(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2);
    // Up and down are counted apart and do not cancel: two notches up, one down, and one more down
    // from the flipped wheel, whose sign is reversed. That makes 2 and 2.
    wheel(2, SDL_MOUSEWHEEL_NORMAL);
    wheel(-1, SDL_MOUSEWHEEL_NORMAL);
    wheel(1, SDL_MOUSEWHEEL_FLIPPED);
    sdl.present();
    sdl.readDevices(d);
    for (int vk : {0xA0, 0x67, int(plat::KeyF1), 0xBA, 9}) {
        EXPECT_TRUE(d.held[size_t(vk)]) << vk;
        EXPECT_EQ(d.presses[size_t(vk)], 1) << vk;
    }
    EXPECT_TRUE(d.buttonHeld[4] && d.buttonHeld[5]) << "X2 pressed and let go since the last frame";
    EXPECT_EQ(d.buttonPresses[4] + d.buttonPresses[5], 2);
    EXPECT_EQ(d.buttonPresses[plat::WheelUp], 2);
    EXPECT_EQ(d.buttonPresses[plat::WheelDown], 2);
    EXPECT_TRUE(d.buttonHeld[plat::WheelUp]) << "a notch holds its button for the frame";
    sdl.readDevices(d);
    // A wheel sends no release, so the hold has to end by itself at the next read; otherwise an
    // action bound to it would go on for good.
    EXPECT_FALSE(d.buttonHeld[plat::WheelUp]);
    EXPECT_TRUE(d.buttonHeld[4]) << "X1 is still down";
    EXPECT_EQ(sdl.keyLabel('A'), "A");
    EXPECT_EQ(sdl.keyLabel(0xBA), ";");
    EXPECT_EQ(sdl.keyLabel(0xFF), "") << "no key there";
}
