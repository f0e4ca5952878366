// Replays: a run recorded on the recording backend checks frame for frame; a changed input
// fails at its frame and names what differs; damaged, cut and foreign files give a clear
// message naming the file and a non-zero exit, never a crash; a replay that cannot be
// written is reported once and the game goes on.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "app_fixture.h"
#include "file_size_limit.h"
#include "platform/replay.h"
#include "replay/format.h"

namespace {

namespace fs = std::filesystem;

bool mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

struct Outcome {
    int status;
    std::string out, err;
};

Outcome check(const std::string& file) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = checkReplay(file);
    std::string out = testing::internal::GetCapturedStdout();
    return {status, out, testing::internal::GetCapturedStderr()};
}

struct Replays : AppFixture {
    int32_t score = 0;

    void SetUp() override {
        AppFixture::SetUp();
        recordReplays(true);
    }
    void TearDown() override {
        recordReplays(false);
        AppFixture::TearDown();
    }

    // Walks, turns and fires with weapon 1, tries weapon 2 without ammunition, fires with
    // Enter, and ends with Escape at frame `last`.
    void script(int n, int last) {
        rec.held.clear(), rec.buttons.clear();
        if (n <= 40 || (n > 150 && n <= 170)) rec.held.insert('W');
        if (n > 60 && n <= 80) rec.held.insert('D');
        if (n > 20 && n <= 150) rec.buttons.insert(1);
        if (n > 100 && n <= 110) rec.held.insert('2');
        if (n > 110 && n <= 112) rec.held.insert('1');
        if (n > 120 && n <= 135) rec.held.insert(plat::KeyEnter);
        rec.pointerX = ScreenWidth / 2 + (n > 30 && n <= 60 ? 3 : n > 90 && n <= 95 ? -40 : 0);
        if (n == last) rec.hits[plat::KeyEscape] = 1;
    }

    // A small, crowded island from seed 42, loaded, played at 60 frames a second.
    void crowdedIsland() {
        rec.logging = false;
        writeText("map.txt", smallIsland);
        WorldSeed = 42;
        plat::seed(42);
        ScreenWidth = 1024, ScreenHeight = 768, ScreenDepth = 0, ScreenHertz = 60;
        ASSERT_EQ(Tapp::openScreen(), 0);
        ASSERT_EQ(Tapp::laden(), 0);
    }

    // The crowded island, then `count` frames of play, ended by Escape unless `end` is false
    // (as a crash leaves a run).
    void record(int count, bool end = true, const std::function<void()>& beforePlay = {}) {
        crowdedIsland();
        if (HasFatalFailure()) return;
        if (beforePlay) beforePlay();
        startPlay();
        rec.clockStepPerPresent = 16;
        for (int n = 1; n <= count && GameOver == 0; ++n) {
            script(n, end ? count : 0);
            playFrame();
        }
        if (end) recordEnd();
        score = Player->EP;
    }

    // Copies a replay, letting the callers change its header and each frame (from 1) on the way.
    static void rewrite(const std::string& from, const std::string& to,
                        const std::function<void(uint32_t, FrameInput&)>& frame,
                        const std::function<void(plat::ReplayHeader&)>& header = {}) {
        plat::ReplayReader r;
        std::string error;
        ASSERT_TRUE(r.load(from, error)) << error;
        if (header) header(r.header);
        plat::ReplayWriter w;
        ASSERT_TRUE(w.open(to, r.header));
        FrameCoder in, out;
        uint32_t n = 0;
        for (const auto& k : r.chunks) {
            auto* b = reinterpret_cast<const uint8_t*>(k.bytes.data());
            plat::ByteCursor c{b, b + k.bytes.size()};
            for (uint32_t i = 0; i < k.count; ++i) {
                ReplayFrame f;
                ASSERT_TRUE(in.decode(c, f));
                frame(++n, f.input);
                std::string bytes;
                out.encode(f, bytes);
                w.addFrame(bytes);
            }
            w.mark(k.mark);
        }
        w.finish(r.end, n, r.finalScore);
    }
};

TEST_F(Replays, ARecordedRunChecksFrameForFrameWithItsScore) {
    record(200);
    ASSERT_GT(Shots.size() + BloodDecals.size(), 0u) << "the script fires";
    Outcome o = check("last.replay");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(mentions(o.out, "200 frames, score " + std::to_string(score))) << o.out;
}

