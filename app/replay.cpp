// Replays of the game: every run records itself into last.replay; a replay is checked frame
// for frame without a window, or watched in one. The file itself is platform/replay.h's.
#include "actors/actors.h"
#include "app.h"
#include "playfolder.h"
#include "silent.h"
#include "platform/replay.h"
#include "world/world.h"

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <thread>

namespace {

const char* const replayFile = "last.replay";

// --- the state a checkpoint holds -------------------------------------------------------------

// Mixes 32-bit words; floats go in by their bits, so -0 and 0 differ like any other change.
struct Hash {
    uint32_t h = 0x811c9dc5u;
    void word(uint32_t w) {
        h = (h ^ w) * 0x01000193u;
        h ^= h >> 15;
    }
    void num(int32_t v) { word(uint32_t(v)); }
    void num(size_t v) { word(uint32_t(v)); }
    void num(float f) {
        uint32_t w;
        std::memcpy(&w, &f, sizeof w);
        word(w);
    }
};

void addFigure(Hash& h, const Tfigur& f) {
    for (float v : {f.HP, f.X, f.Y}) h.num(v);
    for (int32_t v : {f.T, f.Time, f.EP, f.Art, f.Side, f.weapon}) h.num(v);
    for (int32_t w : f.weapons) h.num(w);
}

uint32_t playerPart() {
    Hash h;
    if (Player) addFigure(h, *Player);
    return h.h;
}

uint32_t figuresPart() {
    Hash h;
    h.num(Figures.size());
    for (const FigurRef& f : Figures.items) addFigure(h, *f);
    return h.h;
}

// An owner is told by whether it is the player and where it stands.
uint32_t shotsPart() {
    Hash h;
    h.num(Shots.size());
    for (const auto& s : Shots.items) {
        for (float v : {s->x, s->y, s->s}) h.num(v);
        for (int32_t v : {s->t, s->art, s->g, s->r, s->hp, int32_t(s->f == Player)}) h.num(v);
        if (s->f) h.num(s->f->X), h.num(s->f->Y);
    }
    return h.h;
}

uint32_t itemsPart() {
    Hash h;
    h.num(Items.size());
    for (const TItem& i : Items.items)
        for (int32_t v : {i.X, i.Y, i.Art, i.r}) h.num(v);
    return h.h;
}

plat::Checkpoint stateNow(uint32_t frame) {
    plat::Checkpoint c;
    c.frame = frame;
    c.parts = {playerPart(), figuresPart(), shotsPart(), itemsPart(), uint32_t(BloodDecals.size()),
               uint32_t(Player ? Player->EP : 0), plat::randomFingerprint()};
    return c;
}

// Every frame: the parts that are cheap to hash, and the sizes of the others.
uint16_t quickCheck() {
    Hash h;
    for (uint32_t w : {playerPart(), shotsPart(), plat::randomFingerprint()}) h.word(w);
    for (size_t n : {Figures.size(), Items.size(), BloodDecals.size()}) h.num(n);
    return uint16_t(h.h ^ (h.h >> 16));
}

const char* const partNames[plat::PartCount] = {"the player", "the figures", "the shots", "the items",
                                                "the number of blood decals", "the score", "the random generator"};

// --- recording ----------------------------------------------------------------------------------

struct Recording {
    plat::ReplayBackend* backend = nullptr;
    plat::ReplayWriter writer;
    bool started = false, stopped = false, told = false;
    uint32_t frames = 0;
};
Recording recording;

uint32_t framesPerCheckpoint() { return ScreenHertz > 0 ? uint32_t(ScreenHertz) : 60u; }

plat::ReplayHeader headerNow() {
    plat::ReplayHeader h;
    h.program = TERVANA_VERSION;
    h.seed = WorldSeed;
    h.config = {ScreenWidth, ScreenHeight, ScreenDepth, ScreenHertz};
    h.map = {TMap::segments, TMap::lengthmin, TMap::lengthmax, TMap::widthmin, TMap::widthmax, TMap::roomsize, TMap::roomchance};
    h.assets = assetFingerprint();
    return h;
}

void tellOnce() {
    if (!recording.writer.failed() || recording.told) return;
    recording.told = true;
    plat::reportWarning(recording.writer.error + "; the game goes on without a replay");
}

void startRecording() {
    recording.started = true;
    if (!recording.writer.open(replayFile, headerNow())) return tellOnce();
    recording.backend->reads.clear();
    recording.backend->mode = plat::ReplayBackend::Recording;
}

// The frame just played: what it read, and the state it left.
void closeFrame() {
    plat::FrameReads& f = recording.backend->reads;
    f.check = quickCheck();
    recording.writer.addFrame(f);
    f.clear();
    if (++recording.frames % framesPerCheckpoint() == 0) recording.writer.checkpoint(stateNow(recording.frames));
    tellOnce();
}

bool recordingNow() {
    return recording.backend && !Replaying && recording.backend->mode == plat::ReplayBackend::Recording;
}

// --- playing back -----------------------------------------------------------------------------

std::string playedFile;  // the replay that plays, while Replaying

// Every line about a replay goes through here: its name and its text (the recording
// program's version) are the file's, and are shown made visible.
void tell(const std::string& line) { std::cerr << "Tervana: " << plat::visible(line) << "\n"; }

std::string replayName(const std::string& file) { return "the replay \"" + file + "\""; }

// A replay may ask for an island of billions of path segments, an hour of carving: whoever
// checks or watches one they were sent learns it at once, and then how far the carve is,
// every few seconds at first and then every half minute, with the time left at this
// machine's pace. Ctrl+C and SIGTERM end the program as ever.
class CarveReport {
  public:
    CarveReport(const std::string& file, int32_t segments) : name(replayName(file)), total(segments) {
        std::string note = longCarveNote(segments);
        if (note.empty()) return;
        tell(name + " " + note + " before it plays (Ctrl+C stops it)");
        thread = std::thread([this] { report(); });
    }
    ~CarveReport() {
        if (!thread.joinable()) return;
        {
            std::lock_guard lock(m);
            done = true;
        }
        changed.notify_all();
        thread.join();
    }
    CarveReport(const CarveReport&) = delete;
    CarveReport& operator=(const CarveReport&) = delete;

