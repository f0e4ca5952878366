// Replays: the record of one run (its settings, what it read of the input and the clock in
// every frame, and a checkpoint of its state every second), the file that holds it (see
// REPLAY-FORMAT.txt beside this file), and a backend that records those reads from another
// backend or answers them from a replay.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform.h"

namespace plat {

constexpr uint16_t replayFormat = 1;

// What makes a run what it is, apart from its input.
struct ReplayHeader {
    std::string program;  // the recording program's version, at most 255 bytes
    uint32_t seed = 0;
    std::array<int32_t, 4> config{};  // config.txt: width, height, depth, frame rate
    std::array<int32_t, 7> map{};     // map.txt, in file order
    uint32_t assets = 0;              // fingerprint of what of the assets shapes play
};

// The parts of the game's state that a checkpoint holds, each as a hash or a plain count.
enum StatePart { PartPlayer, PartFigures, PartShots, PartItems, PartDecals, PartScore, PartRandom, PartCount };

struct Checkpoint {
    uint32_t frame = 0;  // the state after this frame (frames count from 1)
    std::array<uint32_t, PartCount> parts{};
};

// Everything one frame read from the backend, by kind, in the order it was read, and a short
// hash of the state after the frame.
struct FrameReads {
    std::vector<uint8_t> held;     // keyDown and mouseDown
    std::vector<int32_t> hits;     // keyHits
    std::vector<int32_t> pointer;  // mouseX
    std::vector<int32_t> clock;    // millis
    uint16_t check = 0;
    void clear() { held.clear(), hits.clear(), pointer.clear(), clock.clear(), check = 0; }
};

// How a recorded run ended.
enum ReplayEnd { EndNone = 0, EndGameOver = 1, EndClosed = 2 };

// Encodes a frame relative to the one before (the format's delta and run-length coding).
struct FrameCoder {
    FrameReads last;
    int32_t lastClock = 0, lastPointer = 0;
    void encode(const FrameReads& f, std::string& out);
    // False when the bytes are no frame; `p` then points where decoding stopped.
    bool decode(const uint8_t*& p, const uint8_t* end, FrameReads& f);
};

// Writes a replay as the run goes: a chunk with the frames of each second and a checkpoint
// after them, pushed to the system at once, so that a crash or a kill leaves a replay readable
// up to its last second. A failure stops the writing and leaves `error` set; the run goes on.
//
// The file is the writer's own from the start: made under a name of its own beside the
// replay's (".last.replay.<pid>-<n>.recording"), it takes the replay's name as soon as its
// header is written, by a link and a rename, and keeps its own name too. So the replay's name
// always holds one run's replay, never a mix of two runs in one folder; a run killed at any
// point leaves its replay under the replay's name; and the end renames the finished replay
// into place again, so of two runs in one folder the one that ended last is left, whole.
// The replay's name is checked as every file the game writes: a link of the player's own is
// written through (the file it leads to is replaced), one that another user placed in a
// folder everyone may write to is refused, a device is written into as it is, and a named
// pipe, a socket or a folder is refused, without ever waiting.
struct ReplayWriter {
    std::string file, error;
    ReplayWriter() = default;
    ReplayWriter(const ReplayWriter&) = delete;
    ReplayWriter& operator=(const ReplayWriter&) = delete;
    ~ReplayWriter();
    // Replaces the replay at `name` with one of this header. It first removes what runs
    // killed while they recorded left beside it, where their replay is the one under `name`.
    bool open(const std::string& name, const ReplayHeader& h);
    void addFrame(const FrameReads& f);
    void checkpoint(const Checkpoint& c);  // ends the chunk of the frames added since the last
    void finish(ReplayEnd how, uint32_t frames, int32_t score);  // the end mark, then closes
    void close();  // without an end mark, as a run cut short leaves it
    bool failed() const { return !error.empty(); }
    uint32_t pendingFrames() const { return frames; }
    // The own name beside the replay while one is written under it; empty otherwise.
    const std::string& ownName() const { return own; }

  private:
    std::FILE* f = nullptr;
    std::string target;  // where the replay goes: `file`, or the file a link of the player's leads to
    std::string own;     // the writer's own name for its file
    FrameCoder coder;
    std::string payload;
    uint32_t frames = 0;
    bool openOwn();
    void placeNow();
    void putInPlace();
    void put(const std::string& bytes);
    void fail(const std::string& why);
};

// A replay read whole into memory and checked chunk by chunk before anything plays. Every
// message names the file. A cut-off file keeps its whole chunks: `cut` then says so.
struct ReplayReader {
    static constexpr size_t largest = size_t(64) << 20;  // bytes; ten minutes take well under 1 MB

    std::string file;
    ReplayHeader header;
    ReplayEnd end = EndNone;
    uint32_t frames = 0;      // whole frames the file holds
    int32_t finalScore = 0;   // from the end mark
    std::string cut;          // why the file ends early; empty when it has its end mark