// A run played with keys of the player's own and the pointer aiming checks frame for frame,
// whatever the folder's settings say when it is checked: the replay holds what the player
// asked for, not which key asked it; each frame says that the pointer aimed.
TEST_F(Replays, ARunWithControlsOfThePlayersOwnAndThePointerAimingChecks) {
    crowdedIsland();
    ASSERT_FALSE(HasFatalFailure());
    bind(PlayerSettings.controls, false, Action::Forward, 0, 'I');
    bind(PlayerSettings.controls, false, Action::Fire, 0, 'F');
    bind(PlayerSettings.controls, false, Action::Weapon2, 0, MouseControl + 4);
    PlayerSettings.aimAtPointer = true;
    startPlay();
    rec.clockStepPerPresent = 16;
    for (int n = 1; n <= 150 && GameOver == 0; ++n) {
        rec.held.clear(), rec.buttons.clear();
        if (n <= 60) rec.held.insert('I');
        if (n > 20 && n <= 120) rec.held.insert('F');
        if (n > 80 && n <= 90) rec.buttons.insert(4);
        rec.pointerX = 512 + int(200 * std::cos(n / 20.0)), rec.pointerY = 384 + int(200 * std::sin(n / 20.0));
        if (n == 150) rec.hits[plat::KeyEscape] = 1;
        playFrame();
    }
    recordEnd();
    EXPECT_NE(Player->Side, 0) << "the pointer turned the figure";
    EXPECT_GT(Shots.size() + BloodDecals.size(), 0u) << "F fired";
    int32_t played = Player->EP;
    PlayerSettings = Settings{};  // the folder's settings when the replay is checked
    Outcome o = check("last.replay");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_TRUE(mentions(o.out, "150 frames, score " + std::to_string(played))) << o.out;
    int aiming = 0;
    rewrite("last.replay", "copy.replay", [&aiming](uint32_t, FrameInput& in) { aiming += in.aimAtPointer; });
    EXPECT_EQ(aiming, 150);
}

// A pause is not part of the run: a game that lost the focus, waited in the pause menu while
// the clock ran on, and was resumed with P checks as if it had never paused; one ended from
// the pause menu checks too. Played through the game's own loop.
TEST_F(Replays, APauseLeavesNoTraceInTheReplay) {
    struct Case {
        const char* name;
        int endKey;  // pressed in the pause instead of P, or 0
    } cases[] = {{"resumed with P, ended by Escape in play", 0}, {"ended by Escape in the pause menu", plat::KeyEscape}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetGame();
        crowdedIsland();
        ASSERT_FALSE(HasFatalFailure());
        recordReplays(true);
        rec.clockStepPerPresent = 16;
        rec.presents = 0;
        // Asked at every frame, of play, of the pause and of the score screen alike.
        rec.quitWhen = [&] {
            int n = rec.presents;
            script(n, 0);
            if (n == 50) rec.focusLost = 1;
            if (n == 120) rec.hits[c.endKey ? c.endKey : 'P'] = 1;
            if (n == 200) rec.hits[plat::KeyEscape] = 1;
            if (GameOver != 0) rec.hits[plat::KeyEnter] = 1;
            return n > 1000;
        };
        EXPECT_EQ(Tapp::run(), 0);
        rec.quitWhen = nullptr;
        EXPECT_FALSE(rec.quit);
        Outcome o = check("last.replay");
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_TRUE(mentions(o.out, "score " + std::to_string(Player->EP))) << o.out;
    }
}

uint32_t reportedFrame(const std::string& err) {
    size_t at = err.find("from frame ");
    return at == std::string::npos ? 0 : uint32_t(std::stoul(err.substr(at + 11)));
}

// The shots' sweep over the figures is built plain and for AVX2; a replay recorded with the
// machine's best checks with each.
TEST_F(Replays, EverySweepPathPlaysAlike) {
    record(200);
    for (ShotSweep s : {ShotSweep::Plain, ShotSweep::Avx2}) {
        if (!useShotSweep(s)) continue;  // a machine without AVX2
        Outcome o = check("last.replay");
        EXPECT_EQ(o.status, 0) << o.err;
    }
    useShotSweep(ShotSweep::Best);
}

