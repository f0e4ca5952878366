// The table of best runs: its order (a tie keeps the earlier run above), the file written
// whole and refused when cut or changed, a real run entered with a copy of its replay that
// checks to its score, and every kind of bad table file: the game plays on, the score screen
// shows what it can, nothing of the player's is lost, and each fault is said once.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/best.h"
#include "app/texts.h"
#include "app_fixture.h"
#include "platform/replay.h"

namespace {

namespace fs = std::filesystem;

BestRun run(int32_t score, const char* replay = "") { return BestRun{score, "2026-12-18 05:03", 7, 65, replay}; }

std::vector<int32_t> scores(const std::vector<BestRun>& runs) {
    std::vector<int32_t> out;
    for (const BestRun& r : runs) out.push_back(r.score);
    return out;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

int characters(const std::string& s) {
    return int(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace

// Higher scores first; a tie goes below the runs of its score (the earlier run keeps its
// place); a tenth run enters a table of nine, an eleventh that beats the last pushes it out,
// and one that only ties the last stays out.
TEST(BestRuns, OrderTiesAndTheTenthAndEleventhRun) {
    struct Case {
        const char* name;
        std::vector<int32_t> before;
        int32_t score;
        std::optional<size_t> place;
        std::vector<int32_t> after;
        std::optional<int32_t> pushedOut;
    } cases[] = {
        {"into an empty table", {}, 5, 0, {5}, {}},
        {"between two", {9, 3}, 5, 1, {9, 5, 3}, {}},
        {"a tie goes below", {9, 5, 3}, 5, 2, {9, 5, 5, 3}, {}},
        {"a score of 0 at the end", {9}, 0, 1, {9, 0}, {}},
        {"the tenth run", {90, 80, 70, 60, 50, 40, 30, 20, 10}, 1, 9, {90, 80, 70, 60, 50, 40, 30, 20, 10, 1}, {}},
        {"an eleventh that beats the last", {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 6, 9,
         {90, 80, 70, 60, 50, 40, 30, 20, 10, 6}, 5},
        {"an eleventh at the top", {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 99, 0,
         {99, 90, 80, 70, 60, 50, 40, 30, 20, 10}, 5},
        {"an eleventh that ties the last stays out", {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, 5, {},
         {90, 80, 70, 60, 50, 40, 30, 20, 10, 5}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<BestRun> runs;
        for (int32_t s : c.before) runs.push_back(run(s, "old"));
        std::optional<BestRun> out;
        EXPECT_EQ(enterBestRun(runs, run(c.score, "new"), out), c.place);
        EXPECT_EQ(scores(runs), c.after);
        EXPECT_EQ(out ? std::optional<int32_t>(out->score) : std::nullopt, c.pushedOut);
        if (c.place) {
            EXPECT_EQ(runs[*c.place].replay, "new");  // a tie's new run is the lower one
        }
    }
}

// What the game writes it reads back; a file cut at any byte, or with any byte changed, is
// refused, as are a foreign file, more than ten runs and runs out of order.
TEST(BestRuns, TheFileIsReadOnlyWhole) {
    std::vector<BestRun> runs = {run(1234, "best-20261218-050312-7.replay"), run(99), run(0)};
    runs[1].seconds = -1;
    std::string bytes = bestRunsFileText(runs), why;
    std::vector<BestRun> back;
    ASSERT_TRUE(readBestRunsText(bytes, back, why)) << why;
    EXPECT_EQ(back, runs);
    for (size_t n = 0; n < bytes.size(); ++n)
        EXPECT_FALSE(readBestRunsText(bytes.substr(0, n), back, why)) << "cut at " << n;
    for (size_t i = 0; i < bytes.size(); ++i)
        for (uint8_t flip : {0x01, 0x02, 0x10, 0x20, 0x80, 0xff}) {
            std::string changed = bytes;
            changed[i] = char(uint8_t(changed[i]) ^ flip);
            EXPECT_FALSE(readBestRunsText(changed, back, why)) << "byte " << i << " ^ " << int(flip);
            EXPECT_TRUE(back.empty());
        }
    std::vector<BestRun> eleven(11, run(5)), unordered = {run(1), run(2)};
    for (const std::string& other : {bestRunsFileText(eleven), bestRunsFileText(unordered), std::string("Tervana-Einstellungen\r\n"),
                                     std::string()})
        EXPECT_FALSE(readBestRunsText(other, back, why)) << other;
    EXPECT_TRUE(readBestRunsText(bestRunsFileText({}), back, why)) << why;
}

TEST(BestRuns, NamesAndTimes) {
    EXPECT_EQ(bestReplayName("20261218-050312", 42, 1), "best-20261218-050312-42.replay");
    EXPECT_EQ(bestReplayName("20261218-050312", 42, 2), "best-20261218-050312-42-2.replay");
    EXPECT_TRUE(bestReplayShape("best-20261218-050312-42-2.replay"));
    for (const char* other : {"last.replay", "best-.replay", "../best-1.replay", "best-1.replay/x", "mine.replay", "best-1.txt"})
        EXPECT_FALSE(bestReplayShape(other)) << other;
    EXPECT_EQ(playedTime(0), "0:00");
    EXPECT_EQ(playedTime(185), "3:05");
    EXPECT_EQ(playedTime(3723), "1:02:03");
    EXPECT_EQ(playedTime(-1), "-");
}

namespace {

// Real runs on the recording backend, recorded into last.replay as the game does, entered
// into the table of the scratch folder.
struct BestRunsGame : AppFixture {
    std::string err;

    void SetUp() override {
        AppFixture::SetUp();
        recordReplays(true);
    }
    void TearDown() override {
        recordReplays(false);
        AppFixture::TearDown();
    }

    // A small, crowded island from `seed`, `frames` frames walking and firing, then Escape;
    // the run ends as Tapp::run ends it, and enters the table. Stderr is kept in `err`.
    void play(uint32_t seed, int frames, bool endedInThePause = false) {
        resetGame();
        recordReplays(true);
        rec.logging = false;
        writeText("map.txt", smallIsland);
        WorldSeed = seed;
        plat::seed(seed);
        ScreenWidth = 640, ScreenHeight = 480, ScreenDepth = 0, ScreenHertz = 60;
        ASSERT_EQ(Tapp::openScreen(), 0);
        ASSERT_EQ(Tapp::laden(), 0);
        startPlay();
        rec.clockStepPerPresent = 16;
        for (int n = 1; n <= frames && GameOver == 0; ++n) {
            rec.held = {'W'}, rec.buttons = {1};
            rec.pointerX = ScreenWidth / 2 + (n % 50 < 10 ? 5 : 0);
            if (n == frames && !endedInThePause) rec.hits[plat::KeyEscape] = 1;
            playFrame();
        }
        // The pause's "end the game" ends the recording outside play, then the run.
        recordEnd();
        if (endedInThePause) GameOver = 2;
        testing::internal::CaptureStderr();
        keepBestRun();
        err = testing::internal::GetCapturedStderr();
    }
    std::vector<BestRun> table() {
        std::vector<BestRun> runs;
        std::string why;
        EXPECT_TRUE(readBestRunsText(bytesOf(BestRunsFile), runs, why)) << why;
        return runs;
    }
    // The score screen's texts with the detailed display, in `l`.
    std::vector<Drawn> scoreScreen(Language l, bool detailed = true) {
        PlayerSettings.language = l, PlayerSettings.detailedHud = detailed;
        rec.logging = true;
        rec.clearLog();
        startScore();
        scoreFrame();
        std::vector<Drawn> texts;
        for (const Drawn& d : drawn())
            if (d.call.op == plat::Call::Text) texts.push_back(d);
        return texts;
    }
    static bool shows(const std::vector<Drawn>& texts, const std::string& part) {
        for (const Drawn& d : texts)
            if (d.call.text.find(part) != std::string::npos) return true;
        return false;
    }
};

struct Verdict {
    int status;
    std::string out;
};

Verdict check(const std::string& file) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int status = checkReplay(file);
    std::string out = testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return {status, out};
}

}  // namespace

// A run enters with its island, time and a copy of its replay, which checks to its score; a
// second run of a lower score, ended in the pause, goes below it, each copy of its own; the
// table's file reads back.
TEST_F(BestRunsGame, ARunEntersWithAReplayThatChecksToItsScore) {
    play(42, 240);
    int32_t first = Player->EP;
    play(43, 60, true);
    int32_t second = Player->EP;
    ASSERT_GT(first, second) << "the longer run scores more";
    EXPECT_EQ(err, "");
    std::vector<BestRun> runs = table();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(scores(runs), (std::vector<int32_t>{first, second}));
    EXPECT_EQ(runs[0].seed, 42u);
    EXPECT_EQ(runs[1].seed, 43u);
    EXPECT_EQ(runs[0].seconds, 4);  // 240 frames at 60 a second
    EXPECT_NE(runs[0].replay, runs[1].replay);
    for (const BestRun& r : runs) {
        ASSERT_TRUE(bestReplayShape(r.replay)) << r.replay;
        Verdict v = check(r.replay);
        EXPECT_EQ(v.status, 0) << v.out;
        EXPECT_EQ(Player->EP, r.score);
        EXPECT_EQ(WorldSeed, r.seed);
    }
}

// The table on the score screen with the detailed display: the new run marked in its row;
// without it the score screen is as it always was, the score alone at the centre. At 640 x 480
// every line of the table ends within the screen, in either language.
TEST_F(BestRunsGame, TheScoreScreenShowsTheTableWithTheNewRunMarked) {
    std::vector<BestRun> full;
    for (int i = 0; i < 9; ++i) full.push_back(BestRun{2000000000 - i, "2026-12-18 05:03", 4294967295u, 359999, ""});
    writeBytes(BestRunsFile, bestRunsFileText(full));
    play(42, 60);
    std::string score = "Score: " + std::to_string(Player->EP);
    std::vector<Drawn> plain = scoreScreen(Language::German, false);
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].call.text, score);
    EXPECT_EQ(plain[0].call.a, 320);
    EXPECT_EQ(plain[0].call.b, 240);
    for (Language l : {Language::German, Language::English}) {
        SCOPED_TRACE(languageName(l));
        std::vector<Drawn> texts = scoreScreen(l);
        ASSERT_EQ(texts.size(), 13u);  // the score, the title, the heading, ten runs
        EXPECT_EQ(texts[0].call.text, score);
        EXPECT_EQ(texts[1].call.text, text(Text::BestTitle, l));
        EXPECT_EQ(count(texts.back().call.text, text(Text::BestNew, l)), 1u) << texts.back().call.text;
        EXPECT_EQ(texts.back().r, 255);
        EXPECT_EQ(texts.back().b, 0) << "the new run's row in the mark's colour";
        for (size_t i = 1; i + 1 < texts.size(); ++i) EXPECT_EQ(count(texts[i].call.text, text(Text::BestNew, l)), 0u);
        for (const Drawn& d : texts) {
            EXPECT_GE(d.call.a, 0) << d.call.text;
            EXPECT_LE(d.call.a + 8 * d.scaleX * characters(d.call.text), 640) << d.call.text;
            EXPECT_LE(d.call.b + 16 * d.scaleY, 480) << d.call.text;
        }
        for (size_t i = 1; i < texts.size(); ++i) EXPECT_GE(texts[i].call.b, texts[i - 1].call.b + 16 * texts[i - 1].scaleY);
    }
}

// An eleventh run that beats the tenth pushes it out and removes the game's own copy of its
// replay, never a file that is not that run's replay, even under a name of the game's shape;
// a run that only ties the tenth stays out and changes nothing.
TEST_F(BestRunsGame, ARunPushedOutTakesOnlyTheGamesOwnCopyWithIt) {
    const char* mine = "best-20260101-000000-1.replay";
    std::vector<BestRun> full;
    for (int i = 0; i < 10; ++i) full.push_back(BestRun{100000 * (1 - i / 9), "2026-12-18 05:03", 1, 60, mine});
    writeBytes(mine, "the player's own");
    writeBytes(BestRunsFile, bestRunsFileText(full));
    play(42, 240);
    ASSERT_EQ(table().at(9).seed, 42u) << "the run pushed out the tenth, of score 0";
    EXPECT_EQ(bytesOf(mine), "the player's own");
    BestRun tenth = table().at(9);
    full.pop_back();
    full.push_back(tenth);
    writeBytes(BestRunsFile, bestRunsFileText(full));
    std::string before = bytesOf(BestRunsFile);
    play(42, 240);  // the same run again: a tie with the tenth
    EXPECT_EQ(bytesOf(BestRunsFile), before);
    EXPECT_TRUE(fs::exists(tenth.replay));
    EXPECT_FALSE(shows(scoreScreen(Language::German), "< neu")) << "a run that stays out is not marked";
    play(42, 480);
    std::vector<BestRun> runs = table();
    ASSERT_EQ(runs.size(), 10u);
    ASSERT_GT(runs[9].score, tenth.score) << "the longer run scores more";
    EXPECT_EQ(runs[9].score, Player->EP);
    EXPECT_FALSE(fs::exists(tenth.replay)) << "the pushed-out run's copy stays behind";
    EXPECT_TRUE(fs::exists(runs[9].replay));
    EXPECT_EQ(bytesOf(mine), "the player's own");
}

namespace {

std::string tableOf(int n) {
    std::vector<BestRun> runs;
    for (int i = 0; i < n; ++i) runs.push_back(BestRun{1000 - i, "2026-12-18 05:03", 1, 60, ""});
    return bestRunsFileText(runs);
}

}  // namespace

// Every kind of bad table: the run is still shown on the score screen, the player's file is
// never lost (set aside byte for byte, or left where it cannot be read), and the fault is said
// once; where a table can be written again, it holds the run.
TEST_F(BestRunsGame, BadTablesNeverStopTheGameNorLoseTheirFile) {
    std::string good = tableOf(3);
    std::string flipped = good;
    flipped[30] ^= 0x04;
    std::vector<BestRun> missing = {BestRun{5000, "2026-12-18 05:03", 42, 60, "best-20260101-000000-42.replay"}};
    std::vector<BestRun> foreign = {BestRun{5000, "2026-12-18 05:03", 42, 60, "best-20260101-000000-9.replay"}};
    struct Case {
        const char* name;
        std::string bytes;  // the file's
        const char* kind;   // "file", "fifo", "folder"
        const char* said;   // the fault's words
        bool setAside, written;
    } cases[] = {
        {"cut short", good.substr(0, good.size() - 7), "file", "ends early", true, true},
        {"empty", "", "file", "ends early", true, true},
        {"a flipped byte", flipped, "file", "a byte of it changed", true, true},
        {"10 000 runs", tableOf(10000), "file", "larger than any table", true, true},
        {"eleven runs", tableOf(11), "file", "more than 10 runs", true, true},
        {"another file", "Tervana-Einstellungen\r\n100\r\n", "file", "first line", true, true},
        {"a named pipe", "", "fifo", "named pipe", false, false},
        {"a folder", "", "folder", "it is a folder", false, false},
        {"a missing replay", bestRunsFileText(missing), "file", "is missing", false, true},
        {"another run's replay", bestRunsFileText(foreign), "file", "belongs to another run", false, true},
    };
    // A finished run of island 9 under the second table's replay name.
    play(9, 60);
    ASSERT_TRUE(fs::exists("last.replay"));
    std::string otherRun = bytesOf("last.replay");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(BestRunsFile);
        for (const auto& e : fs::directory_iterator(".")) {
            std::string name = e.path().filename().string();
            if (name.rfind("scores.txt.damaged", 0) == 0 || name.rfind("best-", 0) == 0) fs::remove_all(e.path());
        }
        writeBytes(foreign[0].replay, otherRun);
        if (std::string(c.kind) == "fifo") {
#ifdef _WIN32
            continue;  // a folder on Windows holds no named pipe
#else
            ASSERT_EQ(mkfifo(BestRunsFile, 0644), 0);
#endif
        } else if (std::string(c.kind) == "folder") fs::create_directory(BestRunsFile), writeBytes("scores.txt/mine", "x");
        else writeBytes(BestRunsFile, c.bytes);
        play(42, 60);
        EXPECT_EQ(count(err, c.said), 1u) << err;
        EXPECT_EQ(count(err, "\n"), 1u) << "one line for one fault: " << err;
        std::vector<Drawn> screen = scoreScreen(Language::English);
        EXPECT_TRUE(shows(screen, "< new")) << "the run is shown";
        EXPECT_EQ(fs::exists("scores.txt.damaged-1"), c.setAside);
        if (c.setAside) {
            EXPECT_EQ(bytesOf("scores.txt.damaged-1"), c.bytes);
        }
        if (std::string(c.kind) == "fifo") {
            EXPECT_TRUE(fs::is_fifo(BestRunsFile));
        }
        if (std::string(c.kind) == "folder") {
            EXPECT_EQ(bytesOf("scores.txt/mine"), "x");
        }
        EXPECT_EQ(bytesOf(foreign[0].replay), otherRun) << "another run's replay is the player's";
        if (c.written) {
            std::vector<BestRun> runs = table();
            bool entered = std::any_of(runs.begin(), runs.end(), [](const BestRun& r) { return r.seed == 42 && !r.replay.empty(); });
            EXPECT_TRUE(entered);
        } else {
            for (const auto& e : fs::directory_iterator(".")) {
                std::string name = e.path().filename().string();
                EXPECT_TRUE(!bestReplayShape(name) || name == foreign[0].replay) << "a copy that no table names: " << name;
            }
        }
    }
}
