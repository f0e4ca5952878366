// Backend-independent parts of the platform: dice, degrees, text conversion, files,
// frame pacing and key counting. Both backends and the tools share them.
#include "platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <random>

namespace plat {

static Backend* current = nullptr;

void use(Backend* b) { current = b; }

Backend& backend() { return *current; }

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
    FILE* f = std::fopen(name.c_str(), "rb");
    if (!f) return false;
    out.clear();
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool fileExists(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

bool changeDirectory(const std::string& path) { return ::chdir(path.c_str()) == 0; }

std::string currentDirectory() {
    char buf[4096];
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

bool makeDirectory(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return ::mkdir(path.c_str(), 0755) == 0;
}

bool LineReader::open(const std::string& file) {
    pos = 0;
    return readFile(file, data);
}

void LineReader::openText(std::string text) {
    data = std::move(text);
    pos = 0;
}

std::string LineReader::readLine() {
    std::string line;
    bool ended = false;  // a zero byte ends the line; the rest of it is skipped
    while (pos < data.size()) {
        char c = data[pos++];
        if (c == '\n') break;
        if (c == '\0') ended = true;
        if (!ended && c != '\r') line += c;
    }
    return line;
}

static std::string describe(const std::string& file, const char* what) {
    return "cannot " + std::string(what) + " \"" + file + "\": " + std::strerror(errno);
}

bool FileWriter::create(const std::string& name) {
    file = name;
    error.clear();
    written = 0;
    cutAtClose = false;
    f = std::fopen(name.c_str(), "wb");
    if (!f) error = describe(name, "create");
    return f != nullptr;
}

bool FileWriter::overwrite(const std::string& name) {
    struct stat st;
    if (::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return create(name);
    file = name;
    error.clear();
    written = 0;
    f = std::fopen(name.c_str(), "r+b");
    if (!f) return create(name);  // not writable in place: create says why it fails
    cutAtClose = true;
    return true;
}

bool FileWriter::write(const void* data, size_t n) {
    if (!f || !error.empty()) return false;
    if (std::fwrite(data, 1, n, static_cast<FILE*>(f)) != n) error = describe(file, "write");
    written += n;
    return error.empty();
}

bool FileWriter::writeLine(std::string_view line) {
    return write(line.data(), line.size()) && write("\r\n", 2);
}

bool FileWriter::close() {
    if (!f) return false;
    FILE* fp = static_cast<FILE*>(f);
    f = nullptr;
    if (std::fflush(fp) != 0 && error.empty()) error = describe(file, "write");
    if (cutAtClose && error.empty() && ::ftruncate(fileno(fp), off_t(written)) != 0) error = describe(file, "write");
    if (std::fclose(fp) != 0 && error.empty()) error = describe(file, "close");
    return error.empty();
}

FileWriter::~FileWriter() {
    if (f) std::fclose(static_cast<FILE*>(f));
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
