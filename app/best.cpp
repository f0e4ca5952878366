// The table of the best runs: plain records, the file's text, the folder's file with the
// copies of the replays, the score screen's table and `tervana --scores`.
#include "best.h"

#include <algorithm>
#include <ctime>
#include <iostream>

#include "actors/actors.h"
#include "app.h"
#include "playfolder.h"
#include "texts.h"
#include "platform/install.h"
#include "platform/os.h"
#include "platform/replay.h"

namespace {

constexpr const char* mark = "Tervana-Bestenliste 1";
constexpr const char* lastReplay = "last.replay";
// Ten runs take well under a kilobyte; anything much larger is no table of the game's.
constexpr size_t largestTable = 16 * 1024;

// FNV-1a: any one changed byte changes it, since every step is a bijection of the hash.
uint32_t checkSum(std::string_view bytes) {
    uint32_t h = 0x811c9dc5u;
    for (char c : bytes) h = (h ^ uint8_t(c)) * 0x01000193u;
    return h;
}

std::string hex8(uint32_t v) {
    const char* digits = "0123456789abcdef";
    std::string s(8, '0');
    for (int i = 7; i >= 0; --i, v >>= 4) s[size_t(i)] = digits[v & 15];
    return s;
}

// A whole number of digits only, at most `limit`.
bool digitsOnly(const std::string& s, uint64_t limit, uint64_t& v) {
    if (s.empty() || s.size() > 10) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    return v <= limit;
}

// "dddd-dd-dd" or "dd:dd": the shape of the date's two parts.
bool shaped(const std::string& s, const char* pattern) {
    if (s.size() != std::char_traits<char>::length(pattern)) return false;
    for (size_t i = 0; i < s.size(); ++i)
        if (pattern[i] == 'd' ? (s[i] < '0' || s[i] > '9') : s[i] != pattern[i]) return false;
    return true;
}

// A bare name of the play folder, of the characters the game's own names use.
bool plainName(const std::string& s) {
    if (s.empty() || s.size() > 200 || s[0] == '.') return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
    });
}

std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (char c : line) {
        if (c == ' ') out.emplace_back();
        else out.back() += c;
    }
    return out;
}

bool runOfLine(const std::string& line, BestRun& r) {
    std::vector<std::string> f = fields(line);
    uint64_t score, seed, seconds = 0;
    if (f.size() != 6 || !digitsOnly(f[0], INT32_MAX, score) || !shaped(f[1], "dddd-dd-dd") || !shaped(f[2], "dd:dd") ||
        !digitsOnly(f[3], UINT32_MAX, seed) || !(f[4] == "-" || digitsOnly(f[4], INT32_MAX, seconds)) ||
        !(f[5] == "-" || plainName(f[5])))
        return false;
    r = BestRun{int32_t(score), f[1] + " " + f[2], uint32_t(seed), f[4] == "-" ? -1 : int32_t(seconds), f[5] == "-" ? "" : f[5]};
    return true;
}

// The lines of the bytes, each ended by CR LF; false when the last one is not ended.
bool linesOf(const std::string& bytes, std::vector<std::string>& lines) {
    size_t at = 0;
    while (at < bytes.size()) {
        size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) return false;
        lines.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return true;
}

int characters(const std::string& s) {
    return int(std::count_if(s.begin(), s.end(), [](char c) { return (uint8_t(c) & 0xC0) != 0x80; }));
}

std::string padded(const std::string& s, int width, bool right) {
    std::string fill(size_t(std::max(0, width - characters(s))), ' ');
    return right ? fill + s : s + fill;
}

// --- lines of the table, for the screen and for stdout --------------------------------------

struct Widths {
    int score, island, played;
};

