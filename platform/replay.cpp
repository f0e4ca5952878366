// The replay file: frames coded against the frame before, chunks of a second with a
// checkpoint and a CRC each, written as the run goes and read back whole (REPLAY-FORMAT.txt).
#include "replay.h"

#include "install.h"
#include "os.h"

#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace plat {

namespace {

constexpr char magic[8] = {'T', 'V', 'R', 'E', 'P', 'L', 'A', 'Y'};
constexpr char chunkTag = 'F', endTag = 'E';
// Far more than any frame reads (each shot reads the clock at most three times): a count
// beyond this is damage, and it bounds the memory one frame can ask for.
constexpr uint32_t mostReads = 1u << 20;

void putVarint(std::string& out, uint32_t v) {
    for (; v >= 0x80; v >>= 7) out += char(v | 0x80);
    out += char(v);
}
void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}
uint32_t zigzag(int32_t v) { return (uint32_t(v) << 1) ^ uint32_t(v >> 31); }
int32_t unzigzag(uint32_t u) { return int32_t(u >> 1) ^ -int32_t(u & 1); }
uint32_t crcOf(const char* p, size_t n) { return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(p), uInt(n))); }

// Reads little-endian numbers and varints, never past `end`; `ok` turns false for good once a
// read would.
struct Cursor {
    const uint8_t* p;
    const uint8_t* end;
    bool ok = true;
    uint32_t varint() {
        uint32_t v = 0;
        for (int shift = 0; shift < 35 && p < end; shift += 7) {
            uint8_t b = *p++;
            v |= uint32_t(b & 0x7f) << shift;
            if (!(b & 0x80)) return v;
        }
        ok = false;
        return 0;
    }
    uint32_t u32() {
        if (end - p < 4) {
            ok = false;
            return 0;
        }
        uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        p += 4;
        return v;
    }
    uint8_t byte() {
        if (p >= end) {
            ok = false;
            return 0;
        }
        return *p++;
    }
    size_t left() const { return size_t(end - p); }
};

// Flags of a frame's first byte: which kinds of reads differ from the frame before.
enum : uint8_t { NewHeld = 1, NewHits = 2, NewPointer = 4 };

void putHeld(std::string& out, const std::vector<uint8_t>& held) {
    putVarint(out, uint32_t(held.size()));
    for (size_t i = 0; i < held.size(); i += 8) {
        uint8_t bits = 0;
        for (size_t j = 0; j < 8 && i + j < held.size(); ++j) bits |= uint8_t(held[i + j] ? 1 << j : 0);
        out += char(bits);
    }
}

bool getHeld(Cursor& c, std::vector<uint8_t>& held) {
    uint32_t n = c.varint();
    if (!c.ok || n > mostReads || (n + 7) / 8 > c.left()) return false;
    held.resize(n);
    for (uint32_t i = 0; i < n; i += 8) {
        uint8_t bits = c.byte();
        for (uint32_t j = 0; j < 8 && i + j < n; ++j) held[i + j] = (bits >> j) & 1;
    }
    return true;
}

// Values as differences from the value read before them, across frames.
void putDeltas(std::string& out, const std::vector<int32_t>& v, int32_t& last) {
    putVarint(out, uint32_t(v.size()));
    for (int32_t x : v) putVarint(out, zigzag(int32_t(uint32_t(x) - uint32_t(last)))), last = x;
}

bool getDeltas(Cursor& c, std::vector<int32_t>& v, int32_t& last) {
    uint32_t n = c.varint();
    if (!c.ok || n > mostReads || n > c.left()) return false;
    v.resize(n);
    for (auto& x : v) x = last = int32_t(uint32_t(last) + uint32_t(unzigzag(c.varint())));
    return c.ok;
}

// The clock as runs of equal steps: most reads of a frame come within the same millisecond.
void putClock(std::string& out, const std::vector<int32_t>& v, int32_t& last) {
    std::string runs;
    uint32_t count = 0;
    for (size_t i = 0; i < v.size();) {
        uint32_t step = uint32_t(v[i]) - uint32_t(last);
        size_t j = i + 1;
        while (j < v.size() && uint32_t(v[j]) - uint32_t(v[j - 1]) == step) ++j;
        putVarint(runs, zigzag(int32_t(step)));
        putVarint(runs, uint32_t(j - i));
        ++count;
        last = v[j - 1], i = j;
    }
    putVarint(out, count);
    out += runs;
}

