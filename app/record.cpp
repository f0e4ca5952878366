// Every run records itself into last.replay: its input record frame by frame, and every
// second a mark of its state (the format is replay/format.h's).
#include "actors/actors.h"
#include "app.h"
#include "replay/format.h"
#include "state/assets.h"
#include "world/world.h"

#include <cstring>

namespace {

const char* const replayFile = "last.replay";

// --- the state a mark holds -------------------------------------------------------------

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

}  // namespace

StateMark stateNow(uint32_t frame) {
    StateMark c;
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


namespace {

// Whether this run records, and how far: armed by recordReplays, started at the first frame
// of play, stopped at its end. A replay that plays never arms it.
struct Recording {
    bool armed = false, started = false, stopped = false, told = false;
    plat::ReplayWriter writer;
    FrameCoder coder;
    std::string bytes;
    uint32_t frames = 0;
};
Recording recording;

uint32_t framesPerMark() { return ScreenHertz > 0 ? uint32_t(ScreenHertz) : 60u; }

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

}  // namespace

void recordReplays(bool on) {
    recording.writer.close();
    recording.armed = on;
    recording.started = recording.stopped = recording.told = false;
    recording.coder = FrameCoder{};
    recording.frames = 0;
}

// The header is written at the first frame, once loading has settled every setting.
void recordFrame(const FrameInput& in) {
    Recording& r = recording;
    if (!r.armed || r.stopped) return;
    if (!r.started) {
        r.started = true;
        if (!r.writer.open(replayFile, headerNow())) return tellOnce();
    }
    if (r.writer.failed()) return tellOnce();
    r.bytes.clear();
    r.coder.encode(ReplayFrame{in, quickCheck()}, r.bytes);
    r.writer.addFrame(r.bytes);
    if (++r.frames % framesPerMark() == 0) r.writer.mark(toFile(stateNow(r.frames)));
    tellOnce();
}

void recordEnd() {
    Recording& r = recording;
    if (!r.armed || !r.started || r.stopped) return;
    r.stopped = true;
    if (r.writer.pendingFrames() > 0) r.writer.mark(toFile(stateNow(r.frames)));
    r.writer.finish(GameOver != 0 ? plat::EndGameOver : plat::EndClosed, r.frames, Player ? Player->EP : 0);
    tellOnce();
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
