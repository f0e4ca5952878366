// Hostile files and ill-timed quit requests: settings files that never end or are no files,
// a close request in the middle of loading, islands too small to populate, a disk that fills
// while the export is written, seeds that are no numbers. The game ends with a clear message
// or cleanly, and never hangs (every case here is bounded; ctest's timeout catches a hang).
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "app_fixture.h"
#include "file_limit.h"
#include "platform/sdl_backend.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

static const char* roomyIsland = "200\n8\n20\n2\n4\n8\n6\n";

bool mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// --- settings files ---------------------------------------------------------------------------

TEST_F(AppFixture, SettingsFilesThatAreNoTextFilesGiveAClearMessage) {
    struct Case {
        const char* name;
        std::function<void()> make;
        std::vector<std::string> mentions;
    } cases[] = {
        // Zero bytes end lines: four empty lines, a size of 0 x 0, and no endless read.
        {"a link to /dev/zero", [] { fs::create_symlink("/dev/zero", "config.txt"); }, {"0 x 0", "config.txt"}},
        {"a folder", [] { fs::create_directory("config.txt"); }, {"config.txt", "it is a folder", scratch}},
        {"one endless line", [] { writeText("config.txt", std::string((1 << 20) + 10, '7')); },
         {"config.txt", "line 1", "MiB"}},
        {"missing", [] {}, {"config.txt", "not found", scratch}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("config.txt");
        c.make();
        rec.errors.clear();
        EXPECT_EQ(Tapp::init(), 1);
        ASSERT_EQ(rec.errors.size(), 1u);
        for (const std::string& m : c.mentions) EXPECT_TRUE(mentions(rec.errors[0], m)) << m << " in: " << rec.errors[0];
    }
}

TEST_F(AppFixture, ByteOrderMarkAtTheStartOfSettingsIsSkipped) {
    fs::remove_all("config.txt");
    writeText("config.txt", "\xEF\xBB\xBF" "1024\r\n768\r\n0\r\n60\r\n");
    ASSERT_EQ(Tapp::init(), 0);
    EXPECT_EQ(std::make_pair(rec.width, rec.height), std::make_pair(1024, 768));
    writeText("map.txt", "\xEF\xBB\xBF" "12\n40\n31\n8\n0\n0\n-3\n");
    ASSERT_EQ(TMap::Loadtype(0), 0);
    EXPECT_EQ(TMap::segments, 12);
    EXPECT_EQ(TMap::roomchance, -3);
}

TEST_F(AppFixture, MapFileThatNeverEndsReadsSevenEmptyLines) {
    fs::remove_all("map.txt");
    fs::create_symlink("/dev/zero", "map.txt");
    ASSERT_EQ(TMap::Loadtype(0), 0);
    EXPECT_EQ(TMap::segments, 0);
    EXPECT_EQ(TMap::roomchance, 0);
}

// --- quit requests while loading -----------------------------------------------------------------

TEST_F(AppFixture, QuitRequestEndsLoadingAtOnceFromAnyStage) {
    int asked = 0;
    struct Case {
        const char* name;
        const char* map;
        std::function<bool()> quitWhen;
        bool someEnemies;
    } cases[] = {
        {"before the first stage", roomyIsland, [] { return true; }, false},
        // An hour of carving if nothing stopped it. While the sixth screen ("Erstelle Map")
        // shows, the first question comes from laden itself, the later ones from the carve.
        {"inside a long carve", "2000000000\n0\n0\n0\n0\n0\n0\n", [&] { return rec.presents == 6 && ++asked > 2; }, false},
        {"while enemies are placed", roomyIsland, [] { return Figures.size() >= 1000; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGame();
        ScreenWidth = 1024, ScreenHeight = 768;
        writeText("map.txt", c.map);
        rec.quit = false;
        rec.presents = 0;
        rec.quitWhen = c.quitWhen;
        EXPECT_EQ(Tapp::laden(), 0);
        EXPECT_TRUE(rec.quit);
        EXPECT_TRUE(rec.errors.empty());
        EXPECT_EQ(Figures.size() > 0 && Figures.size() < 3001, c.someEnemies) << Figures.size();
        EXPECT_TRUE(Items.empty());
        EXPECT_FALSE(plat::fileExists("mapall.map"));
    }
    rec.quitWhen = nullptr;
}

// --- islands too small to populate -----------------------------------------------------------

TEST_F(AppFixture, IslandTooSmallToPopulateIsRefusedWithTheCount) {
    writeText("map.txt", "");  // all seven parameters 0: one brush, now and then a small room
    plat::seed(5);               // one that leaves a room of a few cells standing
    EXPECT_EQ(Tapp::laden(), 1);
    long cells = 0;
    for (int x = 1; x < MapSize; ++x)
        for (int y = 1; y < MapSize; ++y) cells += TMap::getpos(x, y) == 1;
    EXPECT_GT(cells, 0);
    ASSERT_EQ(rec.errors.size(), 1u);
    const std::string& e = rec.errors[0];
    EXPECT_TRUE(mentions(e, "only " + std::to_string(cells) + " walkable cells")) << e;
    EXPECT_TRUE(mentions(e, std::to_string(smallestIsland))) << e;
    EXPECT_TRUE(mentions(e, "map.txt")) << e;
    EXPECT_TRUE(Figures.empty());
}

// --- the export when the disk fills ----------------------------------------------------------

TEST_F(AppFixture, ExportThatCannotBeCompletedLeavesTheOldFileWhole) {
    allLand();
    writeText("mapall.map", "the export of the run before\r\n");
    {
        FileSizeLimit limit(1 << 20);  // the file needs 17 MB
        EXPECT_EQ(TMap::Savemap("mapall.map", 0, 7), -1);
    }
    EXPECT_TRUE(mentions(TMap::lastError, "mapall.map")) << TMap::lastError;
    std::string kept;
    ASSERT_TRUE(plat::readFile("mapall.map", kept));
    EXPECT_EQ(kept, "the export of the run before\r\n");
    for (const auto& entry : fs::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
    EXPECT_EQ(TMap::Savemap("mapall.map", 0, 7), 0);  // room again: the file is replaced
    EXPECT_EQ(fs::file_size("mapall.map"), size_t(MapSize) * (MapSize + 2));
}

// --- seeds -------------------------------------------------------------------------------------

TEST(Seeds, OnlyWholeNumbersInRangeAreSeeds) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t seed = 0;
    } cases[] = {
        {"0", true, 0},        {"12195", true, 12195}, {"4294967295", true, 4294967295u}, {"007", true, 7},
        {"4294967296", false}, {"-1", false},          {"12a", false},                    {" 12", false},
        {"", false},           {"abc", false},         {"99999999999", false},            {"1e3", false},
    };
    for (const Case& c : cases) {
        uint32_t seed = 777;
        EXPECT_EQ(plat::parseSeed(c.text, seed), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(seed, c.seed) << c.text;
        }
    }
}

TEST_F(AppFixture, SeedThatIsNoNumberStopsTheStart) {
    writeText("config.txt", "1024\n768\n0\n60\n");
    setenv("TERVANA_SEED", "twelve", 1);
    int status = Tapp::init();
    unsetenv("TERVANA_SEED");
    EXPECT_EQ(status, 1);
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_TRUE(mentions(rec.errors[0], "TERVANA_SEED") && mentions(rec.errors[0], "twelve")) << rec.errors[0];
    EXPECT_EQ(rec.width, 0);  // refused before any window opened
}

// --- images no texture can hold ------------------------------------------------------------------

TEST(SdlImages, TooLargeForATextureIsRefusedBeforeDecodingWithTheSize) {
    std::string file = testing::TempDir() + "tervana_wide.png";
    std::vector<uint8_t> row(size_t(20000) * 4, 200);
    std::string error;
    ASSERT_TRUE(plat::savePng(file, 20000, 1, row.data(), error)) << error;
    int w = 0, h = 0;
    std::vector<uint8_t> rgba;
    EXPECT_FALSE(plat::loadPng(file, w, h, rgba, error));
    EXPECT_TRUE(mentions(error, "20000 x 1")) << error;
    EXPECT_TRUE(rgba.empty());

    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    plat::SdlBackend sdl;
    if (!sdl.openGraphics(64, 64, 0, 0, error)) {
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_TRUE(sdl.openGraphics(64, 64, 0, 0, error)) << error;
    }
    EXPECT_EQ(sdl.loadImage(file), nullptr);
    EXPECT_TRUE(mentions(sdl.loadError, "20000 x 1")) << sdl.loadError;
    EXPECT_EQ(sdl.loadImage(testing::TempDir() + "tervana_absent.png"), nullptr);
    EXPECT_EQ(sdl.loadError, "not found");
    std::remove(file.c_str());
}

}  // namespace
