// The replay file, byte by byte: its header, chunks of a second's frames each closed by a mark
// of the state, and an end mark; written as the run goes and read back whole. What a frame's
// bytes and a mark's words mean is the game's (see REPLAY-FORMAT.txt in replay/).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace plat {

// Format 1 stored every read of the input in its order; format 2 stores one record a frame.
constexpr uint16_t replayFormat = 2;

// What makes a run what it is, apart from its input.
struct ReplayHeader {
    std::string program;  // the recording program's version, at most 255 bytes
    uint32_t seed = 0;
    std::array<int32_t, 4> config{};  // config.txt: width, height, depth, frame rate
    std::array<int32_t, 7> map{};     // map.txt, in file order
    uint32_t assets = 0;              // fingerprint of what of the assets shapes play
};

// The state after a frame, as words the game computes; a file holds at most `mostWords`.
struct ReplayMark {
    static constexpr size_t mostWords = 64;
    uint32_t frame = 0;  // the state after this frame (frames count from 1)
    std::vector<uint32_t> words;
};

// Bytes as the format writes them: little-endian words, varints of 7 bits a byte (low bits
// first, the top bit on every byte but the last), signed numbers zigzagged.
void putVarint(std::string& out, uint32_t v);
inline uint32_t zigzag(int32_t v) { return (uint32_t(v) << 1) ^ uint32_t(v >> 31); }
inline int32_t unzigzag(uint32_t u) { return int32_t(u >> 1) ^ -int32_t(u & 1); }
// Reads them, never past `end`; `ok` turns false for good once a read would.
struct ByteCursor {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
    uint32_t varint();
    uint32_t u32();
    uint8_t byte();
    size_t left() const { return size_t(end - p); }
};

// How a recorded run ended.
enum ReplayEnd { EndNone = 0, EndGameOver = 1, EndClosed = 2 };

// Writes a replay as the run goes: a chunk with the frames of each second and a mark of the state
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
    void addFrame(std::string_view bytes);  // one frame, as the game coded it
    void mark(const ReplayMark& m);         // ends the chunk of the frames added since the last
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

    // A second of frames: `count` frames coded one after the other in `bytes`, then the mark.
    struct Chunk {
        std::string_view bytes;
        uint32_t count = 0;
        ReplayMark mark;
    };
    std::vector<Chunk> chunks;

    // False, with a message in `error`, for a file that is no replay, another format (naming
    // the file and both versions), a damaged header or a damaged chunk.
    bool load(const std::string& name, std::string& error);

  private:
    std::string data;
    bool readHeader(size_t& at, std::string& error);
    bool readChunks(size_t at, std::string& error);
};

}  // namespace plat
