// Backend-independent parts of the platform: dice, degrees, text conversion, files,
// frame pacing and key counting. Both backends and the tools share them.
#include "install.h"
#include "os.h"
#include "platform.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <iostream>
#include <random>

namespace plat {

static Backend* current = nullptr;

void use(Backend* b) { current = b; }

Backend& backend() { return *current; }

Backend* backendInUse() { return current; }

void reportError(const std::string& message) {
    std::cerr << "Tervana: " << message << std::endl;
    if (current) current->showError("Tervana", message);
}

void reportWarning(const std::string& message) { std::cerr << "Tervana: " << message << std::endl; }

// --- random numbers ---------------------------------------------------------------------

static std::mt19937& generator() {
    static std::mt19937 g(12345u);
    return g;
}

void seed(uint32_t s) { generator().seed(s); }

// Two outputs of a copy: two generators that give the same next 64 bits are taken as one.
uint32_t randomFingerprint() {
    std::mt19937 copy = generator();
    uint32_t a = copy(), b = copy();
    return a ^ (b * 0x9e3779b1u);
}

int rnd(int a, int b) {
    if (a > b) std::swap(a, b);
    uint64_t span = uint64_t(int64_t(b) - int64_t(a)) + 1;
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

static constexpr double degToRad = 3.14159265358979323846 / 180.0;

double sinDeg(double deg) { return std::sin(deg * degToRad); }
double cosDeg(double deg) { return std::cos(deg * degToRad); }
double atan2Deg(double y, double x) { return std::atan2(y, x) / degToRad; }

// --- text to integer ----------------------------------------------------------------------

static int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 99;
}

int32_t textToInt(std::string_view s) {
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int base = 10;
    if (i < s.size() && s[i] == '$') base = 16, ++i;
    else if (i < s.size() && s[i] == '%') base = 2, ++i;
    uint32_t value = 0;  // wraps like a 32-bit register on absurdly long numbers
    for (; i < s.size() && digitValue(s[i]) < base; ++i) value = value * uint32_t(base) + uint32_t(digitValue(s[i]));
    if (negative) value = 0u - value;
    return int32_t(value);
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