  private:
    std::string name;
    int64_t total;
    std::thread thread;
    std::mutex m;
    std::condition_variable changed;
    bool done = false;

    void report() {
        using namespace std::chrono;
        auto start = steady_clock::now();
        std::unique_lock lock(m);
        for (auto wait = seconds(5); !changed.wait_for(lock, wait, [this] { return done; }); wait = seconds(30)) {
            int64_t carved = CarvedSegments.load(std::memory_order_relaxed);
            if (carved + 4096 > total) return;  // carved; the rest of the world takes moments
            double spent = duration<double>(steady_clock::now() - start).count();
            int64_t left = carved > 0 ? int64_t(spent * double(total - carved) / double(carved)) : -1;
            tell("carving the island of " + name + ": " + std::to_string(carved * 100 / total) + " % (" +
                 std::to_string(carved / 1000000) + " of " + std::to_string(total / 1000000) +
                 " million path segments)" + (left < 0 ? "" : left < 120 ? ", about " + std::to_string(left) +
                 " seconds left" : ", about " + std::to_string(left / 60) + " minutes left"));
        }
    }
};

struct Verdict {
    uint32_t frames = 0;     // frames played
    uint32_t firstDiff = 0;  // the first frame after which the state differs; 0 when none did
    uint32_t partsAt = 0;    // the checkpoint that named the parts
    std::string parts;       // the parts that differ there
    std::string damage;      // a frame that could not be decoded
    bool viewerQuit = false;
};

std::string differingParts(const plat::Checkpoint& want) {
    plat::Checkpoint now = stateNow(want.frame);
    std::string out;
    for (int p = 0; p < plat::PartCount; ++p)
        if (now.parts[size_t(p)] != want.parts[size_t(p)]) out += std::string(out.empty() ? "" : ", ") + partNames[p];
    return out;
}

void differs(Verdict& v, uint32_t frame, const std::string& parts) {
    if (!v.firstDiff) v.firstDiff = frame;
    if (v.parts.empty() && !parts.empty()) v.parts = parts, v.partsAt = frame;
}

// Plays the frames until the recording ends, or, when checking, until the checkpoint after
// the first difference has said which parts differ.
Verdict playBack(plat::ReplayReader& r, plat::ReplayBackend& b, bool watching) {
    Verdict v;
    plat::FrameReads f;
    const plat::Checkpoint* checkpoint = nullptr;
    for (;;) {
        if (watching && b.viewerQuits()) {
            v.viewerQuit = true;
            return v;
        }
        if (!r.next(f, checkpoint, v.damage)) break;
        if (GameOver != 0) {
            differs(v, v.frames, "the end of the game");
            return v;
        }
        b.answer(f);
        playFrame();
        ++v.frames;
        if (!b.answeredExactly() || quickCheck() != f.check) differs(v, v.frames, "");
        if (checkpoint) {
            std::string parts = differingParts(*checkpoint);
            if (!parts.empty()) differs(v, v.frames, parts);
            if (v.firstDiff && !watching) return v;
        }
    }
    if (!v.damage.empty() || !r.cut.empty()) return v;
    if ((GameOver != 0) != (r.end == plat::EndGameOver)) differs(v, v.frames, "the end of the game");
    if (Player->EP != r.finalScore) differs(v, v.frames, "the score");
    return v;
}

// Exit code and message of a replay played through.
int verdictStatus(const plat::ReplayReader& r, const Verdict& v) {
    const std::string name = "\"" + r.file + "\"";
    if (v.firstDiff) {
        std::string where = v.parts.empty() ? "" : "; at frame " + std::to_string(v.partsAt) + " " + v.parts + " differ";
        tell("the replay " + name + " differs from this game from frame " + std::to_string(v.firstDiff) + " on" + where +
             " (recorded by Tervana " + r.header.program + ", this is " + TERVANA_VERSION + ")");
        return 1;
    }
    if (!v.damage.empty()) return tell(v.damage + " (the frames before it match)"), 2;
    if (!r.cut.empty()) {
        tell("the replay " + name + " ends early: " + r.cut + "; its " + std::to_string(v.frames) +
             " whole frames match, score " + std::to_string(Player ? Player->EP : 0));
        return 2;
    }
    std::cout << plat::visible(r.file) << ": " << v.frames << " frames, score " << Player->EP << ": every checkpoint matches"
              << std::endl;
    return 0;
}

bool loadReplay(plat::ReplayReader& r, const std::string& file, std::string& error) {
    if (!r.load(file, error)) return false;
    if (r.header.assets == assetFingerprint()) return true;
    error = "the replay \"" + file + "\" was recorded with other pictures and sounds than these (Tervana " + r.header.program + ")";
    return false;
}

// The recorded world on the given backend: the recorded seed and settings, the loading
// screen, the player's start. A window is always opened as a window.
int startFrom(const std::string& file, const plat::ReplayHeader& h, bool window) {
    resetGame();
    Replaying = true;
    playedFile = file;
    WorldSeed = h.seed;
    plat::seed(h.seed);
    ScreenWidth = h.config[0], ScreenHeight = h.config[1], ScreenDepth = window ? 0 : h.config[2], ScreenHertz = h.config[3];
    int32_t* params[] = {&TMap::segments, &TMap::lengthmin, &TMap::lengthmax, &TMap::widthmin, &TMap::widthmax, &TMap::roomsize, &TMap::roomchance};
    for (size_t i = 0; i < h.map.size(); ++i) *params[i] = h.map[i];
    TMap::paramsFixed = true;
    if (Tapp::openScreen() != 0) return 2;
    {
        CarveReport report(file, TMap::segments);
        if (Tapp::laden() != 0) return 2;
    }
    if (plat::quitRequested()) return 0;
    startPlay();
    return -1;
}

}  // namespace