// Values the game read, changed and coded again with a sound checksum: the check names the
// frame that read the first change and what differs after it. The button is let go for four
// frames, one of which fires (weapon 1 fires every 50 ms, a frame is 16 ms).
TEST_F(Replays, AChangedInputFailsAtItsFrame) {
    record(200);
    struct Case {
        const char* name;
        uint32_t frame, frames;
        std::function<void(FrameInput&)> change;
        const char* part;
    } cases[] = {
        {"the pointer moved", 45, 1, [](FrameInput& f) { f.turn += 7; }, "the player"},
        {"W let go", 12, 1, [](FrameInput& f) { f.forward = false; }, "the player"},
        {"the button let go", 33, 4, [](FrameInput& f) { f.fire = false; }, "the shots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rewrite("last.replay", "changed.replay", [&](uint32_t n, FrameInput& f) {
            if (n >= c.frame && n < c.frame + c.frames) c.change(f);
        });
        Outcome o = check("changed.replay");
        EXPECT_EQ(o.status, 1);
        uint32_t at = reportedFrame(o.err);
        EXPECT_TRUE(at >= c.frame && at < c.frame + c.frames) << o.err;
        EXPECT_TRUE(mentions(o.err, c.part)) << o.err;
        EXPECT_TRUE(mentions(o.err, "changed.replay")) << o.err;
    }
}

// What a kill or a crash leaves: the chunks of the whole seconds written so far, readable.
TEST_F(Replays, ARunCutShortLeavesItsWholeSeconds) {
    record(150, false);
    plat::ReplayReader r;  // read before anything flushes every open stream, as capturing output does
    std::string error;
    ASSERT_TRUE(r.load("last.replay", error)) << error;
    EXPECT_EQ(r.frames, 120u);
    EXPECT_TRUE(mentions(r.cut, "cut off after frame 120 (it has no end mark)")) << "nothing of the next second is held back: " << r.cut;
    Outcome o = check("last.replay");
    EXPECT_EQ(o.status, 2);
    EXPECT_TRUE(mentions(o.err, "ends early")) << o.err;
    EXPECT_TRUE(mentions(o.err, "120 whole frames match")) << o.err;
}

TEST_F(Replays, DamagedAndForeignFilesAreRefusedByName) {
    record(130);
    const std::string good = bytesOf("last.replay");
    auto flip = [&](size_t at) {
        std::string b = good;
        b.at(at) ^= 0x10;
        return b;
    };
    rewrite("last.replay", "foreign.replay", [](uint32_t, FrameInput&) {}, [](plat::ReplayHeader& h) { h.assets ^= 1; });
    rewrite("last.replay", "format.replay", [](uint32_t, FrameInput&) {});
    std::string otherFormat = bytesOf("format.replay");
    otherFormat[8] = 1;
    struct Case {
        const char* name;
        std::string bytes;  // written to case.replay; empty for the files made above
        const char* file;
        const char* says;
    } cases[] = {
        {"a text file", "1024\n768\n0\n60\n", "case.replay", "is not a Tervana replay"},
        {"an empty file", "", "case.replay", "is not a Tervana replay"},
        {"another format", otherFormat, "case.replay", "replay format 1, and this Tervana reads replay format 2"},
        {"cut inside the header", good.substr(0, 20), "case.replay", "cut off inside its header"},
        {"a flipped byte in the header", flip(14), "case.replay", "header is damaged"},
        {"a flipped byte in a frame", flip(120), "case.replay", "is damaged at byte"},
        {"a flipped byte in the end mark", flip(good.size() - 6), "case.replay", "is damaged at byte"},
        {"cut in the middle", good.substr(0, good.size() / 2), "case.replay", "ends early"},
        {"cut in the end mark", good.substr(0, good.size() - 3), "case.replay", "ends early"},
        {"more after the end", good + "x", "case.replay", "goes on after its end mark"},
        {"foreign pictures", "", "foreign.replay", "other pictures and sounds"},
        {"a folder", "", "folder.replay", "it is a folder"},
        {"a missing file", "", "missing.replay", "No such file"},
        {"a device", "", "/dev/zero", "no regular file"},
    };
    fs::create_directory("folder.replay");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.file) == "case.replay") writeBytes(c.file, c.bytes);
        Outcome o = check(c.file);
        EXPECT_EQ(o.status, 2);
        EXPECT_TRUE(mentions(o.err, c.says)) << o.err;
        EXPECT_TRUE(mentions(o.err, c.file)) << o.err;
    }
}