bool getClock(Cursor& c, std::vector<int32_t>& v, int32_t& last) {
    uint32_t runs = c.varint();
    if (!c.ok || runs > c.left()) return false;
    v.clear();
    for (uint32_t r = 0; r < runs; ++r) {
        uint32_t step = uint32_t(unzigzag(c.varint()));
        uint32_t n = c.varint();
        if (!c.ok || n == 0 || n > mostReads - v.size()) return false;
        for (uint32_t i = 0; i < n; ++i) v.push_back(last = int32_t(uint32_t(last) + step));
    }
    return true;
}

void putCheckpoint(std::string& out, const Checkpoint& c) {
    putU32(out, c.frame);
    for (uint32_t p : c.parts) putU32(out, p);
}

Checkpoint getCheckpoint(Cursor& c) {
    Checkpoint k;
    k.frame = c.u32();
    for (auto& p : k.parts) p = c.u32();
    return k;
}

std::string headerBytes(const ReplayHeader& h) {
    std::string out(magic, sizeof magic);
    out += char(replayFormat & 0xff), out += char(replayFormat >> 8);
    std::string program = h.program.substr(0, 255);
    out += char(program.size());
    out += program;
    putU32(out, h.seed);
    for (int32_t v : h.config) putU32(out, uint32_t(v));
    for (int32_t v : h.map) putU32(out, uint32_t(v));
    putU32(out, h.assets);
    putU32(out, crcOf(out.data(), out.size()));
    return out;
}

}  // namespace

// --- frames -----------------------------------------------------------------------------------

void FrameCoder::encode(const FrameReads& f, std::string& out) {
    uint8_t flags = uint8_t((f.held != last.held ? NewHeld : 0) | (f.hits != last.hits ? NewHits : 0) |
                            (f.pointer != last.pointer ? NewPointer : 0));
    out += char(flags);
    if (flags & NewHeld) putHeld(out, f.held);
    int32_t zero = 0;  // press counts are mostly 0: each frame's start from 0
    if (flags & NewHits) putDeltas(out, f.hits, zero);
    if (flags & NewPointer) putDeltas(out, f.pointer, lastPointer);
    putClock(out, f.clock, lastClock);
    out += char(f.check & 0xff), out += char(f.check >> 8);
    last.held = f.held, last.hits = f.hits, last.pointer = f.pointer;
    if (!f.pointer.empty()) lastPointer = f.pointer.back();
}

bool FrameCoder::decode(const uint8_t*& p, const uint8_t* end, FrameReads& f) {
    Cursor c{p, end};
    uint8_t flags = c.byte();
    bool ok = c.ok && flags < 8;
    f.held = last.held, f.hits = last.hits, f.pointer = last.pointer;
    if (ok && (flags & NewHeld)) ok = getHeld(c, f.held);
    int32_t zero = 0;
    if (ok && (flags & NewHits)) ok = getDeltas(c, f.hits, zero);
    if (ok && (flags & NewPointer)) ok = getDeltas(c, f.pointer, lastPointer);
    if (ok) ok = getClock(c, f.clock, lastClock);
    uint8_t lo = c.byte(), hi = c.byte();
    f.check = uint16_t(lo | hi << 8);
    p = c.p;
    if (!ok || !c.ok) return false;
    last.held = f.held, last.hits = f.hits, last.pointer = f.pointer;
    if (!f.pointer.empty()) lastPointer = f.pointer.back();
    return true;
}

// --- writing ----------------------------------------------------------------------------------

