// settings.txt: what the pause menu and Alt+Enter keep between runs, read line by line with
// the default for whatever is missing or damaged, and left alone when it cannot be read.
#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <utility>

#include "app_fixture.h"

TEST_F(AppFixture, SettingsRoundTrip) {
    for (Settings s : {Settings{}, Settings{0, 25, true}, Settings{10, 50, false, Language::English, true},
                       Settings{20, 75, true, Language::German, true}, Settings{30, 125, true, Language::English, false},
                       Settings{70, 400, false}}) {
        ASSERT_TRUE(writeSettings("settings.txt", s));
        EXPECT_EQ(readSettings("settings.txt"), s);
    }
    std::string text;
    ASSERT_TRUE(plat::readFile("settings.txt", text));
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), "Tervana-Einstellungen\r\n");
    EXPECT_NE(text.find("70 Lautstärke"), std::string::npos) << text;
    // The two choices after the three values before them, each a number and its meaning.
    EXPECT_NE(text.find("0 Vollbild: 1 an, 0 aus\r\n0 Sprache: 0 Deutsch, 1 English\r\n0 Anzeige: 0 einfach, 1 ausführlich\r\n"),
              std::string::npos)
        << text;
}

// Nothing the file holds stops the game: what cannot be read gives the default, line by line,
// and lines after the known ones are left alone.
TEST_F(AppFixture, SettingsFilesThatAreMissingDamagedOrForeignGiveDefaults) {
    const Settings defaults;
    struct Case {
        const char* what;
        std::optional<std::string> text;  // none: no file
        Settings want;
    } cases[] = {
        {"missing", std::nullopt, defaults},
        {"empty", "", defaults},
        {"foreign", "1024\n768\n0\n60\n", defaults},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), defaults},
        {"cut short", "Tervana-Einstellungen\r\n40 Lautstärke\r\n", {40, 100, false}},
        {"words for numbers", "Tervana-Einstellungen\nlaut\n$C8 hex\nja\n", {100, 200, false}},
        {"out of range", "Tervana-Einstellungen\n101\n10\n2\n", defaults},
        // A number past 32 bits is damage, not the value it would wrap to (50, 200, 0 or 1 here).
        {"past 32 bits", "Tervana-Einstellungen\n4294967346\n4294967496\n4294967297\n", defaults},
        {"past 64 bits", "Tervana-Einstellungen\n9223372036854775808\n18446744073709551816\n-4294967295\n", defaults},
        {"hex and binary past 32 bits", "Tervana-Einstellungen\n$100000032\n$FFFFFFFF000000C8\n%100000000000000000000000000000001\n",
         defaults},
        {"long but small", "Tervana-Einstellungen\n000000000000000000000000050\n+$0000000000000C8\n%00000000000000000000000000000000000001\n",
         {50, 200, true}},
        {"a later version's lines", "\xEF\xBB\xBFTervana-Einstellungen\n30\n75\n1\n7 neu\nmehr\n", {30, 75, true}},
        {"an older version's three lines", "Tervana-Einstellungen\n30\n75\n1\n", {30, 75, true}},
        {"English and detailed", "Tervana-Einstellungen\n30\n75\n1\n1 Sprache\n1 Anzeige\n", {30, 75, true, Language::English, true}},
        {"a language not known", "Tervana-Einstellungen\n30\n75\n1\n2\n1\n", {30, 75, true, Language::German, true}},
        {"a display out of range", "Tervana-Einstellungen\n30\n75\n1\n1\n-1\n", {30, 75, true, Language::English, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::remove("settings.txt");
        if (c.text) writeText("settings.txt", *c.text);
        EXPECT_EQ(readSettings("settings.txt"), c.want);
        EXPECT_TRUE(rec.errors.empty());
    }
}

// Tapp::init hands the settings over; the full screen only where config.txt asks for a window.
TEST_F(AppFixture, InitAppliesTheSettings) {
    ASSERT_TRUE(writeSettings("settings.txt", Settings{30, 200, true}));
    for (int depth : {0, 32}) {
        SCOPED_TRACE(depth);
        writeText("config.txt", "1024\n768\n" + std::to_string(depth) + "\n60\n");
        rec.full = depth != 0;
        ASSERT_EQ(Tapp::init(), 0);
        EXPECT_EQ(rec.volume, 30);
        EXPECT_EQ(PlayerSettings.sensitivity, 200);
        EXPECT_TRUE(rec.full);
    }
    writeSettings("settings.txt", Settings{30, 200, false});
    rec.full = true;  // config.txt's full screen stays
    ASSERT_EQ(Tapp::init(), 0);
    EXPECT_TRUE(rec.full);
}