Widths widthsOf(const std::vector<BestRun>& runs, Language l) {
    Widths w{characters(text(Text::BestScore, l)), characters(text(Text::BestIsland, l)), characters(text(Text::BestPlayed, l))};
    for (const BestRun& r : runs) {
        w.score = std::max(w.score, characters(std::to_string(r.score)));
        w.island = std::max(w.island, characters(std::to_string(r.seed)));
        w.played = std::max(w.played, characters(playedTime(r.seconds)));
    }
    return w;
}

std::string headingLine(const Widths& w, Language l) {
    return "    " + padded(text(Text::BestScore, l), w.score, true) + "  " + padded(text(Text::BestDate, l), 16, false) + "  " +
           padded(text(Text::BestIsland, l), w.island, true) + "  " + padded(text(Text::BestPlayed, l), w.played, true);
}

std::string runLine(const Widths& w, size_t place, const BestRun& r) {
    return padded(std::to_string(place + 1) + ".", 3, true) + " " + padded(std::to_string(r.score), w.score, true) + "  " +
           padded(r.date, 16, false) + "  " + padded(std::to_string(r.seed), w.island, true) + "  " +
           padded(playedTime(r.seconds), w.played, true);
}

// --- a replay's own word on which run it holds ------------------------------------------------

struct ReplayFacts {
    uint32_t seed = 0;
    int32_t score = 0;
    int32_t seconds = -1;
};

std::optional<ReplayFacts> factsOf(const std::string& file) {
    plat::ReplayReader r;
    std::string error;
    // A run ended in the pause was recorded as ended outside play (EndClosed); it reached the
    // score screen all the same, and its end mark holds its frames and score as a game over's.
    if (!plat::fileExists(file) || !r.load(file, error) || r.end == plat::EndNone) return std::nullopt;
    int rate = r.header.config[3] > 0 ? r.header.config[3] : 60;
    return ReplayFacts{r.header.seed, r.finalScore, int32_t(r.frames / uint32_t(rate))};
}

// Why the run's replay cannot prove it; empty when it is there and of this run.
std::string replayFault(const BestRun& r) {
    if (r.replay.empty()) return "it has no replay";
    if (!plat::fileExists(r.replay)) return "its replay \"" + r.replay + "\" is missing";
    std::optional<ReplayFacts> f = factsOf(r.replay);
    if (!f) return "its replay \"" + r.replay + "\" is no whole replay of a finished run";
    if (f->seed != r.seed || f->score != r.score)
        return "its replay \"" + r.replay + "\" belongs to another run (island " + std::to_string(f->seed) + ", score " +
               std::to_string(f->score) + ")";
    return std::string();
}

// Only a copy the game made, of this very run, is the game's to remove.
bool gamesOwnCopy(const BestRun& r) { return bestReplayShape(r.replay) && replayFault(r).empty(); }

std::string runName(size_t place, const BestRun& r) {
    return "best run " + std::to_string(place + 1) + " (score " + std::to_string(r.score) + ", " + r.date + ")";
}

// --- the folder's table -----------------------------------------------------------------------

struct Loaded {
    std::vector<BestRun> runs;
    bool keep = true;  // the file may be written: it was the game's, or is none yet, or was set aside
};

std::string fileName() { return "\"" + std::string(BestRunsFile) + "\" " + plat::whereIs(BestRunsFile); }

// Renamed to the first free "scores.txt.damaged-<n>", never deleted.
bool setAside(const std::string& why) {
    for (int n = 1; n <= 1000; ++n) {
        std::string aside = std::string(BestRunsFile) + ".damaged-" + std::to_string(n);
        if (plat::pathExists(aside)) continue;
        if (!plat::renameOnto(BestRunsFile, aside)) break;
        plat::reportWarning(fileName() + " is no table of best runs that the game wrote whole (" + why +
                            "); it is kept as \"" + aside + "\" and a new table is begun");
        return true;
    }
    plat::reportWarning(fileName() + " is no table of best runs that the game wrote whole (" + why +
                        ") and cannot be set aside; it is left as it is, and the table of this game is not kept");
    return false;
}