namespace {

// ".<name>.<pid>-<serial>.recording" beside `path`. Not the shape of removeStaleTemporaries'
// names: a killed run's replay may be under no other name (another run took the replay's
// name meanwhile), and the player needs it.
const char* const ownTail = ".recording";

std::string folderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string ownNameBeside(const std::string& path) {
    static unsigned serial = 0;
    std::string folder = folderOf(path);
    return folder + "." + path.substr(folder.size()) + "." + std::to_string(processId()) + "-" +
           std::to_string(serial++) + ownTail;
}

// The pid in an own name of a replay called `base`, or 0 for any other name.
long recorderOf(const std::string& entry, const std::string& base) {
    std::string head = "." + base + ".";
    size_t tail = std::strlen(ownTail);
    if (entry.size() <= head.size() + tail || entry.compare(0, head.size(), head) != 0 ||
        entry.compare(entry.size() - tail, tail, ownTail) != 0)
        return 0;
    std::string middle = entry.substr(head.size(), entry.size() - head.size() - tail);
    size_t dash = middle.find('-');
    if (dash == 0 || dash == std::string::npos || dash + 1 == middle.size() || dash > 10 ||
        middle.find_first_not_of("0123456789-") != std::string::npos || middle.find('-', dash + 1) != std::string::npos)
        return 0;
    return std::stol(middle.substr(0, dash));
}

// What runs killed while they recorded left: their own names. One that is the replay at
// `target` (under both names) goes; the replay stays. One whose run was followed by another
// that took the replay's name is the only name of that killed run's replay, and stays for the
// player. Those of runs still going (of any user) are theirs.
void tidyKilled(const std::string& target) {
    std::string folder = folderOf(target), base = target.substr(folder.size());
    if (!fileExists(target)) return;
    for (const std::string& entry : filesIn(folder.empty() ? "." : folder)) {
        long pid = recorderOf(entry, base);
        if (processEnded(pid) && sameFile(folder + entry, target)) removeName(folder + entry);
    }
}

}  // namespace

ReplayWriter::~ReplayWriter() { close(); }

void ReplayWriter::close() {
    if (f) std::fclose(f);
    f = nullptr;
    putInPlace();
    payload.clear();
    frames = 0;
    coder = {};
}

// The replay's name keeps what was written of whole seconds; the own name goes.
void ReplayWriter::fail(const std::string& why) {
    if (error.empty()) error = "cannot write the replay \"" + file + "\" " + whereIs(file) + ": " + why;
    if (f) std::fclose(f), f = nullptr;
    if (!own.empty()) removeName(own), own.clear();
}

void ReplayWriter::put(const std::string& bytes) {
    if (!f) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fflush(f) != 0)
        return fail(std::strerror(errno));
    // Start writing the second out to the disk now, without waiting for it, so that even a
    // power cut loses little more than the last second.
    startWriteBack(f);
}

bool ReplayWriter::openOwn() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = ownNameBeside(target);
        f = createNew(name);
        if (!f && errno == EEXIST) continue;
        if (!f) return fail(std::strerror(errno)), false;
        own = name;
        return true;
    }
    return fail("no free name beside it"), false;
}

// A second name made for the file and renamed onto the replay's replaces it in one step.
void ReplayWriter::placeNow() {
    std::string side = ownNameBeside(target);
    if (addName(own, side)) {
        if (renameOnto(side, target)) return;
        int why = errno;
        removeName(side);
        return fail(std::strerror(why));
    }
    // A file system without hard links (such as FAT): the file gives up its own name, and a
    // run in the same folder that takes the replay's name later keeps it.
    if (!renameOnto(own, target)) return fail(std::strerror(errno));
    own.clear();
}

// Renaming a name onto another name of the same file changes nothing, so the own name is
// removed after: it is gone already when the rename moved it.
void ReplayWriter::putInPlace() {
    if (own.empty()) return;
    if (!renameOnto(own, target) && error.empty())
        error = "cannot put the replay \"" + file + "\" in place " + whereIs(file) + ": " + std::strerror(errno);
    removeName(own);
    own.clear();
}

bool ReplayWriter::open(const std::string& name, const ReplayHeader& h) {
    close();
    file = name;
    error.clear();
    if (plantedLink(name))
        return fail("it is a link that another user placed in a folder everyone can write to, so it may point at "
                    "any file of yours; the link and its file are left alone"), false;
    target = followLinks(name);
    if (notPlainFile(target)) {
        std::string why;  // a device such as /dev/null is written into; the rest is refused
        f = openOwnFile(target, true, why);
        if (!f) return fail(why), false;
    } else {
        tidyKilled(target);
        if (!openOwn()) return false;
    }
    put(headerBytes(h));
    if (f && !own.empty()) placeNow();
    return !failed();
}

void ReplayWriter::addFrame(const FrameReads& fr) {
    if (!f) return;
    coder.encode(fr, payload);
    ++frames;
}

