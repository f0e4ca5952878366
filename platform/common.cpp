// Backend-independent parts of the platform: dice, degrees, text conversion, files,
// frame pacing and key counting. Both backends and the tools share them.
#include "install.h"
#include "os.h"
#include "platform.h"
#include "twister.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <iostream>
#include <numbers>
#include <random>
#include <thread>

namespace plat {

static Backend* current = nullptr;

void use(Backend* b) { current = b; }

Backend& backend() { return *current; }

Backend* backendInUse() { return current; }

// A backend that keeps its input as calls: a key pressed and let go since the last frame
// counts as held. The pointer's travel is its distance from the place it was last moved to.
// Messages carry names and text from files and devices (a replay's version, a pad's name, a
// mapping line): shown as they are, such text could move the terminal's cursor, recolour it or
// fake a line of its own.
void reportError(const std::string& message) {
    std::string shown = visible(message);
    std::cerr << "Tervana: " << shown << std::endl;
    if (current) current->showError("Tervana", shown);
}

void reportWarning(const std::string& message) { std::cerr << "Tervana: " << visible(message) << std::endl; }

// Length of the well-formed UTF-8 sequence at `i`, or 0 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
static size_t utf8Length(std::string_view s, size_t i) {
    auto at = [&](size_t k) { return i + k < s.size() ? uint8_t(s[i + k]) : 0; };
    uint8_t c = at(0), lo = 0x80, hi = 0xbf;
    size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
    if (n == 0 || at(1) < lo || at(1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (at(k) < 0x80 || at(k) > 0xbf) return 0;
    return n;
}

std::string visible(std::string_view text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < text.size();) {
        uint8_t c = uint8_t(text[i]);
        size_t n = c >= 0x20 && c < 0x7f ? 1 : utf8Length(text, i);
        bool c1 = n == 2 && c == 0xc2 && uint8_t(text[i + 1]) < 0xa0;  // U+0080 to U+009F
        if (n == 0 || c1) n = 1;
        if (n == 1 && (c < 0x20 || c >= 0x7f)) {
            out += "\\x";
            out += digits[c >> 4], out += digits[c & 15];
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}

// --- random numbers ---------------------------------------------------------------------

// The holder's id is written before `diceHeld` is set and read after it is seen set. Each use
// of the generator pays one load and a branch that is never taken while nobody holds it.
static std::atomic<bool> diceHeld{false};
static std::thread::id diceHolder;

[[noreturn]] static void drawnBehindTheHoldersBack() {
    std::fputs("Tervana: a random number was drawn beside the thread that holds the dice; every seed's world "
               "would change\n", stderr);
    std::abort();
}

DiceHeld::DiceHeld() {
    diceHolder = std::this_thread::get_id();
    diceHeld.store(true, std::memory_order_release);
}

DiceHeld::~DiceHeld() { diceHeld.store(false, std::memory_order_release); }

static Twister& generator() {
    static Twister g(12345u);
    if (diceHeld.load(std::memory_order_acquire) && std::this_thread::get_id() != diceHolder) [[unlikely]]
        drawnBehindTheHoldersBack();
    return g;
}

Twister& dice() { return generator(); }

void seed(uint32_t s) { generator().seed(s); }

// Two outputs of a copy: two generators that give the same next 64 bits are taken as one.
uint32_t randomFingerprint() {
    Twister copy = generator();
    uint32_t a = copy(), b = copy();
    return a ^ (b * 0x9e3779b1u);
}

int rnd(int a, int b) {
    if (a > b) std::swap(a, b);
    uint64_t span = uint64_t(int64_t(b) - int64_t(a)) + 1;
    // A power of two divides the generator's range: no draw is turned down, and the low bits
    // are the remainder. The same answer as below, without its two divisions (a placement on
    // a small island makes millions of these draws).
    if ((span & (span - 1)) == 0) return int(int64_t(a) + int64_t(generator()() & (span - 1)));
    // Rejection keeps every value equally likely whatever the span.
    uint64_t limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
    uint64_t v;
    do v = generator()(); while (v >= limit);
    return int(int64_t(a) + int64_t(v % span));
}

double rndReal(double a, double b) {
    if (a > b) std::swap(a, b);
    double u = double(generator()()) / 4294967296.0;  // [0, 1)
    double r = a + (b - a) * u;
    return r < b ? r : a;  // rounding must never reach the upper bound
}

uint32_t systemSeed() {
    auto now = std::chrono::system_clock::now().time_since_epoch();
    auto us = std::chrono::duration_cast<std::chrono::microseconds>(now).count();
    return uint32_t(us) ^ uint32_t(uint64_t(us) >> 32);
}

bool parseSeed(std::string_view text, uint32_t& seed) {
    if (text.empty()) return false;
    while (text.size() > 1 && text[0] == '0') text.remove_prefix(1);  // 00000000001 is still 1
    if (text.size() > 10) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v > UINT32_MAX) return false;
    seed = uint32_t(v);
    return true;
}

// --- maths --------------------------------------------------------------------------------

// The game's own sine, cosine and arc tangent, so that every system computes the same bits:
// the C libraries of Linux and of Windows answer differently in the last bit for some angles,
// and a replay recorded on one must play the same on the other. Only IEEE operations in a
// fixed order (no library call but the exact fmod), to within an ulp or two of the true value.
// Angles are reduced in degrees, where the quadrants are exact, and 0, 90, 180 and 270 give
// exactly 0 and 1.

static constexpr double degToRad = std::numbers::pi / 180.0;

// c[0] + z (c[1] + z (c[2] + ...)), from the last term in.
template <size_t N>
static double series(double z, const std::array<double, N>& c) {
    double p = c[N - 1];
    for (size_t i = N - 1; i-- > 0;) p = c[i] + z * p;
    return p;
}

// The Taylor series of the sine and the cosine after their first terms, and of the arc
// tangent after its first: on 0 <= x <= pi/4, and on |u| <= 3/32, the terms fall below a tenth
// of an ulp by the last one kept.
static constexpr std::array<double, 8> sineTerms = {-1.0 / 6,        1.0 / 120,          -1.0 / 5040,
                                                    1.0 / 362880,    -1.0 / 39916800,    1.0 / 6227020800,
                                                    -1.0 / 1307674368000, 1.0 / 355687428096000};
static constexpr std::array<double, 8> cosineTerms = {1.0 / 24,          -1.0 / 720,           1.0 / 40320,
                                                      -1.0 / 3628800,    1.0 / 479001600,      -1.0 / 87178291200,
                                                      1.0 / 20922789888000, -1.0 / 6402373705728000};
static constexpr std::array<double, 9> arcTangentTerms = {-1.0 / 3,  1.0 / 5,  -1.0 / 7,  1.0 / 9, -1.0 / 11,
                                                          1.0 / 13,  -1.0 / 15, 1.0 / 17, -1.0 / 19};

static double sinNear(double x) { return x + x * (x * x) * series(x * x, sineTerms); }
static double cosNear(double x) { return 1.0 - 0.5 * (x * x) + (x * x) * (x * x) * series(x * x, cosineTerms); }
static double atanNear(double u) { return u + u * (u * u) * series(u * u, arcTangentTerms); }

// The sine of r + 90 * quarter degrees for 0 <= r < 360.
static double sineOfDegrees(double r, int quarter) {
    int q = r >= 270 ? 3 : r >= 180 ? 2 : r >= 90 ? 1 : 0;
    double x = r - 90.0 * q;  // exact: 90 q lies within a factor of two of r
    q = (q + quarter) & 3;
    // sin(x + 90 q): q 0 sin x, 1 cos x, 2 -sin x, 3 -cos x; beyond 45 degrees by the other
    // function of 90 - x, exact too.
    bool sine = q % 2 == 0;
    double v = x <= 45 ? (sine ? sinNear(x * degToRad) : cosNear(x * degToRad))
                       : (sine ? cosNear((90 - x) * degToRad) : sinNear((90 - x) * degToRad));
    return q >= 2 ? 0.0 - v : v;  // 0.0 - 0.0 is 0, not -0
}

// A turn's whole circles taken off exactly, and a negative angle by the symmetries: adding
// 360 to it would round off what a small angle has.
static double sineOrCosine(double deg, bool cosine) {
    if (!std::isfinite(deg)) return std::numeric_limits<double>::quiet_NaN();
    // Exact, with the sign of deg; within a turn already, fmod would give deg itself.
    double r = deg > -360 && deg < 360 ? deg : std::fmod(deg, 360.0);
    if (!std::signbit(r)) return sineOfDegrees(r, cosine);
    double v = sineOfDegrees(-r, cosine);
    return cosine ? v : 0.0 - v;
}

double sinDeg(double deg) { return sineOrCosine(deg, false); }
double cosDeg(double deg) { return sineOrCosine(deg, true); }

// atan(k/16) for k = 0 to 16, correctly rounded.
static constexpr double atanSixteenths[17] = {
    0.0, 0.06241880999595735, 0.12435499454676144, 0.18534794999569476, 0.24497866312686414, 0.3028848683749714,
    0.35877067027057225, 0.4124104415973873, 0.4636476090008061, 0.5123894603107377, 0.5585993153435624,
    0.6022873461349642, 0.6435011087932844, 0.6823165548747481, 0.7188299996216245, 0.7531512809621944,
    0.7853981633974483};

// atan t for 0 <= t <= 1: near 0 by the series; else atan(c) of the nearest sixteenth c,
// which is then no more than half again the result, plus atan of what is left,
// (t - c) / (1 + t c), at most 1/32.
static double atanUpToOne(double t) {
    if (t < 3.0 / 32) return atanNear(t);
    int k = int(t * 16 + 0.5);
    double c = k / 16.0;
    return atanSixteenths[k] + atanNear((t - c) / (1 + t * c));
}

// As std::atan2, in degrees: the quadrants by exact operations in degrees, zeros and
// infinities as the C library has them.
double atan2Deg(double y, double x) {
    if (std::isnan(x) || std::isnan(y)) return std::numeric_limits<double>::quiet_NaN();
    double a = std::fabs(y), b = std::fabs(x), d;
    if (a == 0 && b == 0) d = 0;
    else if (std::isinf(a) && std::isinf(b)) d = 45;
    else if (a <= b) d = atanUpToOne(a / b) / degToRad;
    else d = 90 - atanUpToOne(b / a) / degToRad;
    if (std::signbit(x)) d = 180 - d;
    return std::signbit(y) ? -d : d;
}

// --- text to integer ----------------------------------------------------------------------

static int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

// The conversion itself. `fits` says whether the number lies within 32 bits; where it does not,
// the value wraps like a 32-bit register, as the game has always read such a line.
static int32_t convert(std::string_view s, bool& fits) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') base = 16, ++i;
    else if (i < s.size() && s[i] == '%') base = 2, ++i;
    uint32_t value = 0;
    uint64_t magnitude = 0;  // held at 2^32 once beyond it, so it never wraps itself
    for (; i < s.size() && digitValue(s[i]) < base; ++i) {
        uint32_t digit = uint32_t(digitValue(s[i]));
        value = value * uint32_t(base) + digit;
        magnitude = std::min(magnitude * uint64_t(base) + digit, uint64_t(1) << 32);
    }
    fits = magnitude <= (negative ? uint64_t(1) << 31 : (uint64_t(1) << 31) - 1);
    if (negative) value = 0u - value;
    return int32_t(value);
}

int32_t textToInt(std::string_view s) {
    bool fits;
    return convert(s, fits);
}

bool textToIntFits(std::string_view s, int32_t& value) {
    bool fits;
    value = convert(s, fits);
    return fits;
}

// --- text for people ------------------------------------------------------------------------

// A UTF-8 character's later bytes are 10xxxxxx; every other byte starts one.
static bool startsCharacter(char c) { return (uint8_t(c) & 0xC0) != 0x80; }

static size_t characters(std::string_view s) {
    return size_t(std::count_if(s.begin(), s.end(), startsCharacter));
}

// The byte where the character after the first `n` of `s` begins.
static size_t afterCharacters(std::string_view s, size_t n) {
    size_t i = 0;
    for (size_t seen = 0; i < s.size(); ++i)
        if (startsCharacter(s[i]) && seen++ == n) break;
    return i;
}

// One line without line feeds: each word goes on the current line when it fits after a space,
// else it starts the next line in that space's place.
static void wrapLine(std::string_view line, size_t columns, std::string& out) {
    size_t used = 0;
    for (size_t at = 0, word = 0;; ++word) {
        size_t end = std::min(line.find(' ', at), line.size());
        std::string_view w = line.substr(at, end - at);
        size_t n = characters(w);
        if (word > 0 && used > 0 && used + 1 + n > columns) out += '\n', used = 0;
        else if (word > 0) out += ' ', ++used;
        while (n > columns) {  // a word longer than a line, which then starts a line of its own
            size_t cut = afterCharacters(w, columns);
            out.append(w.substr(0, cut)) += '\n';
            w.remove_prefix(cut), n -= columns;
        }
        out.append(w), used += n;
        if (end == line.size()) return;
        at = end + 1;
    }
}

std::string wrapText(std::string_view text, size_t columns) {
    if (columns == 0) return std::string(text);
    std::string out;
    for (size_t at = 0;;) {
        size_t end = std::min(text.find('\n', at), text.size());
        wrapLine(text.substr(at, end - at), columns, out);
        if (end == text.size()) return out;
        out += '\n';
        at = end + 1;
    }
}

// --- files --------------------------------------------------------------------------------

bool readFile(const std::string& name, std::string& out) {
    std::string why;
    FILE* f = openOwnFile(name, false, why);
    if (!f) return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

Switches switches() {
    Switches s;
    s.seed = environment("TERVANA_SEED");
    s.sweep = environment("TERVANA_SWEEP");
    s.frameLog = environment("TERVANA_FRAME_LOG");
    s.frameShots = environment("TERVANA_FRAME_SHOTS");
    s.startLog = environment("TERVANA_START_LOG");
    s.noBlit = std::getenv("TERVANA_NO_BLIT") != nullptr;
    s.noMessageBox = !environment("TERVANA_NO_MESSAGEBOX").empty();
    s.virtualPad = environment("TERVANA_VIRTUAL_PAD");
    return s;
}

void startMark(std::string_view what) {
    static std::FILE* log = [] {
        std::string name = switches().startLog, why;
        return name.empty() ? nullptr : openOwnFile(name, true, why);
    }();
    if (!log) return;
    using namespace std::chrono;
    long long us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    // The memory resident at each step, to see where the peak is made.
    std::fprintf(log, "%lld %.*s (resident %.1f MiB)\n", us, int(what.size()), what.data(),
                 double(residentBytes()) / 1048576.0);
    std::fflush(log);
}

std::string whereIs(const std::string& file) {
    size_t slash = file.find_last_of(pathSeparators);
    std::string folder = slash == std::string::npos ? currentDirectory() : file.substr(0, slash + 1);
    if (slash != std::string::npos && !absolutePath(file)) folder = currentDirectory() + "/" + folder;
    if (folder.empty()) return "in the current folder";  // its path can no longer be found
    return "in the folder \"" + folder + "\"";
}

static std::string baseName(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

LineReader::~LineReader() {
    if (f) std::fclose(static_cast<FILE*>(f));
}

void LineReader::fail(const std::string& why) {
    if (error.empty()) error = "cannot read \"" + baseName(name) + "\" " + whereIs(name) + ": " + why;
}

bool LineReader::open(const std::string& file) {
    name = file;
    error.clear();
    data.clear();
    pos = 0, lines = 0, started = false;
    if (f) std::fclose(static_cast<FILE*>(f)), f = nullptr;
    std::string why = whyUnreadable(file);
    if (why.empty()) f = openOwnFile(file, false, why);
    if (!why.empty()) fail(why);
    return f != nullptr;
}

void LineReader::openText(std::string text) {
    if (f) std::fclose(static_cast<FILE*>(f)), f = nullptr;
    name = "text", error.clear();
    data = std::move(text);
    pos = 0, lines = 0, started = false;
}

// Appends the next piece of the file to what is waiting; false at its end or on an error.
bool LineReader::refill() {
    if (!f) return false;
    char buf[4096];
    size_t n = std::fread(buf, 1, sizeof buf, static_cast<FILE*>(f));
    if (n == 0) {
        if (std::ferror(static_cast<FILE*>(f))) fail(std::strerror(errno));
        std::fclose(static_cast<FILE*>(f)), f = nullptr;
        return false;
    }
    data.erase(0, pos), pos = 0;
    data.append(buf, n);
    return true;
}

int LineReader::next() {
    if (pos == data.size() && !refill()) return -1;
    return uint8_t(data[pos++]);
}

std::string LineReader::readLine() {
    std::string line;
    if (!error.empty()) return line;
    if (!started) {  // some editors start a file with the UTF-8 byte order mark EF BB BF
        started = true;
        while (data.size() - pos < 3 && refill()) {}
        if (data.compare(pos, 3, "\xEF\xBB\xBF") == 0) pos += 3;
    }
    ++lines;
    for (size_t read = 0;; ++read) {
        if (read == longestLine) {
            fail("line " + std::to_string(lines) + " runs on for more than " + std::to_string(longestLine >> 20) +
                 " MiB without ending; this is not a settings file");
            return line;
        }
        int c = next();
        if (c < 0 || c == '\n' || c == 0) break;
        if (c != '\r' && line.size() < keptChars) line += char(c);
    }
    return line;
}

bool LineReader::atEnd() { return pos == data.size() && !refill(); }

static std::string describe(const std::string& file, const char* what) {
    return "cannot " + std::string(what) + " \"" + file + "\": " + std::strerror(errno);
}

bool FileWriter::create(const std::string& name) {
    file = name;
    error.clear();
    temp.clear();
    std::string why;
    f = openOwnFile(name, true, why);
    if (!f) error = "cannot create \"" + name + "\": " + why;
    return f != nullptr;
}

// A file written beside and then linked in: the system's own side (openBeside, putInPlace)
// differs by system.
bool FileWriter::add(const std::string& name) {
    file = target = name;
    error.clear();
    temp.clear();
    adding = true;
    return openBeside();
}

bool FileWriter::write(const void* data, size_t n) {
    if (!f || !error.empty()) return false;
    if (std::fwrite(data, 1, n, static_cast<FILE*>(f)) != n) error = describe(file, "write");
    return error.empty();
}

bool FileWriter::writeLine(std::string_view line) {
    return write(line.data(), line.size()) && write("\r\n", 2);
}

// Added, never replacing: when another start of the game placed the same copy a moment ago,
// theirs stays and counts.
bool copyFile(const std::string& from, const std::string& to, std::string& error) {
    std::string data;
    if (!readFile(from, data)) {
        error = describe(from, "read");
        return false;
    }
    FileWriter w;
    bool written = w.add(to) && w.write(data.data(), data.size()) && w.close();
    if (!written) error = w.error;
    return written;
}

// --- frame pacing ---------------------------------------------------------------------------

void Pacer::start(int framesPerSecond, int64_t now) {
    rate = framesPerSecond;
    next = now;
    frame = 0;
}

int64_t Pacer::wait(int64_t now) {
    if (rate <= 0) return 0;
    // Frame k of a second is due at base + k * 1000 / rate, so the remainder of
    // 1000 / rate is spread over the second and `rate` frames fill it exactly.
    int64_t base = next - int64_t(frame) * 1000 / rate;
    if (++frame == rate) base += 1000, frame = 0;
    int64_t due = base + int64_t(frame) * 1000 / rate;
    if (now > due) {  // late: no wait, and the schedule starts again from here
        next = now;
        frame = 0;
        return 0;
    }
    next = due;
    return due - now;
}

// --- key counting ---------------------------------------------------------------------------

void HeldClock::hold(bool on, int64_t now) {
    if (on == held) return;
    if (on) heldAt = now;
    else heldFor += now - heldAt;
    held = on;
}

// At a scale of exactly 1 the travel passes unchanged and nothing is ever carried.
int TurnScale::travel(int pixels) {
    double turned = pixels * perPixel + carry;
    double whole = std::trunc(turned);
    carry = turned - whole;
    return int(whole);
}

void KeyCounter::press(int vk, bool repeat) {
    if (vk < 0 || vk > 255) return;
    held[vk] = 1;
    if (!repeat) ++hits[vk];
}

void KeyCounter::release(int vk) {
    if (vk >= 0 && vk <= 255) held[vk] = 0;
}

bool KeyCounter::down(int vk) const { return vk >= 0 && vk <= 255 && held[vk] != 0; }

int KeyCounter::take(int vk) {
    if (vk < 0 || vk > 255) return 0;
    int n = hits[vk];
    hits[vk] = 0;
    return n;
}

}  // namespace plat