Loaded loadTable() {
    Loaded t;
    if (plat::realPath(BestRunsFile).empty()) return t;  // none yet (a link to nothing neither)
    std::string bytes, why = plat::whyUnreadable(BestRunsFile);
    if (why.empty() && !plat::readBounded(BestRunsFile, largestTable, bytes, why) && plat::fileExists(BestRunsFile)) {
        t.keep = setAside("larger than any table of ten runs");
        return t;
    }
    if (!why.empty()) {
        plat::reportWarning("cannot read " + fileName() + ": " + why + "; it is left as it is, and the table of this game is not kept");
        t.keep = false;
        return t;
    }
    if (!readBestRunsText(bytes, t.runs, why)) {
        t.runs.clear();
        t.keep = setAside(why);
        return t;
    }
    for (size_t i = 0; i < t.runs.size(); ++i)
        if (std::string fault = replayFault(t.runs[i]); !fault.empty() && !t.runs[i].replay.empty())
            plat::reportWarning("the " + runName(i, t.runs[i]) + " in " + fileName() + ": " + fault + "; it stays in the table unproven");
    return t;
}

bool writeTable(const std::vector<BestRun>& runs) {
    std::string bytes = bestRunsFileText(runs);
    plat::FileWriter out;
    if (out.replace(BestRunsFile) && out.write(bytes.data(), bytes.size()) && out.close()) return true;
    plat::reportWarning((out.error.empty() ? "cannot write " + fileName() : out.error) +
                        "; the table of best runs stays as it was");
    return false;
}

std::tm localNow() {
    std::time_t now = std::time(nullptr);
    std::tm* t = std::localtime(&now);  // the main thread's only
    return t ? *t : std::tm{};
}

std::string timeText(const std::tm& t, const char* format) {
    char buf[64];
    return std::strftime(buf, sizeof buf, format, &t) ? buf : "";
}

// A copy of last.replay under a name of its own, when last.replay holds this run: another
// game in the folder may have ended after it and left its own there. A run that left no
// last.replay enters without one, unsaid: the recording has said why.
void keepReplay(BestRun& run, const std::string& stamp) {
    std::string name, error;
    for (int n = 1; name.empty() || plat::pathExists(name); ++n) name = bestReplayName(stamp, run.seed, n);
    if (!plat::fileExists(lastReplay)) return;
    if (!plat::copyFile(lastReplay, name, error)) {
        plat::reportWarning(error + "; this run enters the table of best runs without its replay");
        return;
    }
    std::optional<ReplayFacts> f = factsOf(name);
    if (!f || f->seed != run.seed || f->score != run.score) {
        plat::removeName(name);
        plat::reportWarning("\"" + std::string(lastReplay) + "\" " + plat::whereIs(lastReplay) +
                            " holds another run than this one; this run enters the table of best runs without its replay");
        return;
    }
    run.replay = name, run.seconds = f->seconds;
}

// --- the score screen's table -----------------------------------------------------------------

struct Shown {
    std::vector<BestRun> runs;
    std::optional<size_t> fresh;  // the run just ended, when it entered
    bool on = false;
};
Shown shown;

bool showing() { return shown.on && PlayerSettings.detailedHud; }

// Twice the size where the screen has room for it, as on a 1920 x 1080 screen.
int tableScale() { return ScreenWidth >= 1600 && ScreenHeight >= 900 ? 2 : 1; }
int rowHeight() { return 18 * tableScale(); }
int tableHeight() { return int(shown.runs.size() + 2) * rowHeight(); }
constexpr int scoreHeight = 16 * 5;  // the score's line at scale 5

}  // namespace

// --- plain data ---------------------------------------------------------------------------------

size_t bestPlaceOf(const std::vector<BestRun>& runs, int32_t score) {
    return size_t(std::find_if(runs.begin(), runs.end(), [&](const BestRun& r) { return r.score < score; }) - runs.begin());
}