void ReplayWriter::checkpoint(const Checkpoint& c) {
    if (!f) return;
    std::string chunk(1, chunkTag);
    putU32(chunk, uint32_t(payload.size()));
    putU32(chunk, frames);
    chunk += payload;
    putCheckpoint(chunk, c);
    putU32(chunk, crcOf(chunk.data(), chunk.size()));
    payload.clear();
    frames = 0;
    put(chunk);
}

void ReplayWriter::finish(ReplayEnd how, uint32_t total, int32_t score) {
    if (!f) return;
    std::string mark(1, endTag);
    mark += char(how);
    putU32(mark, total);
    putU32(mark, uint32_t(score));
    putU32(mark, crcOf(mark.data(), mark.size()));
    put(mark);
    std::FILE* done = f;
    f = nullptr;
    if (done && std::fclose(done) != 0) fail(std::strerror(errno));
    putInPlace();
}

// --- reading ----------------------------------------------------------------------------------

bool ReplayReader::readHeader(size_t& at, std::string& error) {
    auto* b = reinterpret_cast<const uint8_t*>(data.data());
    Cursor c{b, b + data.size()};
    if (data.size() < sizeof magic || std::memcmp(data.data(), magic, sizeof magic) != 0) {
        error = "it is not a Tervana replay";
        return false;
    }
    c.p += sizeof magic;
    uint8_t lo = c.byte(), hi = c.byte();
    uint16_t format = uint16_t(lo | hi << 8);
    if (c.ok && format != replayFormat)
        return error = "it has replay format " + std::to_string(format) + "; this Tervana reads format " +
                       std::to_string(replayFormat), false;
    uint8_t len = c.byte();
    if (c.ok && c.left() >= len) header.program.assign(reinterpret_cast<const char*>(c.p), len), c.p += len;
    else c.ok = false;
    header.seed = c.u32();
    for (auto& v : header.config) v = int32_t(c.u32());
    for (auto& v : header.map) v = int32_t(c.u32());
    header.assets = c.u32();
    size_t covered = size_t(c.p - b);
    uint32_t crc = c.u32();
    if (!c.ok) {
        error = "it is cut off inside its header";
        return false;
    }
    if (crc != crcOf(data.data(), covered)) {
        error = "its header is damaged";
        return false;
    }
    // The game starts no run on a screen it cannot show, so no run recorded this one.
    int32_t w = header.config[0], h = header.config[1];
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        error = "its header asks for a screen of " + std::to_string(w) + " x " + std::to_string(h) +
                " pixels, which no game can show (its recorded config.txt is damaged)";
        return false;
    }
    at = size_t(c.p - b);
    return true;
}

bool ReplayReader::readChunks(size_t at, std::string& error) {
    auto* b = reinterpret_cast<const uint8_t*>(data.data());
    auto where = [&](size_t off) { return " at byte " + std::to_string(off) + " (after frame " + std::to_string(frames) + ")"; };
    while (at < data.size()) {
        Cursor c{b + at, b + data.size()};
        uint8_t tag = c.byte();
        if (tag == endTag) {
            uint8_t how = c.byte();  // checked before it becomes a ReplayEnd
            uint32_t total = c.u32();
            finalScore = int32_t(c.u32());
            size_t covered = size_t(c.p - b) - at;
            uint32_t crc = c.u32();
            if (!c.ok) {
                cut = "it is cut off in its end mark";
                return true;
            }
            if (crc != crcOf(data.data() + at, covered) || (how != EndGameOver && how != EndClosed) || total != frames) {
                error = "it is damaged" + where(at);
                return false;
            }
            end = ReplayEnd(how);
            if (c.left() != 0) {
                error = "it goes on after its end mark" + where(size_t(c.p - b));
                return false;
            }
            return true;
        }
        if (tag != chunkTag) {
            error = "it is damaged" + where(at);
            return false;
        }
        uint32_t length = c.u32(), count = c.u32();
        if (!c.ok || c.left() < size_t(length) + 4 * (PartCount + 2)) {
            cut = "it is cut off" + where(at);
            return true;
        }
        Chunk k;
        k.begin = size_t(c.p - b), k.end = k.begin + length, k.frames = count;
        c.p += length;
        k.check = getCheckpoint(c);
        size_t covered = size_t(c.p - b) - at;
        uint32_t crc = c.u32();
        if (crc != crcOf(data.data() + at, covered) || count == 0 || count > length || k.check.frame != frames + count) {
            error = "it is damaged" + where(at);
            return false;
        }
        frames += count;
        chunks.push_back(k);
        at = size_t(c.p - b);
    }
    cut = "it is cut off after frame " + std::to_string(frames) + " (it has no end mark)";
    return true;
}

