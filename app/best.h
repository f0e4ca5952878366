// The table of the best runs of the play folder, kept in scores.txt, each run with a copy of
// its replay: entered when a run reaches the score screen, shown there with the detailed
// display, printed and proved by `tervana --scores [--check]`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct BestRun {
    int32_t score = 0;
    std::string date;      // local time at the run's end, "2026-12-18 05:03"
    uint32_t seed = 0;     // the island's
    int32_t seconds = -1;  // time played, the pause not counted (its replay's frames); -1 unknown
    std::string replay;    // its replay in the play folder; empty when none could be kept
    bool operator==(const BestRun&) const = default;
};

constexpr size_t BestRunsKept = 10;
constexpr const char* BestRunsFile = "scores.txt";

// --- the table as plain data ---------------------------------------------------------------
// The place (0 the top) a run of `score` takes; BestRunsKept or more when it stays out. A tie
// goes below the runs of the same score: the earlier run keeps its place.
size_t bestPlaceOf(const std::vector<BestRun>& runs, int32_t score);
// Puts `run` at its place and returns it, or nothing when it stays out; the run pushed
// beyond the tenth place comes back in `pushedOut`.
std::optional<size_t> enterBestRun(std::vector<BestRun>& runs, const BestRun& run, std::optional<BestRun>& pushedOut);
// The file's bytes: a first line that marks it, a line per run, and an end line with the
// number of runs and a check sum of every byte before it.
std::string bestRunsFileText(const std::vector<BestRun>& runs);
// The runs of a file; false, saying why, for bytes that are not a whole table the game wrote
// (cut short, a byte changed, another file, more than ten runs, runs out of order).
bool readBestRunsText(const std::string& bytes, std::vector<BestRun>& runs, std::string& why);
// The replay copies the game makes, "best-20261218-050312-<seed>.replay" (a further "-2"
// when the name is taken); only a file of this shape is ever removed by the game.
std::string bestReplayName(const std::string& stamp, uint32_t seed, int n);
bool bestReplayShape(const std::string& name);
std::string playedTime(int32_t seconds);  // "3:05", "1:02:03"; "-" when unknown

// --- the table in the play folder ---------------------------------------------------------
// Called by Tapp::run once a run has ended and its replay is closed, before the score screen:
// reads scores.txt, enters the run with a copy of last.replay when it is among the ten best,
// writes the table whole and removes the copy of a run pushed out. A damaged or foreign file
// is set aside under a name of its own (never deleted) and a new table begun; a file that
// cannot be read, or not set aside, is left as it is and the table lasts until the game ends.
// Every fault is said once on stderr.
void keepBestRun();
// Forgets the table the score screen shows (resetGame).
void forgetBestRuns();
// Where the score screen draws its score at scale 5: as it always has, or, with the detailed
// display and a table to show, centred above the table.
struct ScorePlace {
    int x, y;
};
ScorePlace scorePlace(const std::string& score);
// Draws the table below the score when the detailed display is on, the run just ended marked;
// nothing otherwise.
void drawBestRuns(const ScorePlace& score);
// `tervana --scores [--check]`: prints the table of the play folder on stdout; with --check,
// checks each run's replay (checkReplay) and its island and score against the table, saying
// which pass. 0 when all went well (every run passes), 1 otherwise.
int showBestRuns(bool check);