    // False, with a message in `error`, for a file that is no replay, another format, a
    // damaged header or a damaged chunk.
    bool load(const std::string& name, std::string& error);
    // The next frame; false at the end or, with `error` set, for a frame that cannot be
    // decoded. `chunkEnd` is the checkpoint that follows the frame, or null inside a chunk.
    bool next(FrameReads& f, const Checkpoint*& chunkEnd, std::string& error);

  private:
    struct Chunk {
        size_t begin = 0, end = 0;  // payload bytes
        uint32_t frames = 0;
        Checkpoint check;
    };
    std::string data;
    std::vector<Chunk> chunks;
    size_t chunk = 0, pos = 0;
    uint32_t inChunk = 0;
    FrameCoder coder;
    bool readHeader(size_t& at, std::string& error);
    bool readChunks(size_t at, std::string& error);
};

// Stands between the game and another backend (in the game, always). Every call Backend has
// must be passed on here, or the game loses it silently: a call with a default in Backend
// would otherwise answer with that default. Passing, it only forwards; recording, it also
// keeps every value the game reads of the input and the clock for the frame under way;
// playing, it answers those reads from a replay's frame instead, and everything else (the
// pictures, the sounds, the window's close button) still goes to the other backend.
struct ReplayBackend : Backend {
    enum Mode { Passing, Recording, Playing };
    Backend& inner;
    Mode mode = Passing;
    FrameReads reads;  // recording: read so far; playing: the frame being answered
    explicit ReplayBackend(Backend& other) : inner(other) {}

    // Playing: starts answering from `f`. The frame's answers were all taken, no more and no
    // fewer, when `answeredExactly` is true afterwards.
    void answer(const FrameReads& f);
    bool answeredExactly() const;
    // The person watching asked to stop: close button, quit signal or Escape.
    bool viewerQuits();

    bool openGraphics(int w, int h, int depth, int rate, std::string& error) override {
        bool opened = inner.openGraphics(w, h, depth, rate, error);
        noDisplay = inner.noDisplay;
        return opened;
    }
    void closeGraphics() override { inner.closeGraphics(); }
    void present() override { inner.present(); }
    void clear() override { inner.clear(); }
    void setColor(int r, int g, int b) override { inner.setColor(r, g, b); }
    void setAlpha(double a) override { inner.setAlpha(a); }
    void setBlend(int m) override { inner.setBlend(m); }
    void setRotation(double d) override { inner.setRotation(d); }
    void setScale(double sx, double sy) override { inner.setScale(sx, sy); }
    void drawImage(const Image* i, double x, double y) override { inner.drawImage(i, x, y); }
    void drawRect(double x, double y, double w, double h) override { inner.drawRect(x, y, w, h); }
    void drawLine(double x1, double y1, double x2, double y2) override { inner.drawLine(x1, y1, x2, y2); }
    void drawText(std::string_view s, double x, double y) override { inner.drawText(s, x, y); }
    bool shows() override { return inner.shows(); }
    Image* loadImage(const std::string& file) override;
    Sound* loadSound(const std::string& file) override;
    void playSound(const Sound* s) override { inner.playSound(s); }
    bool keyDown(int vk) override;
    int keyHits(int vk) override;
    int mouseX() override;
    bool mouseDown(int button) override;
    void movePointer(int x, int y) override;
    void hidePointer() override { inner.hidePointer(); }
    bool quitRequested() override { return inner.quitRequested(); }
    int32_t millis() override;
    void showError(const std::string& t, const std::string& m) override { inner.showError(t, m); }
    bool canvasesOffered() override { return inner.canvasesOffered(); }
    Canvas* createCanvas(int w, int h) override { return inner.createCanvas(w, h); }
    bool drawInto(Canvas* c) override { return inner.drawInto(c); }
    void drawCanvas(const Canvas* c, int x, int y) override { inner.drawCanvas(c, x, y); }
    void releaseCanvas(Canvas* c) override { inner.releaseCanvas(c); }
    int focusLosses() override { return inner.focusLosses(); }
    bool focused() override { return inner.focused(); }
    int mouseHits(int b) override { return inner.mouseHits(b); }
    int mouseY() override { return inner.mouseY(); }
    void showPointer() override { inner.showPointer(); }
    void holdClock(bool held) override { inner.holdClock(held); }
    void setVolume(int percent) override { inner.setVolume(percent); }
    void setTurnScale(double perPixel) override { inner.setTurnScale(perPixel); }
    bool fullscreen() override { return inner.fullscreen(); }
    void setFullscreen(bool on) override { inner.setFullscreen(on); }
    void padFrame(int side, int weapon) override { inner.padFrame(side, weapon); }
    int padLosses() override { return inner.padLosses(); }
    void rumble(double strength, int ms) override { inner.rumble(strength, ms); }

  private:
    size_t nextHeld = 0, nextHit = 0, nextPointer = 0, nextClock = 0;
    bool overrun = false;
    bool held(bool live);
    int32_t take(const std::vector<int32_t>& v, size_t& next, int32_t live);
};

}  // namespace plat