// A settings.txt that is there but cannot be read gives the defaults, said once; it is never
// written over with values the player did not choose, and the first change says it lasts only
// until the game ends. One that is missing (a dangling link too) is a first start: nothing is
// said and the change is written. Run as root, a file without permissions still reads, so a
// folder in its place stands for what cannot be read; the real program is tried with a file
// of mode 000 in tests/e2e_robust.sh.
TEST_F(AppFixture, AnUnreadableSettingsFileIsSaidOnceAndNeverWrittenOver) {
    struct Case {
        const char* what;
        void (*make)();
        bool told;
    } cases[] = {
        {"a folder in its place", [] { plat::makeDirectory(SettingsFile); }, true},
        {"missing", [] {}, false},
        {"a dangling link", [] { std::filesystem::create_symlink("nowhere.txt", SettingsFile); }, false},
    };
    writeText("config.txt", "1024\n768\n0\n60\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(SettingsFile);
        std::filesystem::remove_all("nowhere.txt");
        c.make();
        std::string unreadable;
        EXPECT_EQ(readSettings(SettingsFile, &unreadable), Settings{});
        EXPECT_EQ(unreadable.empty(), !c.told) << unreadable;
        testing::internal::CaptureStderr();
        ASSERT_EQ(Tapp::init(), 0);
        changeSettings(Settings{40, 100, false});
        changeSettings(Settings{30, 100, false});
        std::string err = testing::internal::GetCapturedStderr();
        auto times = [&err](const std::string& part) {
            int n = 0;
            for (size_t at = err.find(part); at != std::string::npos; at = err.find(part, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(times("cannot read \"settings.txt\""), c.told ? 1 : 0) << err;
        EXPECT_EQ(times("last until it ends"), c.told ? 1 : 0) << err;
        EXPECT_EQ(rec.volume, 30);
        EXPECT_EQ(readSettings(SettingsFile), (c.told ? Settings{} : Settings{30, 100, false}));
        EXPECT_EQ(std::filesystem::is_directory(SettingsFile), c.told);
    }
}

// Watching a replay leaves the folder as it was: a change made while watching lasts until the
// game ends.
TEST_F(AppFixture, ChangesWhileWatchingAReplayAreNotWrittenDown) {
    writeText("config.txt", "1024\n768\n0\n60\n");
    ASSERT_TRUE(writeSettings(SettingsFile, Settings{70, 100, false}));
    ASSERT_EQ(Tapp::init(), 0);
    Replaying = true;
    changeSettings(Settings{20, 100, false});
    plat::setFullscreen(true);
    keepSettings();
    Replaying = false;
    EXPECT_EQ(rec.volume, 20);
    EXPECT_EQ(readSettings(SettingsFile), (Settings{70, 100, false}));
}

namespace {

constexpr Control mouse(int button) { return MouseControl + button; }

// What the player's settings make of Escape, F1 and the pad's Back: the ways out and to the
// help hold whatever the file binds.
void expectWaysOut(const Settings& s) {
    for (auto [vk, press] : {std::pair{int(plat::KeyEscape), Press::End}, {int(plat::KeyPadBack), Press::End},
                             {int(plat::KeyF1), Press::Help}}) {
        plat::Devices d;
        d.presses[size_t(vk)] = 1, d.held[size_t(vk)] = 1;
        InputCarry carry;
        FrameInput in = toInput(d, s.controls, Stance{}, carry);
        EXPECT_EQ(in.pressed(press), 1) << vk;
        if (press == Press::Help) {
            EXPECT_TRUE(in.pause);
        }
    }
}

}  // namespace

// The aim and every binding come back as written: swapped keys, a cleared place, mouse buttons
// and the wheel, pad buttons and triggers. The file names keys by their place and actions in
// words that do not change with the language.
TEST_F(AppFixture, BindingsRoundTrip) {
    Settings s;
    s.aimAtPointer = true;
    bind(s.controls, false, Action::Fire, 0, 'W');
    bind(s.controls, false, Action::Fire, 1, mouse(5));
    bind(s.controls, false, Action::NextWeapon, 0, mouse(plat::WheelUp));
    bind(s.controls, false, Action::PreviousWeapon, 1, mouse(plat::WheelDown));
    bind(s.controls, false, Action::Weapon3, 0, NoControl);
    bind(s.controls, false, Action::End, 0, 0xBA);
    bind(s.controls, true, Action::Forward, 0, plat::KeyPadUp);
    bind(s.controls, true, Action::Fire, 1, plat::KeyPadA);
    bind(s.controls, true, Action::Pause, 0, plat::KeyPadRightTrigger);
    for (const Settings& each : {s, Settings{}}) {
        ASSERT_TRUE(writeSettings(SettingsFile, each));
        std::string ignored;
        EXPECT_EQ(readSettings(SettingsFile, nullptr, &ignored), each);
        EXPECT_EQ(ignored, "");
    }
    ASSERT_TRUE(writeSettings(SettingsFile, s));
    std::string text = bytesOf(SettingsFile);
    for (const char* line : {"1 Zielen: 0 Drehen, 1 Zeiger\r\n", "key forward Mouse1 Up\r\n", "key fire W Mouse5\r\n",
                             "key weapon3\r\n", "key nextweapon WheelUp\r\n", "key end Semicolon\r\n",
                             "key previousweapon - WheelDown\r\n", "pad fire PadStart PadA\r\n", "pad pause PadRT\r\n", "pad end\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

// Bindings of every wrong kind: the game takes what it can read, the defaults for the rest,
// says what it ignored in one message, and the ways out stay whatever the file binds.
TEST_F(AppFixture, BindingsThatCannotBeReadGiveTheDefaultsAndAreSaidOnce) {
    const std::string head = "Tervana-Einstellungen\n100\n100\n0\n0\n0\n0\n";
    const Controls defaults = defaultControls();
    auto with = [&defaults](std::initializer_list<std::tuple<bool, Action, Slots>> changes) {
        Controls c = defaults;
        for (auto [pad, action, slots] : changes) (pad ? c.pad : c.keys)[size_t(action)] = slots;
        return c;
    };
    std::string sameKeyEverywhere, thousandLines;
    for (const char* action : {"forward", "backward", "left", "right", "fire", "altfire", "weapon1", "weapon2", "weapon3",
                               "weapon4", "weapon5", "nextweapon", "previousweapon", "pause", "end"})
        sameKeyEverywhere += "key " + std::string(action) + " K\n";
    for (int i = 0; i < 1000; ++i) thousandLines += "key fire Mouse2\n";
    struct Case {
        const char* what;
        std::string text;
        Controls want;
        bool told;
    } cases[] = {
        {"none: a file of the version before", head, defaults, false},
        {"by hand, in any case", head + "KEY Forward i\n# a comment\n\npad FIRE pada\n",
         with({{false, Action::Forward, {'I', NoControl}}, {true, Action::Fire, {plat::KeyPadA, NoControl}}}), false},
        {"an unknown key name", head + "key forward Wx Up\nkey fire J\n", with({{false, Action::Fire, {'J', NoControl}}}), true},
        {"an unknown action", head + "key jump Space\n", defaults, true},
        {"the same key for every action", head + sameKeyEverywhere, with({{false, Action::Forward, {'K', NoControl}}}), true},
        {"a key taken by a line before", head + "key fire W\nkey forward W I\n",
         with({{false, Action::Fire, {'W', NoControl}}, {false, Action::Forward, {NoControl, 'I'}}}), true},
        {"an action bound twice", head + "key fire J\nkey fire L\n", with({{false, Action::Fire, {'J', NoControl}}}), true},
        {"a thousand binding lines", head + thousandLines, with({{false, Action::Fire, {mouse(2), NoControl}}}), true},
        {"a line of a megabyte", head + "key fire " + std::string(1000000, 'A') + "\nkey pause F\n",
         with({{false, Action::Pause, {'F', NoControl}}}), true},
        {"a line without end", head + "key pause F\nkey fire " + std::string((1 << 20) + 10, 'A'),
         with({{false, Action::Pause, {'F', NoControl}}}), true},
        {"a zero byte", head + std::string("key forward I\0junk\nkey fire J\n", 30),
         with({{false, Action::Forward, {'I', NoControl}}, {false, Action::Fire, {'J', NoControl}}}), true},
        {"lines of a later version", head + "colour 3\nkey fire W X Y\npad fire PadPaddle1\nkey fire J\n",
         with({{false, Action::Fire, {'J', NoControl}}}), true},
        {"a control of the other column", head + "key fire PadA\npad fire W\n", defaults, true},
        {"the ways out bound", head + "key end Escape\nkey pause F1\npad end PadBack\n", defaults, true},
        {"every binding cleared", head + sameKeyEverywhere.substr(0, 0) + "key pause\nkey end -\npad pause\n",
         with({{false, Action::Pause, {NoControl, NoControl}}, {true, Action::Pause, {NoControl, NoControl}}}), false},
    };
    writeText("config.txt", "1024\n768\n0\n60\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(SettingsFile, c.text);
        testing::internal::CaptureStderr();
        ASSERT_EQ(Tapp::init(), 0);
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(PlayerSettings.controls, c.want);
        size_t lines = size_t(std::count(err.begin(), err.end(), '\n'));
        EXPECT_EQ(lines, c.told ? 1u : 0u) << err;
        if (c.told) {
            EXPECT_NE(err.find("\"settings.txt\""), std::string::npos) << err;
        }
        EXPECT_LT(err.size(), 600u) << "said in a line, not echoed";
        expectWaysOut(PlayerSettings);
        resetGame();
    }
}