bool ReplayReader::load(const std::string& name, std::string& error) {
    file = name;
    std::string why;
    if (!readBounded(name, largest, data, why)) {
        error = "cannot read the replay \"" + name + "\": " + why;
        return false;
    }
    size_t at = 0;
    bool ok = readHeader(at, why) && readChunks(at, why);
    if (!ok) error = "the file \"" + name + "\" cannot be played: " + why;
    return ok;
}

bool ReplayReader::next(FrameReads& f, const Checkpoint*& chunkEnd, std::string& error) {
    chunkEnd = nullptr;
    if (chunk >= chunks.size()) return false;
    const Chunk& k = chunks[chunk];
    if (inChunk == 0) pos = k.begin;
    auto* b = reinterpret_cast<const uint8_t*>(data.data());
    const uint8_t* p = b + pos;
    if (!coder.decode(p, b + k.end, f)) {
        error = "the file \"" + file + "\" is damaged in frame " + std::to_string(k.check.frame - k.frames + inChunk + 1);
        chunk = chunks.size();
        return false;
    }
    pos = size_t(p - b);
    if (++inChunk < k.frames) return true;
    if (pos != k.end) {
        error = "the file \"" + file + "\" is damaged in the chunk ending at frame " + std::to_string(k.check.frame);
        chunk = chunks.size();
        return false;
    }
    chunkEnd = &k.check;
    ++chunk, inChunk = 0;
    return true;
}

// --- the backend between -------------------------------------------------------------------------

void ReplayBackend::answer(const FrameReads& f) {
    mode = Playing;
    reads = f;
    nextHeld = nextHit = nextPointer = nextClock = 0;
    overrun = false;
}

bool ReplayBackend::answeredExactly() const {
    return !overrun && nextHeld == reads.held.size() && nextHit == reads.hits.size() &&
           nextPointer == reads.pointer.size() && nextClock == reads.clock.size();
}

bool ReplayBackend::viewerQuits() { return inner.quitRequested() || inner.keyHits(KeyEscape) > 0; }

// The game reads the backend's loadError after a failed load; it is the inner backend's.
Image* ReplayBackend::loadImage(const std::string& file) {
    Image* i = inner.loadImage(file);
    loadError = inner.loadError;
    return i;
}

Sound* ReplayBackend::loadSound(const std::string& file) {
    Sound* s = inner.loadSound(file);
    loadError = inner.loadError;
    return s;
}

// A replayed game that reads more than its recording holds has already gone its own way; it
// gets the last answer again (or nothing), and the frame counts as not answered exactly.
bool ReplayBackend::held(bool live) {
    if (mode == Recording) reads.held.push_back(live);
    if (mode != Playing) return live;
    if (nextHeld < reads.held.size()) return reads.held[nextHeld++] != 0;
    overrun = true;
    return false;
}

int32_t ReplayBackend::take(const std::vector<int32_t>& v, size_t& next, int32_t fallback) {
    if (next < v.size()) return v[next++];
    overrun = true;
    return v.empty() ? fallback : v.back();
}

bool ReplayBackend::keyDown(int vk) { return mode == Playing ? held(false) : held(inner.keyDown(vk)); }
bool ReplayBackend::mouseDown(int button) { return mode == Playing ? held(false) : held(inner.mouseDown(button)); }

int ReplayBackend::keyHits(int vk) {
    if (mode == Playing) return take(reads.hits, nextHit, 0);
    int n = inner.keyHits(vk);
    if (mode == Recording) reads.hits.push_back(n);
    return n;
}

int ReplayBackend::mouseX() {
    if (mode == Playing) return take(reads.pointer, nextPointer, 0);
    int x = inner.mouseX();
    if (mode == Recording) reads.pointer.push_back(x);
    return x;
}

int32_t ReplayBackend::millis() {
    if (mode == Playing) return take(reads.clock, nextClock, clockStart);
    int32_t t = inner.millis();
    if (mode == Recording) reads.clock.push_back(t);
    return t;
}

// A replay's pointer is its own: the viewer's is left where it is.
void ReplayBackend::movePointer(int x, int y) {
    if (mode != Playing) inner.movePointer(x, y);
}

}  // namespace plat
