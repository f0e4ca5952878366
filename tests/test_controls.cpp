// The player's own controls in the game: the controls page of the pause menu (binding, swaps,
// cancelling, clearing, Standard, by keys and by mouse), the help and F1, aiming at the
// pointer in play, and every page within the screen in either language.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/pages.h"
#include "app/texts.h"
#include "app_fixture.h"

using plat::Call;

namespace {

constexpr Control mouse(int button) { return MouseControl + button; }

int characters(const std::string& s) {
    return int(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

struct ControlsFixture : AppFixture {
    // What each present drew, as the texts in their order.
    std::vector<std::vector<std::string>> shown;
    size_t from = 0;

    void SetUp() override {
        AppFixture::SetUp();
        allLand();
        rec.clockStepPerPresent = 16;
        writeText("config.txt", "1024\n768\n0\n60\n");
        ASSERT_EQ(Tapp::init(), 0);
    }
    // After present n (from 1), act n - 1 runs; beyond the acts the window is closed, so a
    // script that goes wrong cannot hang.
    void script(std::vector<std::function<void()>> acts) {
        int first = rec.presents;
        rec.onPresent = [this, acts, first](int presents) {
            int n = presents - first;
            std::vector<std::string> texts;
            for (size_t i = from; i < rec.log.size(); ++i)
                if (rec.log[i].op == Call::Text) texts.push_back(rec.log[i].text);
            shown.push_back(texts);
            from = rec.log.size();
            if (size_t(n) <= acts.size()) acts[size_t(n) - 1]();
            else rec.quit = true;
        };
    }
    std::function<void()> key(int vk) {
        return [this, vk] { rec.hits[vk]++; };
    }
    std::function<void()> keys(std::vector<int> vks) {
        return [this, vks] {
            for (int vk : vks) rec.hits[vk]++;
        };
    }
    std::function<void()> click(int x, int y, int button = 1) {
        return [this, x, y, button] { rec.pointerX = x, rec.pointerY = y, rec.clicks[button]++; };
    }
    bool showed(size_t present, const std::string& text) const {
        return present < shown.size() && std::find(shown[present].begin(), shown[present].end(), text) != shown[present].end();
    }
    // The first present (from 0) at or after `from` that drew the text; shown.size() for none.
    size_t firstShowing(const std::string& text, size_t from = 0) const {
        while (from < shown.size() && !showed(from, text)) ++from;
        return from;
    }
    const Slots& keysOf(Action a) const { return PlayerSettings.controls.keys[size_t(a)]; }
    const Slots& padOf(Action a) const { return PlayerSettings.controls.pad[size_t(a)]; }
};

constexpr int toControls = 7, toHelp = 8;  // the menu's rows below Weiter

}  // namespace

// By keys: open the page, bind W to Feuern (Vorwärts loses it and takes the left button, and
// the page says so), cancel a capture with Escape, clear a place with Delete, bind the pad's
// A and a trigger in the pad's column, put everything back with Standard, leave with
// Zurück, and go on with P. The file holds each change as it is made.
TEST_F(ControlsFixture, TheControlsPageBindsSwapsCancelsClearsAndRestores) {
    startPlay();
    std::vector<std::function<void()>> acts;
    for (int i = 0; i < toControls; ++i) acts.push_back(key(plat::KeyDown));
    acts.push_back(key(plat::KeyEnter));  // the page, on Vorwärts
    for (int i = 0; i < 4; ++i) acts.push_back(key(plat::KeyDown));  // Feuern
    acts.push_back(key(plat::KeyEnter));                                // waits for a key
    acts.push_back(key('W'));                                           // present 14: bound
    acts.push_back(key(plat::KeyEnter));
    acts.push_back(key(plat::KeyEscape));  // cancelled: W stays, the game goes on
    acts.push_back(key(plat::KeyRight));    // the second place: empty
    acts.push_back(key(plat::KeyLeft));
    acts.push_back(key(plat::KeyDelete));  // W cleared
    acts.push_back(key(plat::KeyRight));
    acts.push_back(key(plat::KeyRight));   // the pad's first place: RT
    acts.push_back(key(plat::KeyEnter));
    acts.push_back(key('Q'));              // a key: the pad's column waits on
    acts.push_back(key(plat::KeyPadA));    // the pad's A
    acts.push_back(key(plat::KeyDown));    // Feuern (wie Enter), LT in the pad's first place
    acts.push_back(key(plat::KeyEnter));
    acts.push_back([this] { rec.padSet.pad = true, rec.padSet.rightTrigger = 1; });  // a pull of RT
    acts.push_back([this] { rec.padSet.rightTrigger = 0; });
    std::function<void()> check = [this] {
        EXPECT_EQ(keysOf(Action::Fire), (Slots{NoControl, NoControl}));
        EXPECT_EQ(keysOf(Action::Forward), (Slots{mouse(1), plat::KeyUp}));
        EXPECT_EQ(keysOf(Action::Right), (Slots{'D', plat::KeyRight})) << "the arrow after Escape only moved";
        EXPECT_EQ(padOf(Action::Fire), (Slots{plat::KeyPadA, NoControl}));
        EXPECT_EQ(padOf(Action::AltFire), (Slots{plat::KeyPadRightTrigger, NoControl}));
        EXPECT_EQ(readSettings(SettingsFile).controls, PlayerSettings.controls);
    };
    acts.push_back(check);
    for (int i = 0; i < 10; ++i) acts.push_back(key(plat::KeyDown));  // from Feuern (wie Enter) to Standard
    acts.push_back(key(plat::KeyEnter));
    acts.push_back(key(plat::KeyDown));   // Zurück
    acts.push_back(key(plat::KeyEnter));  // the menu's rows again
    acts.push_back(key('P'));
    script(acts);
    EXPECT_EQ(pauseGame(), PauseEnd::Resume);
    EXPECT_EQ(PlayerSettings.controls, defaultControls());
    EXPECT_EQ(readSettings(SettingsFile).controls, defaultControls());
    EXPECT_TRUE(showed(13, "Drücke eine Taste oder Maustaste für \"Feuern\" - Esc bricht ab"));
    EXPECT_TRUE(showed(14, "\"W\" war bei \"Vorwärts\": getauscht"));
    EXPECT_TRUE(showed(14, "Maus links"));
    size_t restored = firstShowing("Alle Tasten sind wieder wie zu Beginn");
    EXPECT_LT(restored, shown.size());
    EXPECT_LT(firstShowing("Weiter", restored), shown.size()) << "the rows again";
}

// By mouse: a click on a place waits for the next control, and a click of a side button binds
// it; a click on Standard puts it back, one on Zurück leaves.
TEST_F(ControlsFixture, TheControlsPageByMouse) {
    ScreenWidth = 640, ScreenHeight = 480;  // the page at scale 1: lines 18 high from y 10
    startPlay();
    auto rowY = [](double line) { return 10 + int(line * 18) + 4; };
    std::vector<std::function<void()>> acts;
    for (int i = 0; i < toControls; ++i) acts.push_back(key(plat::KeyDown));
    acts.push_back(key(plat::KeyEnter));
    acts.push_back(click(8 * 35 + 4, rowY(3.4 + 5)));  // Feuern (wie Enter), its second place
    acts.push_back(click(8 * 35 + 4, rowY(3.4 + 5), 4));  // the side button
    acts.push_back([this] { EXPECT_EQ(keysOf(Action::AltFire), (Slots{plat::KeyEnter, mouse(4)})); });
    acts.push_back(click(16, rowY(3.4 + 15.5)));  // Standard
    acts.push_back(click(16, rowY(3.4 + 16.5)));  // Zurück
    acts.push_back(key('P'));
    script(acts);
    EXPECT_EQ(pauseGame(), PauseEnd::Resume);
    EXPECT_EQ(PlayerSettings.controls, defaultControls());
}

// While the page waits, every key binds but the ways out: a key bound to end the game binds
// elsewhere (and leaves its place to the old one), Escape and the pad's Back cancel.
TEST_F(ControlsFixture, WaitingForAKeyTakesEveryKeyButTheWaysOut) {
    bind(PlayerSettings.controls, false, Action::End, 0, 'Q');
    for (Control out : {int(plat::KeyEscape), int(plat::KeyPadBack)}) {
        ControlsPage page;
        page.row = int(Action::Fire), page.capturing = true;
        FrameInput in;
        in.presses[size_t(Press::End)] = 1;
        readControlsPage(page, in, {out});
        EXPECT_FALSE(page.capturing) << out;
        EXPECT_EQ(keysOf(Action::Fire), (Slots{mouse(1), NoControl})) << out;
    }
    ControlsPage page;
    page.row = int(Action::Fire), page.capturing = true;
    FrameInput in;
    in.presses[size_t(Press::End)] = 1;  // what Q makes of the frame, bound to end the game
    readControlsPage(page, in, {'Q'});
    EXPECT_FALSE(page.capturing);
    EXPECT_EQ(keysOf(Action::Fire), (Slots{'Q', NoControl}));
    EXPECT_EQ(keysOf(Action::End), (Slots{mouse(1), NoControl}));
}

// F1 in play pauses on the help: its first page shows the controls as bound now, Right the
// second page, Escape goes back to the menu's rows (not out of the game), P goes on; the game
// clock stood still meanwhile.
TEST_F(ControlsFixture, F1PausesOnTheHelpWhichShowsTheControlsAsBound) {
    bind(PlayerSettings.controls, false, Action::Fire, 1, 'F');
    bind(PlayerSettings.controls, true, Action::Fire, 1, plat::KeyPadX);
    std::vector<std::function<void()>> acts = {[] {}, key(plat::KeyF1), key(plat::KeyRight), key(plat::KeyEscape), key('P'),
                                               [] {}, key(plat::KeyEscape), [] {}};
    script(acts);
    EXPECT_EQ(Tapp::run(), 0);
    EXPECT_TRUE(showed(2, "Hilfe 1/2: Steuerung"));
    EXPECT_TRUE(showed(2, "Maus links, F"));
    EXPECT_TRUE(showed(2, "RT, X"));
    EXPECT_TRUE(showed(2, "Maus: nach links und rechts bewegen dreht die Figur"));
    EXPECT_TRUE(showed(3, "Hilfe 2/2: Anzeige und Items"));
    EXPECT_TRUE(showed(3, "Erste Hilfe: +50 Leben"));
    EXPECT_TRUE(showed(4, "Weiter")) << "Escape leaves the help for the menu";
    EXPECT_TRUE(showed(5, "HP:"));
    EXPECT_FALSE(showed(5, "Weiter")) << "P went on";
    EXPECT_EQ(GameOver, 2) << "Escape in play ends as ever";
}

// Chosen in the menu, the pointer aims: the figure faces it every frame, the shorter way, keeps
// its facing while the pointer rests on it, and a crosshair shows where it is; the mouse's
// travel turns nothing then. After the pause the pointer stays where the player left it, and
// the score screen lets it go.
TEST_F(ControlsFixture, ThePointerAimsInPlay) {
    PlayerSettings.aimAtPointer = true;
    startPlay();
    std::vector<int> sides;
    struct At {
        int x, y;
    } pointer[] = {{612, 384}, {512, 284}, {515, 386}, {412, 384}};
    for (At p : pointer) {
        rec.pointerX = p.x, rec.pointerY = p.y;
        rec.clearLog();
        playFrame();
        sides.push_back(Player->Side);
        std::vector<Call> rects = rec.calls(Call::Rect);
        bool crosshair = std::any_of(rects.begin(), rects.end(), [&](const Call& c) { return c.a == p.x + 6 && c.b == p.y - 1; });
        EXPECT_TRUE(crosshair) << p.x << "," << p.y;
    }
    EXPECT_EQ(sides, (std::vector<int>{90, 0, 0, -90}));
    rec.pointerHidden = true;
    script({[this] { rec.pointerX = 700, rec.pointerY = 100, rec.hits['P']++; }});
    EXPECT_EQ(pauseGame(), PauseEnd::Resume);
    EXPECT_TRUE(rec.pointerHidden);
    EXPECT_EQ(std::make_pair(rec.pointerX, rec.pointerY), std::make_pair(700, 100)) << "not back to the middle";
    rec.onPresent = nullptr, rec.quit = false;
    startScore();
    EXPECT_TRUE(rec.pointerFree) << "the score screen lets it go";
}

// Turning by the mouse, as without a choice: no crosshair, the pointer back in the middle after
// the pause, and still captured on the score screen.
TEST_F(ControlsFixture, TurningByTheMouseAsEver) {
    startPlay();
    rec.pointerX = 612, rec.pointerY = 384;
    rec.clearLog();
    playFrame();
    EXPECT_EQ(Player->Side, 100);
    std::vector<Call> rects = rec.calls(Call::Rect);
    EXPECT_FALSE(std::any_of(rects.begin(), rects.end(), [](const Call& c) { return c.b == 383; })) << "no crosshair";
    script({[this] { rec.pointerX = 700, rec.pointerY = 100, rec.hits['P']++; }});
    EXPECT_EQ(pauseGame(), PauseEnd::Resume);
    EXPECT_EQ(std::make_pair(rec.pointerX, rec.pointerY), std::make_pair(512, 384));
    rec.onPresent = nullptr, rec.quit = false;
    rec.pointerHidden = true;
    startScore();
    EXPECT_FALSE(rec.pointerFree);
}

// Every text of the controls page (with the longest names bound) and of both help pages lies
// within the screen and ends before the next text of its line begins, in either language, at
// 640 x 480, 1024 x 768 and 1920 x 1080.
TEST_F(ControlsFixture, ThePagesFitTheScreenInEveryLanguage) {
    struct Size {
        int w, h;
    } sizes[] = {{640, 480}, {1024, 768}, {1920, 1080}};
    Controls longest = defaultControls();
    bind(longest, false, Action::Forward, 0, plat::KeyDown);       // "Pfeil runter"
    bind(longest, false, Action::Forward, 1, plat::KeyRight);      // "Pfeil rechts"
    bind(longest, false, Action::AltFire, 1, mouse(2));            // "Maus rechts", "Right button"
    bind(longest, false, Action::NextWeapon, 0, mouse(plat::WheelDown));
    bind(longest, false, Action::NextWeapon, 1, 0xA1);             // "Umschalt r.", "Right Shift"
    bind(longest, true, Action::Forward, 0, plat::KeyPadRight);    // "Kreuz rechts", "D-pad right"
    bind(longest, true, Action::Forward, 1, plat::KeyPadDown);     // "Kreuz runter"
    for (Language l : {Language::German, Language::English})
        for (Size s : sizes) {
            SCOPED_TRACE(std::string(languageName(l)) + " " + std::to_string(s.w));
            ScreenWidth = s.w, ScreenHeight = s.h;
            PlayerSettings.language = l;
            PlayerSettings.controls = longest;
            ControlsPage page;
            page.capturing = true, page.row = int(Action::PreviousWeapon), page.column = 2;
            page.note = text(Text::Swapped);
            for (int which = 0; which < 3; ++which) {
                SCOPED_TRACE(which == 0 ? "the controls page" : which == 1 ? "the help's first page" : "its second");
                rec.clearLog();
                if (which == 0) drawControlsPage(page);
                else drawHelpPage(HelpPage{which - 1});
                std::vector<Drawn> texts;
                for (const Drawn& d : drawn())
                    if (d.call.op == Call::Text) texts.push_back(d);
                for (const Drawn& t : texts) {
                    EXPECT_GE(t.call.a, 0) << t.call.text;
                    EXPECT_LE(t.call.a + 8 * t.scaleX * characters(t.call.text), s.w) << t.call.text;
                    EXPECT_LE(t.call.b + 16 * t.scaleY, s.h) << t.call.text;
                    for (const Drawn& next : texts) {
                        if (t.call.b == next.call.b && t.call.a < next.call.a) {
                            EXPECT_LE(t.call.a + 8 * t.scaleX * characters(t.call.text), next.call.a)
                                << t.call.text << " | " << next.call.text;
                        }
                    }
                }
            }
        }
}
