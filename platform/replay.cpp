// The replay file: the frames' bytes in chunks of a second, each closed by a mark of the
// state and a CRC, written as the run goes and read back whole (replay/REPLAY-FORMAT.txt).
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

void putU32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out += char(v >> (8 * i));
}
uint32_t crcOf(const char* p, size_t n) { return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(p), uInt(n))); }

void putMark(std::string& out, const ReplayMark& m) {
    putU32(out, m.frame);
    out += char(m.words.size());
    for (uint32_t w : m.words) putU32(out, w);
}

ReplayMark getMark(ByteCursor& c) {
    ReplayMark m;
    m.frame = c.u32();
    uint8_t n = c.byte();
    if (n > ReplayMark::mostWords || c.left() < 4u * n) c.ok = false;
    if (c.ok) m.words.resize(n);
    for (auto& w : m.words) w = c.u32();
    return m;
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

// --- bytes ------------------------------------------------------------------------------------

void putVarint(std::string& out, uint32_t v) {
    for (; v >= 0x80; v >>= 7) out += char(v | 0x80);
    out += char(v);
}

uint32_t ByteCursor::varint() {
    uint32_t v = 0;
    for (int shift = 0; shift < 35 && p < end; shift += 7) {
        uint8_t b = *p++;
        v |= uint32_t(b & 0x7f) << shift;
        if (!(b & 0x80)) return v;
    }
    ok = false;
    return 0;
}

uint32_t ByteCursor::u32() {
    if (end - p < 4) {
        ok = false;
        return 0;
    }
    uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    p += 4;
    return v;
}

uint8_t ByteCursor::byte() {
    if (p >= end) {
        ok = false;
        return 0;
    }
    return *p++;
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

void ReplayWriter::addFrame(std::string_view bytes) {
    if (!f) return;
    payload += bytes;
    ++frames;
}

void ReplayWriter::mark(const ReplayMark& m) {
    if (!f) return;
    std::string chunk(1, chunkTag);
    putU32(chunk, uint32_t(payload.size()));
    putU32(chunk, frames);
    chunk += payload;
    putMark(chunk, m);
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
    ByteCursor c{b, b + data.size()};
    if (data.size() < sizeof magic || std::memcmp(data.data(), magic, sizeof magic) != 0) {
        error = "it is not a Tervana replay";
        return false;
    }
    c.p += sizeof magic;
    uint8_t lo = c.byte(), hi = c.byte();
    uint16_t format = uint16_t(lo | hi << 8);
    if (c.ok && format != replayFormat)
        return error = "it has replay format " + std::to_string(format) + ", and this Tervana reads replay format " +
                       std::to_string(replayFormat) + " only", false;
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
        ByteCursor c{b + at, b + data.size()};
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
        if (!c.ok || c.left() < size_t(length)) {
            cut = "it is cut off" + where(at);
            return true;
        }
        Chunk k;
        k.bytes = std::string_view(data.data() + (c.p - b), length), k.count = count;
        c.p += length;
        k.mark = getMark(c);
        size_t covered = size_t(c.p - b) - at;
        uint32_t crc = c.u32();
        if (!c.ok) {
            cut = "it is cut off" + where(at);
            return true;
        }
        if (crc != crcOf(data.data() + at, covered) || count == 0 || count > length || k.mark.frame != frames + count) {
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

}  // namespace plat