// At the start (a folder in its place) or in the middle (the disk fills after a second; the
// bound leaves room for a few messages in the captured stderr, which it also limits).
TEST_F(Replays, AReplayThatCannotBeWrittenIsToldOnceAndTheGameGoesOn) {
    for (bool filling : {false, true}) {
        SCOPED_TRACE(filling ? "the disk fills" : "a folder in the way");
        resetGame();
        recordReplays(true);
        fs::remove_all("last.replay");
        if (!filling) fs::create_directory("last.replay");
        std::unique_ptr<FileSizeLimit> full;
        testing::internal::CaptureStderr();
        record(150, true, [&] { if (filling) full = std::make_unique<FileSizeLimit>(1000); });
        full.reset();
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(GameOver, 2) << "all frames played";
        EXPECT_TRUE(mentions(err, "cannot write the replay \"last.replay\"")) << err;
        EXPECT_EQ(err.find("last.replay"), err.rfind("last.replay")) << "told once: " << err;
    }
}

// A replay's header is the replay's: what is wrong in it is said naming the replay first,
// never blamed on the run folder's config.txt or map.txt.
TEST_F(Replays, WhatIsWrongInAHeaderIsSaidOfTheReplay) {
    record(130);
    struct Case {
        const char* file;
        std::function<void(plat::ReplayHeader&)> change;
        const char* says;
    } cases[] = {
        {"zero.replay", [](plat::ReplayHeader& h) { h.config[0] = 0; }, "0 x 768"},
        {"tiny.replay", [](plat::ReplayHeader& h) { h.map = {0, 1, 1, 0, 0, 2, 1000000}; }, "walkable cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        rewrite("last.replay", c.file, [](uint32_t, FrameInput&) {}, c.change);
        Outcome o = check(c.file);
        EXPECT_EQ(o.status, 2);
        std::string first = o.err.substr(0, o.err.find('\n'));
        EXPECT_TRUE(mentions(first, c.says)) << o.err;
        size_t named = first.find(c.file);
        EXPECT_TRUE(named != std::string::npos && named < first.find(c.says)) << "the replay first: " << o.err;
        EXPECT_FALSE(mentions(o.err, "config.txt asks") || mentions(o.err, "Change map.txt")) << o.err;
    }
}

// The recording program's version is the file's text: a crafted one can neither drive the
// terminal nor add a line of its own.
TEST_F(Replays, TheReplaysOwnTextIsShownVisible) {
    record(130);
    const std::string crafted = "9.9\x1b]0;pwned\x07\x1b[2J\nok.replay: 1 frames, score 0: every checkpoint matches\r\xc2\x9b" "1m";
    struct Case {
        const char* name;
        std::function<void(uint32_t, FrameInput&)> frame;
        bool otherAssets;
    } cases[] = {
        {"it differs", [](uint32_t n, FrameInput& f) { if (n == 45) f.turn += 7; }, false},
        {"other pictures", [](uint32_t, FrameInput&) {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rewrite("last.replay", "crafted.replay", c.frame, [&](plat::ReplayHeader& h) {
            h.program = crafted;
            if (c.otherAssets) h.assets ^= 1;
        });
        Outcome o = check("crafted.replay");
        EXPECT_NE(o.status, 0);
        EXPECT_TRUE(mentions(o.err, "9.9\\x1b]0;pwned\\x07")) << o.err;
        EXPECT_EQ(o.err.find_first_of("\x1b\x07\r\x9b"), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << "one line: " << o.err;
        // Standard output has only the line naming both versions, the file's made visible.
        std::string named = " checks crafted.replay, recorded by Tervana " + plat::visible(crafted) + "\n";
        EXPECT_EQ(o.out.rfind("Tervana ", 0), 0u) << o.out;
        EXPECT_TRUE(o.out.size() > named.size() && o.out.ends_with(named)) << o.out;
        EXPECT_EQ(o.out.find('\n'), o.out.size() - 1) << "one line: " << o.out;
    }
}

// What lies in the folder: every entry with its size and the time it was last written.
std::map<std::string, std::string> folderNow() {
    std::map<std::string, std::string> seen;
    for (const auto& e : fs::directory_iterator("."))
        seen[e.path().filename().string()] =
            std::to_string(e.is_regular_file() ? e.file_size() : 0) + "@" +
            std::to_string(e.last_write_time().time_since_epoch().count());
    return seen;
}

// Watching ends on the viewer's Escape in the middle of play, or on the score screen after
// the whole replay; checking plays it through. None of them writes anything into the folder:
// no export file, no replay, no file on its way into place.
TEST_F(Replays, WatchingEndsOnEscapeAndNeitherWatchingNorCheckingWritesAnything) {
    record(200);
    const auto before = folderNow();
    struct Case {
        const char* name;
        int escapeAt;  // frame of play the viewer presses Escape in; 0: on the score screen
    } cases[] = {{"Escape in play", 30}, {"watched to the score screen", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int played = 0;
        rec.hits.clear();
        rec.quitWhen = [&] {  // asked once a frame
            if (GameOver != 0) rec.hits[plat::KeyEscape] = 1;
            else if (Player && ++played == c.escapeAt) rec.hits[plat::KeyEscape] = 1;
            return played > 1000;
        };
        testing::internal::CaptureStderr();
        int status = watchReplay("last.replay");
        std::string err = testing::internal::GetCapturedStderr();
        rec.quitWhen = nullptr;
        EXPECT_EQ(status, 0) << err;
        if (c.escapeAt) EXPECT_LT(played, c.escapeAt + 5) << "watching went on after Escape";
        else EXPECT_GE(played, 200);
        EXPECT_EQ(folderNow(), before) << "watching wrote into the folder";
    }
    Outcome o = check("last.replay");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(folderNow(), before) << "checking wrote into the folder";
}

// --- the replay file's name ---------------------------------------------------------------------

plat::ReplayHeader headerOf(uint32_t seed) {
    plat::ReplayHeader h;
    h.program = "test";
    h.seed = seed;
    h.config = {1024, 768, 0, 60};
    return h;
}

// `seconds` whole seconds of frames, each with its checkpoint; `frame` counts them.
void addSeconds(plat::ReplayWriter& w, uint32_t& frame, int seconds) {
    for (int s = 0; s < seconds; ++s) {
        FrameCoder coder;
        for (int i = 0; i < 60; ++i) {
            ReplayFrame f;
            f.input.clock = int32_t(++frame * 16);
            std::string bytes;
            coder.encode(f, bytes);
            w.addFrame(bytes);
        }
        StateMark m;
        m.frame = frame;
        w.mark(toFile(m));
    }
}

struct Loaded {
    bool ok;
    uint32_t seed, frames;
    plat::ReplayEnd end;
    std::string error;
};
Loaded loaded(const std::string& file) {
    plat::ReplayReader r;
    std::string error;
    bool ok = r.load(file, error);
    return {ok, r.header.seed, r.frames, r.end, error};
}

std::vector<std::string> ownNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator("."))
        if (mentions(e.path().filename().string(), ".recording")) names.push_back(e.path().filename().string());
    return names;
}

// Two runs in one folder each write a replay of their own; the one that ends last is left
// under the replay's name, whole, whichever started first.
TEST_F(AppFixture, TwoRunsInOneFolderLeaveTheReplayOfTheOneThatEndedLast) {
    for (bool firstEndsFirst : {true, false}) {
        SCOPED_TRACE(firstEndsFirst ? "the first ends first" : "the second ends first");
        plat::ReplayWriter first, second;
        uint32_t a = 0, b = 0;
        ASSERT_TRUE(first.open("last.replay", headerOf(1))) << first.error;
        addSeconds(first, a, 1);
        ASSERT_TRUE(second.open("last.replay", headerOf(2))) << second.error;
        addSeconds(second, b, 2);
        addSeconds(first, a, 2);
        plat::ReplayWriter& early = firstEndsFirst ? first : second;
        plat::ReplayWriter& late = firstEndsFirst ? second : first;
        uint32_t& earlyFrames = firstEndsFirst ? a : b;
        uint32_t& lateFrames = firstEndsFirst ? b : a;
        early.finish(plat::EndGameOver, earlyFrames, 0);
        addSeconds(late, lateFrames, 1);
        Loaded during = loaded("last.replay");
        EXPECT_TRUE(during.ok) << "while one still plays: " << during.error;
        late.finish(plat::EndClosed, lateFrames, 0);
        Loaded left = loaded("last.replay");
        ASSERT_TRUE(left.ok) << left.error;
        EXPECT_EQ(left.seed, firstEndsFirst ? 2u : 1u);
        EXPECT_EQ(left.end, plat::EndClosed);
        EXPECT_EQ(left.frames, lateFrames);
        EXPECT_TRUE(first.error.empty() && second.error.empty()) << first.error << second.error;
        EXPECT_EQ(ownNames(), std::vector<std::string>{});
    }
}

// The replay's name is opened as every file the game writes: never waiting on a pipe, never
// writing into a folder, through the player's own link to its file, into a device as it is.
TEST_F(AppFixture, TheReplaysNameIsCheckedAsEveryFileTheGameWrites) {
    fs::create_directory("kept");
    struct Case {
        const char* name;
        std::function<void()> place;
        bool written;
        const char* says;
    } cases[] = {
        {"a named pipe", [] { ASSERT_EQ(mkfifo("last.replay", 0600), 0); }, false, "named pipe"},
        {"a folder", [] { fs::create_directory("last.replay"); }, false, "cannot write the replay \"last.replay\""},
        {"the player's own link", [] { writeText("kept/mine.replay", "an older replay"), fs::create_symlink("kept/mine.replay", "last.replay"); }, true, ""},
        {"a link to /dev/null", [] { fs::create_symlink("/dev/null", "last.replay"); }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all("last.replay");
        c.place();
        // A reader on the pipe: a writer that opened it blindly would write into it, not hang.
        int reader = ::open("last.replay", O_RDONLY | O_NONBLOCK);
        plat::ReplayWriter w;
        uint32_t frames = 0;
        bool opened = w.open("last.replay", headerOf(3));
        addSeconds(w, frames, 1);
        w.finish(plat::EndGameOver, frames, 0);
        if (reader >= 0) ::close(reader);
        EXPECT_EQ(opened && !w.failed(), c.written) << w.error;
        EXPECT_TRUE(mentions(w.error, c.says)) << w.error;
        EXPECT_EQ(ownNames(), std::vector<std::string>{});
    }
    EXPECT_TRUE(fs::is_symlink("last.replay"));
    Loaded mine = loaded("kept/mine.replay");
    EXPECT_TRUE(mine.ok && mine.seed == 3) << "the own link's file has the replay: " << mine.error;
}

// As for the exports: another user's link in a folder everyone may write to is not followed.
TEST(ReplayFile, AnotherUsersLinkInASharedFolderIsNotFollowed) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can plant a link that belongs to another user";
    std::string root = testing::TempDir() + "tervana_replay_planted_" + std::to_string(getpid());
    fs::remove_all(root);
    fs::create_directories(root + "/shared");
    ASSERT_EQ(chmod((root + "/shared").c_str(), 01777), 0);
    std::string victim = root + "/notes.txt", link = root + "/shared/last.replay";
    AppFixture::writeText(victim, "the victim's notes");
    fs::create_symlink(victim, link);
    ASSERT_EQ(lchown(link.c_str(), 65534, 65534), 0);
    plat::ReplayWriter w;
    uint32_t frames = 0;
    EXPECT_FALSE(w.open(link, headerOf(4)));
    addSeconds(w, frames, 1);
    w.finish(plat::EndGameOver, frames, 0);
    EXPECT_TRUE(mentions(w.error, "another user")) << w.error;
    EXPECT_EQ(AppFixture::bytesOf(victim), "the victim's notes");
    EXPECT_TRUE(fs::is_symlink(link));
    fs::remove_all(root);
}

// A run killed while it recorded leaves its whole seconds under the replay's name, as ever.
// When another run took that name before the kill, the killed run's own name is the only one
// its replay has: neither the next start nor the clean-up of killed runs' files removes it.
// Where the replay's name holds the killed run's replay, its own name goes at the next start.
TEST_F(AppFixture, AKilledRunsReplayStaysWhereThePlayerFindsIt) {
    // Records `seconds`, then waits for a byte on `go` (if any) and ends without a word.
    auto killedRun = [](uint32_t seed, int seconds, int go) {
        pid_t pid = fork();
        if (pid != 0) return pid;
        plat::ReplayWriter w;
        uint32_t frames = 0;
        w.open("last.replay", headerOf(seed));
        addSeconds(w, frames, seconds);
        char c;
        if (go >= 0 && ::read(go, &c, 1) < 0) _exit(1);
        _exit(0);
    };
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    pid_t killed = killedRun(5, 2, pipeEnds[0]);
    ASSERT_GT(killed, 0);
    while (!fs::exists("last.replay") || loaded("last.replay").frames < 120) usleep(1000);
    plat::ReplayWriter later;  // started while the other still ran, ended after its kill
    uint32_t frames = 0;
    ASSERT_TRUE(later.open("last.replay", headerOf(6))) << later.error;
    addSeconds(later, frames, 1);
    ASSERT_EQ(write(pipeEnds[1], "x", 1), 1);
    waitpid(killed, nullptr, 0);
    close(pipeEnds[0]), close(pipeEnds[1]);
    later.finish(plat::EndGameOver, frames, 0);
    ASSERT_EQ(ownNames().size(), 1u);
    const std::string own = ownNames()[0];
    EXPECT_TRUE(mentions(own, std::to_string(killed))) << own;

    plat::removeStaleTemporaries(".");
    plat::ReplayWriter next;
    ASSERT_TRUE(next.open("last.replay", headerOf(7))) << next.error;
    next.close();
    Loaded kept = loaded(own);
    EXPECT_TRUE(kept.ok && kept.seed == 5 && kept.frames == 120) << "the killed run's replay: " << kept.error;

    fs::remove(own);
    pid_t alone = killedRun(8, 1, -1);
    ASSERT_GT(alone, 0);
    waitpid(alone, nullptr, 0);
    Loaded left = loaded("last.replay");
    EXPECT_TRUE(left.ok && left.seed == 8 && left.frames == 60 && left.end == plat::EndNone) << left.error;
    EXPECT_EQ(ownNames().size(), 1u);
    ASSERT_TRUE(next.open("last.replay", headerOf(9))) << next.error;
    next.close();
    EXPECT_EQ(ownNames(), std::vector<std::string>{}) << "the killed run's own name piles up";
}

// The codec alone: records with every field, the extremes of each, and repeats come back as
// they went in; a frame like the one before costs a few bytes.
TEST(ReplayFrames, CodeAndDecodeAlike) {
    std::vector<ReplayFrame> frames(7);
    frames[1].input.forward = frames[1].input.fire = frames[1].input.away = true;
    frames[1].input.clock = 1000016;
    frames[2] = frames[1];
    frames[2].input.weapon = 4, frames[2].input.turn = -179;
    frames[2].input.presses[size_t(Press::Down)] = 2, frames[2].input.presses[size_t(Press::Click)] = 255;
    frames[2].input.pointerX = 2000000000, frames[2].input.pointerY = -7;
    frames[2].check = 0xbeef;
    frames[3].input.backward = frames[3].input.left = frames[3].input.right = frames[3].input.altFire = true;
    frames[3].input.pause = true, frames[3].input.weapon = 0, frames[3].input.turn = 2000000000;
    frames[4].input.clock = int32_t(0x80000000);
    frames[5].input.clock = int32_t(0x7fffffff);
    frames[6] = frames[5];
    FrameCoder coder, decoder;
    std::string bytes;
    for (auto& f : frames) coder.encode(f, bytes);
    auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    plat::ByteCursor c{p, p + bytes.size()};
    for (auto& want : frames) {
        ReplayFrame got;
        ASSERT_TRUE(decoder.decode(c, got));
        EXPECT_EQ(got.input, want.input);
        EXPECT_EQ(got.check, want.check);
    }
    EXPECT_EQ(c.left(), 0u);
    std::string same;
    coder.encode(frames[6], same);
    EXPECT_LE(same.size(), 5u) << "a frame like the one before";
}

}  // namespace
