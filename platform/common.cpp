// Backend-independent parts of the platform: dice, degrees, text conversion, files,
// frame pacing and key counting. Both backends and the tools share them.
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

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

static volatile std::sig_atomic_t quitSignal = 0;

static void onQuitSignal(int) { quitSignal = 1; }

void catchQuitSignals() {
    std::signal(SIGTERM, onQuitSignal);
    std::signal(SIGINT, onQuitSignal);
}

bool quitSignalled() { return quitSignal != 0; }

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

bool parseSeed(std::string_view text, uint32_t& seed) {
    if (text.empty() || text.size() > 10) return false;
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

std::string whereIs(const std::string& file) {
    size_t slash = file.rfind('/');
    std::string folder = slash == std::string::npos ? currentDirectory() : file.substr(0, slash + 1);
    if (slash != std::string::npos && file[0] != '/') folder = currentDirectory() + "/" + folder;
    return "in the folder \"" + folder + "\"";
}

std::string whyUnreadable(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) return errno == ENOENT ? "not found" : std::strerror(errno);
    if (S_ISDIR(st.st_mode)) return "it is a folder, not a file";
    if (::access(file.c_str(), R_OK) != 0) return std::strerror(errno);
    return "";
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
    if (why.empty()) {
        f = std::fopen(file.c_str(), "rb");
        if (!f) why = std::strerror(errno);
    }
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
    f = std::fopen(name.c_str(), "wb");
    if (!f) error = describe(name, "create");
    return f != nullptr;
}

// The file that writing `name` would change: the target of a link (which keeps its place),
// else the name itself.
static std::string followLinks(const std::string& name) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    char* real = ::realpath(name.c_str(), nullptr);
    if (!real) return name;
    std::string target = real;
    std::free(real);
    return target;
}

bool FileWriter::replace(const std::string& name) {
    std::string target = followLinks(name);
    struct stat st;
    // A device or a pipe is written into as it is; only a plain file can be put in place.
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return create(name);
    file = name;
    error.clear();
    temp.clear();
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = target.substr(folder.size());
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        // Hidden, and unique to this process, so two games in one folder never share one.
        std::string candidate = folder + "." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".part";
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        f = ::fdopen(fd, "wb");
        if (!f) ::close(fd), ::unlink(candidate.c_str());
        else temp = candidate;
    }
    if (!f) error = describe(name, "create");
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

bool FileWriter::close() {
    if (!f) return false;
    FILE* fp = static_cast<FILE*>(f);
    f = nullptr;
    if (std::fflush(fp) != 0 && error.empty()) error = describe(file, "write");
    if (std::fclose(fp) != 0 && error.empty()) error = describe(file, "close");
    if (!temp.empty()) {
        std::string target = followLinks(file);
        if (error.empty() && ::rename(temp.c_str(), target.c_str()) != 0) error = describe(file, "replace");
        if (!error.empty()) ::unlink(temp.c_str());
        temp.clear();
    }
    return error.empty();
}

FileWriter::~FileWriter() {
    if (!f) return;
    std::fclose(static_cast<FILE*>(f));
    if (!temp.empty()) ::unlink(temp.c_str());
}

// --- the installed game ----------------------------------------------------------------------

std::string executablePath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

std::string realPath(const std::string& path) {
    char* r = ::realpath(path.c_str(), nullptr);
    if (!r) return std::string();
    std::string out(r);
    std::free(r);
    return out;
}

bool pathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

std::string linkTarget(const std::string& path) {
    char buf[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, size_t(n)) : std::string();
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    DIR* d = ::opendir(dir.c_str());
    if (!d) return names;
    while (dirent* e = ::readdir(d))
        if (fileExists(dir + "/" + e->d_name)) names.push_back(e->d_name);
    ::closedir(d);
    return names;
}

// The parents first; a folder that exists already is left as it is.
bool makeDirectories(const std::string& path, std::string& error) {
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1)) {
        std::string part = path.substr(0, slash);
        struct stat st;
        if (::stat(part.c_str(), &st) != 0 && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = describe(part, "create the folder");
            return false;
        }
        if (::stat(part.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
            error = "cannot create the folder \"" + path + "\": \"" + part + "\" is not a folder";
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

bool directoryWritable(const std::string& path) { return ::access(path.c_str(), W_OK | X_OK) == 0; }

// Both write beside the final name and rename into place, which replaces atomically.
static std::string sideName(const std::string& path) { return path + ".tervana-new"; }

static bool renameIntoPlace(const std::string& side, const std::string& path, std::string& error) {
    if (::rename(side.c_str(), path.c_str()) == 0) return true;
    error = describe(path, "replace");
    ::unlink(side.c_str());
    return false;
}

bool copyFile(const std::string& from, const std::string& to, std::string& error) {
    std::string data;
    if (!readFile(from, data)) {
        error = describe(from, "read");
        return false;
    }
    FileWriter w;
    if (!w.create(sideName(to)) || !w.write(data.data(), data.size()) || !w.close()) {
        error = w.error;
        ::unlink(sideName(to).c_str());
        return false;
    }
    return renameIntoPlace(sideName(to), to, error);
}

bool placeLink(const std::string& target, const std::string& path, std::string& error) {
    std::string side = sideName(path);
    ::unlink(side.c_str());  // left over from a start that was cut short
    if (::symlink(target.c_str(), side.c_str()) != 0) {
        error = describe(path, "make the link");
        return false;
    }
    return renameIntoPlace(side, path, error);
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
