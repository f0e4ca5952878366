// The installed game's start: finding the installed data beside the program and preparing
// the player's own folder from it, on scratch folders in the build tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/playfolder.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

struct PlayFolder : ::testing::Test {
    std::string root, data, folder;

    void SetUp() override {
        root = std::string(TERVANA_BINARY_DIR) + "/scratch-playfolder-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root);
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

TEST_F(PlayFolder, LaterStartsKeepThePlayersSettingsAndRestoreEveryDamagedLink) {
    ASSERT_TRUE(prepare());
    write(folder + "/map.txt", "300\n15\n45\n7\n12\n26\n20\n");
    write(folder + "/config.txt", "0\n0\n0\n60\n");  // broken, but the player's: Tapp::init reports it
    fs::remove(folder + "/readme.txt");
    fs::remove(folder + "/erde.png");                                 // missing
    fs::remove(folder + "/figur1.png");
    write(folder + "/figur1.png", "not a picture");                   // replaced by a file
    fs::remove(folder + "/t.ogg");
    fs::create_symlink(root + "/old-place/t.ogg", folder + "/t.ogg");  // left pointing where the game once was
    ASSERT_TRUE(prepare());
    EXPECT_EQ(read(folder + "/map.txt"), "300\n15\n45\n7\n12\n26\n20\n");
    EXPECT_EQ(read(folder + "/config.txt"), "0\n0\n0\n60\n");
    EXPECT_EQ(read(folder + "/readme.txt"), "installed readme.txt");
    for (const char* name : {"erde.png", "figur1.png", "t.ogg"}) expectLinked(name);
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
