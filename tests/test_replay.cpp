// Replays: a run recorded on the recording backend checks frame for frame; a changed input
// fails at its frame and names what differs; damaged, cut and foreign files give a clear
// message naming the file and a non-zero exit, never a crash; a replay that cannot be
// written is reported once and the game goes on.
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "app_fixture.h"
#include "file_size_limit.h"
#include "platform/replay.h"

namespace {

namespace fs = std::filesystem;

bool mentions(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string bytesOf(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeBytes(const std::string& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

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
    plat::ReplayBackend through{rec};
    int32_t score = 0;

    void SetUp() override {
        AppFixture::SetUp();
        plat::use(&through);
        replayThrough(&through);
    }
    void TearDown() override {
        replayThrough(nullptr);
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
        writeText("map.txt", "200\n8\n20\n2\n4\n8\n6\n");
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
        if (end) replayEnd();
        score = Player->EP;
    }

    // Copies a replay, letting the callers change its header and each frame (from 1) on the way.
    static void rewrite(const std::string& from, const std::string& to,
                        const std::function<void(uint32_t, plat::FrameReads&)>& frame,
                        const std::function<void(plat::ReplayHeader&)>& header = {}) {
        plat::ReplayReader r;
        std::string error;
        ASSERT_TRUE(r.load(from, error)) << error;
        if (header) header(r.header);
        plat::ReplayWriter w;
        ASSERT_TRUE(w.open(to, r.header));
        plat::FrameReads f;
        const plat::Checkpoint* k = nullptr;
        uint32_t n = 0;
        while (r.next(f, k, error)) {
            frame(++n, f);
            w.addFrame(f);
            if (k) w.checkpoint(*k);
        }
        ASSERT_EQ(error, "");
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
        replayThrough(&through);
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
        std::function<void(plat::FrameReads&)> change;
        const char* part;
    } cases[] = {
        {"the pointer moved", 45, 1, [](plat::FrameReads& f) { f.pointer.at(0) += 7; }, "the player"},
        {"W let go", 12, 1, [](plat::FrameReads& f) { f.held.at(1) = 0; }, "the player"},
        {"the button let go", 33, 4, [](plat::FrameReads& f) { f.held.at(f.held.size() - 2) = 0; }, "the shots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rewrite("last.replay", "changed.replay", [&](uint32_t n, plat::FrameReads& f) {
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
    rewrite("last.replay", "foreign.replay", [](uint32_t, plat::FrameReads&) {}, [](plat::ReplayHeader& h) { h.assets ^= 1; });
    rewrite("last.replay", "format.replay", [](uint32_t, plat::FrameReads&) {});
    std::string otherFormat = bytesOf("format.replay");
    otherFormat[8] = 2;
    struct Case {
        const char* name;
        std::string bytes;  // written to case.replay; empty for the files made above
        const char* file;
        const char* says;
    } cases[] = {
        {"a text file", "1024\n768\n0\n60\n", "case.replay", "is not a Tervana replay"},
        {"an empty file", "", "case.replay", "is not a Tervana replay"},
        {"another format", otherFormat, "case.replay", "replay format 2; this Tervana reads format 1"},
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
        replayThrough(&through);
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

// The codec alone: frames with every kind of read, and long runs, come back as they went in.
TEST(ReplayFrames, CodeAndDecodeAlike) {
    std::vector<plat::FrameReads> frames(6);
    frames[1].held = {1, 0, 0, 1, 1, 0, 1, 0, 1};
    frames[1].clock = {1000000, 1000000, 1000001, 1000001, 1000001};
    frames[2] = frames[1];
    frames[2].hits = {0, 3, -1};
    frames[2].pointer = {512, 2000000000, -7};
    frames[2].check = 0xbeef;
    frames[3].clock.assign(100000, 5);
    frames[4].clock = {int32_t(0x7fffffff), int32_t(0x80000000), 0};
    frames[5] = frames[1];
    plat::FrameCoder coder, decoder;
    std::string bytes;
    for (auto& f : frames) coder.encode(f, bytes);
    EXPECT_LT(bytes.size(), 128u) << "runs and repeats cost little";
    auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    auto* end = p + bytes.size();
    for (auto& want : frames) {
        plat::FrameReads got;
        ASSERT_TRUE(decoder.decode(p, end, got));
        EXPECT_EQ(got.held, want.held);
        EXPECT_EQ(got.hits, want.hits);
        EXPECT_EQ(got.pointer, want.pointer);
        EXPECT_EQ(got.clock, want.clock);
        EXPECT_EQ(got.check, want.check);
    }
    EXPECT_EQ(p, end);
}

}  // namespace

// The game always talks to the backend through the one that records it: what the real
// backend reports besides the calls' results must reach the game through it too.
TEST_F(AppFixture, ThroughTheRecordingBackendInitStillTellsAMissingDisplay) {
    plat::ReplayBackend between(rec);
    plat::use(&between);
    writeText("config.txt", "1024\n768\n0\n60\n");
    rec.displayAbsent = true;
    EXPECT_EQ(Tapp::init(), 1);
    ASSERT_EQ(rec.errors.size(), 1u);
    EXPECT_EQ(rec.errors[0].find("config.txt"), std::string::npos) << rec.errors[0];
    rec.displayAbsent = false;
    plat::use(&rec);
}

// The pause's calls pass through to the backend with the window, in any mode.
TEST_F(AppFixture, ThroughTheRecordingBackendThePauseReachesTheWindow) {
    plat::ReplayBackend between(rec);
    plat::use(&between);
    rec.focusLost = 2, rec.hasFocus = false, rec.clicks[1] = 3, rec.pointerY = 77, rec.full = true;
    EXPECT_EQ(plat::focusLosses(), 2);
    EXPECT_FALSE(plat::focused());
    EXPECT_EQ(plat::mouseHits(1), 3);
    EXPECT_EQ(plat::mouseY(), 77);
    EXPECT_TRUE(plat::fullscreen());
    plat::hidePointer(), plat::showPointer();
    EXPECT_FALSE(rec.pointerHidden);
    plat::setVolume(40), plat::setTurnScale(2.5), plat::setFullscreen(false);
    EXPECT_EQ(std::make_tuple(rec.volume, rec.turnScale, rec.full), std::make_tuple(40, 2.5, false));
    rec.padLost = 1;
    EXPECT_EQ(plat::padLosses(), 1);
    plat::padFrame(270, 3), plat::rumble(0.5, 100);
    EXPECT_EQ(rec.padFrames, (std::vector<std::pair<int, int>>{{270, 3}}));
    EXPECT_EQ(rec.rumbles, (std::vector<std::pair<double, int>>{{0.5, 100}}));
    int32_t before = plat::millis();
    plat::holdClock(true);
    rec.clock += 5000;
    EXPECT_EQ(plat::millis(), before) << "the clock was not held";
    plat::holdClock(false);
    plat::use(&rec);
}
