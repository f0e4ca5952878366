// settings.txt: what the pause menu and Alt+Enter keep between runs, read line by line with
// the default for whatever is missing or damaged, and left alone when it cannot be read.
#include <optional>
#include <string>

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
