// Hostile files and ill-timed quit requests: settings files that never end or are no files,
// a close request in the middle of loading, islands too small to populate, a disk that fills
// while the export is written, seeds that are no numbers. The game ends with a clear message
// or cleanly, and never hangs (every case here is bounded; ctest's timeout catches a hang).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <thread>

#include "app_fixture.h"
#include "file_size_limit.h"
#include "platform/install.h"
#include "platform/sdl/sdl_backend.h"
#include "world/world.h"

namespace {

namespace fs = std::filesystem;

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

TEST_F(AppFixture, DanglingSettingsLinkIsNamedAsALink) {
    fs::remove_all("config.txt");
    fs::create_symlink("/nowhere/config.txt", "config.txt");
    EXPECT_EQ(Tapp::init(), 1);
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_TRUE(mentions(rec.errors[0], "a link to \"/nowhere/config.txt\", which does not exist")) << rec.errors[0];
}

// Interrupts a call that waits (the opening of a named pipe) after `seconds`: a fault then
// fails its test with EINTR instead of holding up the suite.
struct WakeAfter {
    struct sigaction saved {};
    explicit WakeAfter(unsigned seconds) {
        struct sigaction wake {};
        wake.sa_handler = [](int) {};
        sigaction(SIGALRM, &wake, &saved);  // without SA_RESTART, so the waiting call returns
        alarm(seconds);
    }
    ~WakeAfter() {
        alarm(0);
        sigaction(SIGALRM, &saved, nullptr);
    }
};

// A named pipe opened for reading or writing waits for the other end, for ever; each file of
// the game's own refuses one at once and says what it is.
TEST_F(AppFixture, NamedPipeWhereAFileBelongsIsRefusedAtOnce) {
    writeText("config.txt", "1024\n768\n0\n60\n");
    struct Case {
        const char* name;
        std::function<std::string()> attempt;  // the message the game would show
    } cases[] = {
        {"config.txt", [&] { return Tapp::init() == 1 && !rec.errors.empty() ? rec.errors[0] : "started"; }},
        {"map.txt", [] { return TMap::Loadtype(0) != 0 ? TMap::lastError : "read"; }},
        {"mapcol.map", [] { return TMap::Savemap("mapcol.map", 7, 7) != 0 ? TMap::lastError : "written"; }},
        {"s2.ogg", [] { return "s2.ogg: " + plat::whyUnreadable("s2.ogg"); }},  // what both loaders ask first
        {"island.png", [] {  // the map tool's overview
             std::string error;
             std::vector<uint8_t> pixel(4, 255);
             return plat::savePng("island.png", 1, 1, pixel.data(), error) ? "written" : error;
         }},
        {"frame.log", [] {
             std::string why;
             std::FILE* f = plat::openOwnFile("frame.log", true, why);
             if (f) std::fclose(f);
             return "frame.log: " + why;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.errors.clear();
        fs::remove(c.name);
        ASSERT_EQ(mkfifo(c.name, 0644), 0);
        std::string message;
        {
            WakeAfter wake(2);
            message = c.attempt();
        }
        EXPECT_TRUE(mentions(message, c.name) && mentions(message, "named pipe (FIFO)")) << message;
        EXPECT_TRUE(fs::is_fifo(c.name));  // refused, not replaced
        fs::remove(c.name);
        writeText("config.txt", "1024\n768\n0\n60\n");
    }
}

// A device is no file the game could replace, but one that opens at once is written into
// as it is: /dev/null swallows an export. The test makes sure the device is still one.
TEST_F(AppFixture, ExportIntoADeviceWritesIntoItAndLeavesItADevice) {
    EXPECT_EQ(TMap::Savemap("/dev/null", 7, 7), 0) << TMap::lastError;
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    ASSERT_TRUE(S_ISCHR(st.st_mode)) << "/dev/null IS NO LONGER A DEVICE: the export replaced it; restore it at once "
                                        "(mknod -m 666 /dev/null c 1 3)";
}

TEST(StandardStreams, ClosedOnesAreOpenedOntoDevNullBeforeAnythingElseTakesTheirNumbers) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int fd = 0; fd <= 2; ++fd) close(fd);
        plat::keepStandardStreams();
        int next = open("/dev/zero", O_RDONLY);  // the next file, or a display's connection
        struct stat null {};
        bool ok = next > 2 && stat("/dev/null", &null) == 0;
        for (int fd = 0; fd <= 2; ++fd) {
            struct stat st {};
            ok = ok && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == null.st_rdev;
        }
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(AppFixture, FolderPathsLongerThanAPageAreShownWhole) {
    const std::string segment(200, 'f');
    std::string expected = scratch;
    for (int n = 0; n < 25; ++n) {  // 5000 characters below the scratch folder, made step by step
        ASSERT_TRUE(plat::makeDirectory(segment) && plat::changeDirectory(segment));
        expected += "/" + segment;
    }
    std::string where = plat::whereIs("map.txt");
    for (int n = 0; n < 25; ++n) plat::changeDirectory(".."), rmdir(segment.c_str());
    EXPECT_EQ(where, "in the folder \"" + expected + "\"");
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

// The threads of this process now.
int threadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& task : fs::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Loading on a thread of its own, waited for a bounded time: a quit request that is not
// heeded fails here and ends the tests instead of hanging them.
int ladenWithin(std::chrono::seconds limit) {
    std::promise<int> result;
    std::future<int> status = result.get_future();
    std::thread loading([&result] { result.set_value(Tapp::laden()); });
    if (status.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << "laden has not ended " << limit.count() << " s after the quit request";
        std::fflush(stdout);
        std::_Exit(1);
    }
    loading.join();
    return status.get();
}

// A quit request ends loading soon from any stage, also while the world's thread carves for an
// hour: that thread is stopped and waited for, and loading leaves no thread behind.
TEST_F(AppFixture, QuitRequestEndsLoadingAtOnceFromAnyStage) {
    int asked = 0;
    struct Case {
        const char* name;
        const char* map;
        std::function<bool()> quitWhen;
    } cases[] = {
        {"before the first stage", smallIsland, [] { return true; }},
        // An hour of carving if nothing stopped it. While the sixth screen ("Erstelle Map")
        // shows, the first question comes right after it, the later ones while it waits.
        {"inside a long carve", "2000000000\n0\n0\n0\n0\n0\n0\n", [&] { return rec.presents == 6 && ++asked > 2; }},
        {"while enemies are placed", smallIsland, [&] { return rec.presents == 14; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGame();
        ScreenWidth = 1024, ScreenHeight = 768;
        writeText("map.txt", c.map);
        rec.quit = false;
        rec.presents = 0;
        rec.quitWhen = c.quitWhen;
        int threads = threadCount();
        EXPECT_EQ(ladenWithin(std::chrono::seconds(20)), 0);
        EXPECT_EQ(threadCount(), threads) << "a thread outlived loading";
        EXPECT_TRUE(rec.quit);
        EXPECT_TRUE(rec.errors.empty());
        EXPECT_FALSE(plat::fileExists("mapall.map"));
    }
    rec.quitWhen = nullptr;
}

// --- signals ---------------------------------------------------------------------------------

// Ctrl+C in the terminal and SIGTERM are quit requests that the game's backend reports like the
// close button. Each in a process of its own: the request, once made, stays.
TEST(QuitSignals, TermAndIntAreQuitRequests) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        EXPECT_EXIT(
            {
                plat::catchQuitSignals();
                plat::SdlBackend sdl;
                bool before = sdl.quitRequested();
                raise(sig);
                std::_Exit(!before && plat::quitSignalled() && sdl.quitRequested() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// --- islands too small to populate -----------------------------------------------------------

// A hand-made island of `cells` walkable cells where the placements draw (x and y in 1..2047),
// plus walkable cells on row and column 0, which they never draw and which must not count.
void handMadeIsland(int cells) {
    std::memset(worldgrid, 0, sizeof worldgrid);
    for (int n = 0; n < cells; ++n) cellAt(100 + n % 64, 100 + n / 64) = 1;
    for (int n = 0; n < 500; ++n) cellAt(0, n) = cellAt(n, 0) = 1;
}

// The boundary on grids made by hand.
TEST(IslandSize, TheBoundaryCountsOnlyTheCellsThePlacementsDraw) {
    for (int cells : {int(smallestIsland) - 1, int(smallestIsland)}) {
        SCOPED_TRACE(cells);
        handMadeIsland(cells);
        EXPECT_EQ(landCells(), cells);
        std::string refused = islandTooSmall(landCells());
        EXPECT_EQ(refused.empty(), cells >= smallestIsland);
        if (!refused.empty()) {
            EXPECT_TRUE(mentions(refused, "only " + std::to_string(cells) + " walkable cells")) << refused;
        }
    }
    std::memset(worldgrid, 0, sizeof worldgrid);
}

// A quit request that comes while the stage that refuses the island works wins over its
// failure: the program ends quietly, with no message and no further loading screen. The
// first question comes right after the stage's screen, the second one while it waits for the
// world's thread, or right after that when the world was made already.
TEST_F(AppFixture, AQuitRequestDuringTheFailingStageWinsOverItsFailure) {
    const int checkScreen = 11;  // "Suche Waelder"
    for (bool worldFirst : {false, true}) {
        SCOPED_TRACE(worldFirst ? "the world's thread has ended before the stage" : "as it comes");
        resetGame();
        ScreenWidth = 1024, ScreenHeight = 768;
        writeText("map.txt", "");  // with seed 5, a room of a few cells (below)
        plat::seed(5);
        rec.presents = 0;
        rec.quit = false;
        int asked = 0, threads = threadCount();
        rec.quitWhen = [&] { return rec.presents == checkScreen && ++asked == 2; };
        rec.onPresent = [&](int n) {
            for (int ms = 0; worldFirst && n == 2 && threadCount() > threads && ms < 60000; ++ms)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        };
        EXPECT_EQ(Tapp::laden(), 0);
        EXPECT_EQ(rec.presents, checkScreen);
        EXPECT_TRUE(rec.errors.empty()) << rec.errors[0];
    }
    rec.quitWhen = nullptr;
    rec.onPresent = nullptr;
}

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

// --- links planted in shared folders ------------------------------------------------------------

// Another user's link in a folder everyone may write to (such as /tmp) may point at any file
// of ours: the export refuses it, as the kernel's protected links do, whatever the system is
// set to. The writer's own links, and links in folders that not everyone may write to, are
// written through: the link stays and the file it points at gets the new content.
TEST(PlantedLinks, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can plant a link that belongs to another user";
    const uid_t nobody = 65534;
    std::string root = testing::TempDir() + "tervana_planted_" + std::to_string(getpid());
    fs::remove_all(root);
    for (const char* folder : {"/shared", "/private"}) fs::create_directories(root + folder);
    ASSERT_EQ(chmod((root + "/shared").c_str(), 01777), 0);
    struct Case {
        const char* folder;
        uid_t owner;
        bool followed;
    } cases[] = {{"shared", nobody, false}, {"shared", 0, true}, {"private", nobody, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.folder) + " " + std::to_string(c.owner));
        std::string victim = root + "/notes.txt", link = root + "/" + c.folder + "/mapall.map";
        AppFixture::writeText(victim, "the victim's notes");
        fs::remove(link);
        fs::create_symlink(victim, link);
        ASSERT_EQ(lchown(link.c_str(), c.owner, c.owner), 0);
        plat::FileWriter w;
        bool written = w.replace(link) && w.writeLine("new") && w.close();
        EXPECT_EQ(written, c.followed) << w.error;
        EXPECT_TRUE(fs::is_symlink(link));
        std::string text;
        ASSERT_TRUE(plat::readFile(victim, text));
        EXPECT_EQ(text, c.followed ? "new\r\n" : "the victim's notes");
        if (!c.followed) {
            EXPECT_TRUE(mentions(w.error, link) && mentions(w.error, "another user")) << w.error;
        }
    }
    fs::remove_all(root);
}

// --- what killed runs leave behind ------------------------------------------------------------

// A run killed while it wrote an export leaves its temporary file; the next run's export
// removes it, so kills never pile up hidden files.
TEST_F(AppFixture, ExportRemovesWhatKilledRunsLeftBehind) {
    writeText("map.txt", smallIsland);
    pid_t gone = fork();
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    waitpid(gone, nullptr, 0);
    std::string debris = ".mapall.map." + std::to_string(gone) + "-0.part";
    writeText(debris, "cut short by a kill");
    ASSERT_EQ(Tapp::laden(), 0);
    EXPECT_FALSE(plat::pathExists(debris));
    EXPECT_TRUE(plat::fileExists("mapall.map"));
}

// --- seeds -------------------------------------------------------------------------------------

TEST(Seeds, OnlyWholeNumbersInRangeAreSeeds) {
    struct Case {
        const char* text;
        bool ok;
        uint32_t seed = 0;
    } cases[] = {
        {"0", true, 0},        {"12195", true, 12195}, {"4294967295", true, 4294967295u}, {"007", true, 7},
        {"00000000001", true, 1}, {"000004294967295", true, 4294967295u}, {"0000", true, 0},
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