// --- the game's side ------------------------------------------------------------------------------

std::string settingsSource() { return Replaying ? replayName(playedFile) : "config.txt"; }

std::string replayIslandTooSmall(long cells) {
    if (islandTooSmall(cells).empty()) return std::string();
    return replayName(playedFile) + " asks for an island of only " + std::to_string(cells) +
           " walkable cells (its recorded map.txt), too few for 3001 enemies and 5001 pick-ups (at least " +
           std::to_string(smallestIsland) + " are needed); no game was recorded on it";
}

void replayThrough(plat::ReplayBackend* b) {
    recording.writer.close();
    recording.backend = b;
    recording.started = recording.stopped = recording.told = false;
    recording.frames = 0;
}

void replayFrame() {
    if (!recording.backend || Replaying || recording.stopped) return;
    if (!recording.started) return startRecording();
    if (recordingNow()) closeFrame();
}

void replayEnd() {
    if (!recordingNow() || recording.stopped) return;
    recording.stopped = true;
    closeFrame();
    if (recording.writer.pendingFrames() > 0) recording.writer.checkpoint(stateNow(recording.frames));
    recording.writer.finish(GameOver != 0 ? plat::EndGameOver : plat::EndClosed, recording.frames, Player->EP);
    recording.backend->mode = plat::ReplayBackend::Passing;
    tellOnce();
}

