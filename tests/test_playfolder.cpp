// The installed game's start: finding the installed data beside the program and preparing
// the player's own folder from it, on scratch folders in the build tree.
#include <gtest/gtest.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/playfolder.h"
#include "platform/install.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

struct PlayFolder : ::testing::Test {
    std::string root, data, folder;

    void SetUp() override {
        // A fresh folder that every user may pass through: some tests look at the player's
        // folder as another user, and the build tree may lie in a folder only its owner enters.
        std::string pattern = (fs::temp_directory_path() / "tervana-playfolder-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        ASSERT_EQ(chmod(root.c_str(), 0755), 0);
        data = root + "/share/games/tervana";
        folder = root + "/home/.local/share/tervana";
        fs::create_directories(data);
        for (const char* name : {"config.txt", "map.txt", "readme.txt", "erde.png", "figur1.png", "t.ogg", "notes.md"})
            write(data + "/" + name, std::string("installed ") + name);
    }
    void TearDown() override { fs::remove_all(root); }

    static void write(const std::string& file, const std::string& text) {
        plat::FileWriter w;
        ASSERT_TRUE(w.create(file) && w.write(text.data(), text.size()) && w.close()) << w.error;
    }
    static std::string read(const std::string& file) {
        std::string text;
        return plat::readFile(file, text) ? text : "(unreadable)";
    }
    bool prepare() {
        std::string error;
        bool ok = preparePlayerFolder(data, folder, error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }
    // A picture or sound of the player's folder is a link to the installed file.
    void expectLinked(const std::string& name) {
        fs::path p = folder + "/" + name;
        ASSERT_TRUE(fs::is_symlink(fs::symlink_status(p))) << name;
        EXPECT_EQ(fs::read_symlink(p).string(), data + "/" + name);
    }
};

TEST(PlayerFolder, FollowsAnAbsoluteXdgDataHomeThenHome) {
    struct Case {
        const char *xdg, *home, *folder;  // folder null: no folder can be found
    } cases[] = {
        {"/xdg", "/home/p", "/xdg/tervana"},
        {"", "/home/p", "/home/p/.local/share/tervana"},
        {"relative/data", "/home/p", "/home/p/.local/share/tervana"},  // ignored, as the base directory rules say
        {"", "", nullptr},
        {"", "relative", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.xdg) + " | " + c.home);
        std::string folder, error;
        ASSERT_EQ(playerFolder(c.xdg, c.home, folder, error), c.folder != nullptr);
        if (c.folder) EXPECT_EQ(folder, c.folder);
        else EXPECT_NE(error.find("HOME"), std::string::npos) << error;
    }
}

TEST_F(PlayFolder, FirstStartCopiesTheSettingsAndLinksPicturesAndSounds) {
    ASSERT_TRUE(prepare());
    for (const char* name : {"config.txt", "map.txt", "readme.txt"}) {
        EXPECT_FALSE(fs::is_symlink(fs::symlink_status(folder + "/" + name))) << name;
        EXPECT_EQ(read(folder + "/" + name), std::string("installed ") + name);
    }
    for (const char* name : {"erde.png", "figur1.png", "t.ogg"}) expectLinked(name);
    EXPECT_FALSE(plat::pathExists(folder + "/notes.md"));
    EXPECT_EQ(fs::status(root + "/home/.local").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(PlayFolder, LaterStartsKeepThePlayersFilesAndRestoreEveryDamagedLink) {
    ASSERT_TRUE(prepare());
    write(folder + "/map.txt", "300\n15\n45\n7\n12\n26\n20\n");
    write(folder + "/config.txt", "0\n0\n0\n60\n");  // broken, but the player's: Tapp::init reports it
    fs::remove(folder + "/readme.txt");
    fs::remove(folder + "/erde.png");                                   // missing
    fs::remove(folder + "/t.ogg");
    fs::create_symlink(root + "/old-place/t.ogg", folder + "/t.ogg");   // left pointing where the game once was
    std::string moved = root + "/moved/share/games/tervana";            // another installation that still exists
    fs::create_directories(moved);
    for (const char* name : {"config.txt", "figur1.png"}) write(moved + "/" + name, "elsewhere");
    fs::remove(folder + "/figur1.png");
    fs::create_symlink(moved + "/figur1.png", folder + "/figur1.png");
    ASSERT_TRUE(prepare());
    EXPECT_EQ(read(folder + "/map.txt"), "300\n15\n45\n7\n12\n26\n20\n");
    EXPECT_EQ(read(folder + "/config.txt"), "0\n0\n0\n60\n");
    EXPECT_EQ(read(folder + "/readme.txt"), "installed readme.txt");
    for (const char* name : {"erde.png", "figur1.png", "t.ogg"}) expectLinked(name);
}

// The README invites a sound of one's own: a file the player put in place of a link, or a
// link of their own to a file elsewhere, is theirs, and the game loads it.
TEST_F(PlayFolder, ThePlayersOwnPicturesAndSoundsStay) {
    ASSERT_TRUE(prepare());
    fs::remove(folder + "/t.ogg");
    write(folder + "/t.ogg", "the player's own death sound");
    fs::create_directories(root + "/my-tiles");
    write(root + "/my-tiles/floor.png", "the player's own ground");
    fs::remove(folder + "/erde.png");
    fs::create_symlink(root + "/my-tiles/floor.png", folder + "/erde.png");
    ASSERT_TRUE(prepare());
    EXPECT_FALSE(fs::is_symlink(fs::symlink_status(folder + "/t.ogg")));
    EXPECT_EQ(read(folder + "/t.ogg"), "the player's own death sound");
    EXPECT_EQ(fs::read_symlink(folder + "/erde.png"), root + "/my-tiles/floor.png");
    expectLinked("figur1.png");
}

// Runs `body` in `n` child processes released at the same moment; true when each returned true.
bool allSucceed(int n, const std::function<bool()>& body) {
    int gate[2];
    if (pipe(gate) != 0) return false;
    std::vector<pid_t> children;
    for (int i = 0; i < n; ++i) {
        pid_t child = fork();
        if (child == 0) {
            close(gate[1]);
            char c;
            (void)!read(gate[0], &c, 1);  // the end of the pipe releases every child at once
            _exit(body() ? 0 : 1);
        }
        if (child > 0) children.push_back(child);
    }
    close(gate[0]);
    close(gate[1]);
    bool all = int(children.size()) == n;
    for (pid_t child : children) {
        int status = 0;
        all = waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 && all;
    }
    return all;
}

bool prepareQuietly(const std::string& data, const std::string& folder) {
    std::string error;
    if (preparePlayerFolder(data, folder, error)) return true;
    std::fprintf(stderr, "%s\n", error.c_str());
    return false;
}

// A double click on the menu entry starts two copies at once; a launcher may start more.
TEST_F(PlayFolder, TenStartsAtOnceOnAFreshFolderAllPlay) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        fs::remove_all(root + "/home");
        EXPECT_TRUE(allSucceed(10, [&] { return prepareQuietly(data, folder); }));
        for (const char* name : {"erde.png", "figur1.png", "t.ogg"}) expectLinked(name);
        EXPECT_EQ(read(folder + "/config.txt"), "installed config.txt");
        for (const auto& entry : fs::directory_iterator(folder))
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
    }
}

// A start killed between making a link or a copy and moving it into place leaves it under a
// hidden name of its own process; the next start removes it and plays. What a running
// process is still writing, and the player's own hidden files, stay.
TEST_F(PlayFolder, WhatKilledStartsLeftHalfDoneIsRemovedAtTheNextStart) {
    ASSERT_TRUE(prepare());
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    std::string dead = std::to_string(gone), live = std::to_string(getpid());
    fs::remove(folder + "/erde.png");
    fs::create_symlink(data + "/erde.png", folder + "/.erde.png." + dead + "-0.part");
    write(folder + "/.map.txt." + dead + "-1.part", "a copy cut short");
    write(folder + "/.mapall.map." + live + "-7.part", "still being written");
    write(folder + "/.notes." + dead + ".part", "the player's");
    ASSERT_TRUE(prepare());
    expectLinked("erde.png");
    EXPECT_FALSE(plat::pathExists(folder + "/.erde.png." + dead + "-0.part"));
    EXPECT_FALSE(plat::pathExists(folder + "/.map.txt." + dead + "-1.part"));
    EXPECT_TRUE(plat::pathExists(folder + "/.mapall.map." + live + "-7.part"));
    EXPECT_TRUE(plat::pathExists(folder + "/.notes." + dead + ".part"));
}

// Permission bits do not hold for root, so a root test looks at the folder as another user.
void becomeOwnerOf(const std::string& tree, bool switchUser) {
    if (!switchUser) return;
    for (const auto& entry : fs::recursive_directory_iterator(tree))
        (void)!lchown(entry.path().c_str(), 65534, 65534);
    (void)!chown(tree.c_str(), 65534, 65534);
}

bool asOwner(bool switchUser, const std::function<bool()>& body) {
    return allSucceed(1, [&] {
        if (switchUser && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) return false;
        return body();
    });
}

// A folder that holds all the game needs plays even on a read-only disk (its exports are
// then reported as unwritable); only a folder that lacks something must be written to.
TEST_F(PlayFolder, ACompleteFolderThatCannotBeWrittenStillPlays) {
    ASSERT_TRUE(prepare());
    bool root_ = geteuid() == 0;
    becomeOwnerOf(root + "/home", root_);
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    EXPECT_TRUE(asOwner(root_, [&] { return prepareQuietly(data, folder); }));
    fs::remove(folder + "/t.ogg");
    EXPECT_TRUE(asOwner(root_, [&] {
        std::string error;
        return !preparePlayerFolder(data, folder, error) && error.find(folder + "/t.ogg") != std::string::npos;
    }));
    chmod(folder.c_str(), 0755);
}

TEST_F(PlayFolder, AFolderThatCannotBeMadeOrFilledIsNamed) {
    fs::create_directories(root + "/home");
    write(root + "/home/.local", "a file where a folder belongs");
    std::string error;
    EXPECT_FALSE(preparePlayerFolder(data, folder, error));
    EXPECT_NE(error.find("\"" + folder + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(root + "/home/.local"), std::string::npos) << error;

    folder = root + "/other";
    fs::remove(data + "/readme.txt");  // an installation that lost a file
    error.clear();
    EXPECT_FALSE(preparePlayerFolder(data, folder, error));
    EXPECT_NE(error.find("\"" + folder + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(data + "/readme.txt"), std::string::npos) << error;
}

// A menu starts the installed game in the home folder, which may hold a config.txt of
// something else entirely: only a folder with everything the game reads is a run folder.
TEST_F(PlayFolder, OnlyACompleteRunFolderIsPlayedIn) {
    std::string start = root + "/start", here = plat::currentDirectory();
    fs::create_directories(start);
    ASSERT_TRUE(plat::changeDirectory(start));
    std::string none = runFolderNote(data, folder), bare = runFolderLacks(data);
    write("config.txt", "unrelated settings");
    std::string unrelated = runFolderLacks(data), note = runFolderNote(data, folder);
    for (const auto& entry : fs::directory_iterator(data)) fs::copy(entry.path(), start, fs::copy_options::overwrite_existing);
    std::string complete = runFolderLacks(data);
    fs::remove("t.ogg");
    std::string soundless = runFolderLacks(data);
    plat::changeDirectory(here);
    EXPECT_EQ(none, "");  // no config.txt at all: nothing worth saying
    EXPECT_EQ(bare, "config.txt");
    EXPECT_EQ(unrelated, "map.txt");
    EXPECT_EQ(complete, "");
    EXPECT_EQ(soundless, "t.ogg");
    EXPECT_NE(note.find("\"" + start + "\" holds a config.txt but no map.txt"), std::string::npos) << note;
    EXPECT_NE(note.find("\"" + folder + "\""), std::string::npos) << note;
}

TEST_F(PlayFolder, InstalledDataIsFoundBesideTheProgramWhenItHoldsTheSettings) {
    std::string programs = root + "/games";
    fs::create_directories(programs);
    write(programs + "/tervana", "");
    ASSERT_EQ(fs::weakly_canonical(programs + "/" + InstalledDataFromPrograms).string(), data);
    EXPECT_EQ(installedDataFolder(programs + "/tervana"), data);
    EXPECT_EQ(installedDataFolder(root + "/elsewhere/tervana"), "");
    fs::remove(data + "/config.txt");
    EXPECT_EQ(installedDataFolder(programs + "/tervana"), "");
    EXPECT_EQ(installedDataFolder(""), "");
}

}  // namespace