std::optional<size_t> enterBestRun(std::vector<BestRun>& runs, const BestRun& run, std::optional<BestRun>& pushedOut) {
    pushedOut.reset();
    size_t place = bestPlaceOf(runs, run.score);
    if (place >= BestRunsKept) return std::nullopt;
    runs.insert(runs.begin() + std::ptrdiff_t(place), run);
    if (runs.size() > BestRunsKept) {
        pushedOut = runs.back();
        runs.resize(BestRunsKept);
    }
    return place;
}

std::string bestRunsFileText(const std::vector<BestRun>& runs) {
    std::string s = std::string(mark) + "\r\n";
    for (const BestRun& r : runs)
        s += std::to_string(r.score) + " " + r.date + " " + std::to_string(r.seed) + " " +
             (r.seconds < 0 ? "-" : std::to_string(r.seconds)) + " " + (r.replay.empty() ? "-" : r.replay) + "\r\n";
    return s + "Ende " + std::to_string(runs.size()) + " " + hex8(checkSum(s)) + "\r\n";
}

bool readBestRunsText(const std::string& bytes, std::vector<BestRun>& runs, std::string& why) {
    runs.clear();
    std::vector<std::string> lines;
    if (!linesOf(bytes, lines) || lines.size() < 2) return why = "it ends early", false;
    if (lines.front() != mark) return why = "its first line is not \"" + std::string(mark) + "\"", false;
    size_t endAt = bytes.size() - lines.back().size() - 2;
    if (lines.back() != "Ende " + std::to_string(lines.size() - 2) + " " + hex8(checkSum(bytes.substr(0, endAt))))
        return why = "it ends early, or a byte of it changed", false;
    if (lines.size() - 2 > BestRunsKept) return why = "it holds more than " + std::to_string(BestRunsKept) + " runs", false;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        BestRun r;
        if (!runOfLine(lines[i], r)) return runs.clear(), why = "line " + std::to_string(i + 1) + " is no run", false;
        if (!runs.empty() && runs.back().score < r.score) return runs.clear(), why = "its runs are out of order", false;
        runs.push_back(r);
    }
    return true;
}

std::string bestReplayName(const std::string& stamp, uint32_t seed, int n) {
    return "best-" + stamp + "-" + std::to_string(seed) + (n > 1 ? "-" + std::to_string(n) : "") + ".replay";
}