OutsidePlay::OutsidePlay() : between(dynamic_cast<plat::ReplayBackend*>(plat::backendInUse())) {
    if (!between) return;
    mode = between->mode;
    between->mode = plat::ReplayBackend::Passing;
}

OutsidePlay::~OutsidePlay() {
    if (between) between->mode = plat::ReplayBackend::Mode(mode);
}

// No picture or sound shapes play: image sizes only decide what is drawn and where, sounds
// are only heard. What a replay needs is that every slot holds the same file, so the table
// of names is the fingerprint.
uint32_t assetFingerprint() {
    Hash h;
    for (const AssetFile& a : AssetFiles)
        for (const char* c = a.file; *c; ++c) h.word(uint8_t(*c));
    return h.h;
}

std::string versionLine() { return std::string("Tervana ") + TERVANA_VERSION + ", replay format " + std::to_string(plat::replayFormat); }

int checkReplay(const std::string& file) {
    plat::ReplayReader r;
    std::string error;
    bool loaded = loadReplay(r, file, error);
    // Named before anything else, so that every report of a check says which program made it.
    std::cout << "Tervana " << TERVANA_VERSION << " checks " << plat::visible(file)
              << (r.header.program.empty() ? "" : ", recorded by Tervana " + plat::visible(r.header.program)) << std::endl;
    if (!loaded) return tell(error), 2;
    plat::Backend* before = plat::backendInUse();
    SilentBackend quiet;
    plat::ReplayBackend b(quiet);
    plat::use(&b);
    int status = startFrom(file, r.header, false);
    if (status < 0) status = verdictStatus(r, playBack(r, b, false));
    else if (status != 0) tell("the world of " + replayName(file) + " cannot be made");
    Replaying = false;
    plat::use(before);
    return status;
}

int watchReplay(plat::ReplayBackend& b, const std::string& file) {
    plat::ReplayReader r;
    std::string error;
    if (!loadReplay(r, file, error)) {
        plat::reportError(error);
        return 2;
    }
    if (int status = choosePlayFolder(); status != 0) return status;
    int status = startFrom(file, r.header, true);
    if (status >= 0) return status;
    Verdict v = playBack(r, b, true);
    b.mode = plat::ReplayBackend::Passing;
    if (v.viewerQuit || plat::quitRequested()) return 0;
    if (GameOver != 0) {
        startScore();
        while (!scoreFrame())
            if (plat::quitRequested() || plat::keyHits(plat::KeyEscape) > 0) break;
    }
    return verdictStatus(r, v);
}