bool bestReplayShape(const std::string& name) {
    const std::string head = "best-", tail = ".replay";
    return plainName(name) && name.size() > head.size() + tail.size() && name.compare(0, head.size(), head) == 0 &&
           name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

std::string playedTime(int32_t seconds) {
    if (seconds < 0) return "-";
    auto two = [](int32_t v) { return std::string(v < 10 ? "0" : "") + std::to_string(v); };
    int32_t h = seconds / 3600, m = seconds / 60 % 60, s = seconds % 60;
    return h > 0 ? std::to_string(h) + ":" + two(m) + ":" + two(s) : std::to_string(m) + ":" + two(s);
}

// --- the game's side ------------------------------------------------------------------------------

void keepBestRun() {
    std::tm now = localNow();
    BestRun run{Player ? Player->EP : 0, timeText(now, "%Y-%m-%d %H:%M"), WorldSeed, -1, ""};
    Loaded t = loadTable();
    if (t.keep && bestPlaceOf(t.runs, run.score) < BestRunsKept) keepReplay(run, timeText(now, "%Y%m%d-%H%M%S"));
    std::optional<BestRun> out;
    std::optional<size_t> place = enterBestRun(t.runs, run, out);
    shown = {t.runs, place, true};
    if (!place || !t.keep) return;
    if (!writeTable(t.runs)) {
        if (!run.replay.empty()) plat::removeName(run.replay);  // no table names it; last.replay still holds the run
        return;
    }
    if (out && gamesOwnCopy(*out)) plat::removeName(out->replay);
}

void forgetBestRuns() { shown = Shown{}; }

ScorePlace scorePlace(const std::string& score) {
    if (!showing()) {
        // From the centre, as it always stood, unless the number would run off the right edge
        // (at 640 pixels any score of two digits): then it ends at that edge.
        int width = 40 * characters(score), x = ScreenWidth / 2;
        if (x + width > ScreenWidth) x = std::max(0, ScreenWidth - width);
        return {x, ScreenHeight / 2};
    }
    int k = tableScale();
    int y = std::min(ScreenHeight / 2, ScreenHeight - tableHeight() - scoreHeight - 12 * k);
    return {std::max(0, (ScreenWidth - 40 * characters(score)) / 2), std::max(0, y)};
}

void drawBestRuns(const ScorePlace& score) {
    if (!showing()) return;
    int k = tableScale(), top = score.y + scoreHeight + 12 * k;
    Language l = PlayerSettings.language;
    Widths w = widthsOf(shown.runs, l);
    std::string heading = headingLine(w, l), fresh = std::string("  ") + text(Text::BestNew, l);
    int left = std::max(0, (ScreenWidth - 8 * k * (characters(heading) + characters(fresh))) / 2);
    plat::setScale(k, k);
    plat::setColor(255, 255, 255);
    std::string title = text(Text::BestTitle, l);
    plat::drawText(title, (ScreenWidth - 8 * k * characters(title)) / 2, top);
    plat::drawText(heading, left, top + rowHeight());
    for (size_t i = 0; i < shown.runs.size(); ++i) {
        bool isNew = shown.fresh == i;
        if (isNew) plat::setColor(255, 210, 0);
        plat::drawText(runLine(w, i, shown.runs[i]) + (isNew ? fresh : ""), left, top + int(i + 2) * rowHeight());
        if (isNew) plat::setColor(255, 255, 255);
    }
    plat::setScale(1, 1);
}

// --- tervana --scores ---------------------------------------------------------------------------

namespace {

// The replay played through by the check, then its island and score against the table's.
bool proven(const BestRun& r, std::string& why) {
    why = replayFault(r);
    if (!why.empty()) return false;
    int status = checkReplay(r.replay);
    if (status != 0) return why = "its replay does not check (exit code " + std::to_string(status) + ")", false;
    int32_t score = Player ? Player->EP : -1;
    if (WorldSeed != r.seed || score != r.score)
        return why = "its replay plays island " + std::to_string(WorldSeed) + " to score " + std::to_string(score), false;
    return true;
}

}  // namespace

int showBestRuns(bool check) {
    if (int status = choosePlayFolder(); status != 0) return status;
    Loaded t = loadTable();
    std::cout << "The best runs in " << plat::visible(plat::currentDirectory()) << " (" << BestRunsFile << "):" << std::endl;
    if (t.runs.empty()) std::cout << "none yet" << std::endl;
    Widths w = widthsOf(t.runs, Language::English);
    if (!t.runs.empty()) std::cout << headingLine(w, Language::English) << "  Replay" << std::endl;
    for (size_t i = 0; i < t.runs.size(); ++i)
        std::cout << runLine(w, i, t.runs[i]) << "  " << (t.runs[i].replay.empty() ? "-" : t.runs[i].replay) << std::endl;
    if (!check) return std::cout ? 0 : 1;
    size_t passed = 0;
    for (size_t i = 0; i < t.runs.size(); ++i) {
        std::string why;
        bool ok = proven(t.runs[i], why);
        passed += ok;
        std::cout << "run " << i + 1 << " (score " << t.runs[i].score << "): " << (ok ? "passes" : "FAILS: " + why) << std::endl;
    }
    std::cout << passed << " of " << t.runs.size() << " runs pass" << std::endl;
    return passed == t.runs.size() && std::cout ? 0 : 1;
}
