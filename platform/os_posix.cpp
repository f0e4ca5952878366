// The platform's dealings with a POSIX system: files and folders, quit signals, the
// process's own place and memory. platform/os_windows.cpp has the same functions for Windows.
#include "install.h"
#include "os.h"
#include "platform.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <csignal>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>

namespace plat {

static std::string describe(const std::string& file, const char* what) {
    return "cannot " + std::string(what) + " \"" + file + "\": " + std::strerror(errno);
}

static volatile std::sig_atomic_t quitSignal = 0;

static void onQuitSignal(int) { quitSignal = 1; }

// A file size limit (ulimit -f) would end the program by SIGXFSZ in the middle of a write;
// ignored, the write fails with EFBIG instead, which every writer reports as it does a full
// disk, and play goes on.
void catchQuitSignals() {
    std::signal(SIGTERM, onQuitSignal);
    std::signal(SIGINT, onQuitSignal);
    std::signal(SIGXFSZ, SIG_IGN);
}

bool quitSignalled() { return quitSignal != 0; }

// A named pipe would block the opening until another program writes into it, and a
// socket cannot be opened at all; neither is a file of the game's.
static const char* notAFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "it is a named pipe (FIFO), not a file";
    if (S_ISSOCK(mode)) return "it is a socket, not a file";
    if (S_ISDIR(mode)) return "it is a folder, not a file";
    return nullptr;
}

std::FILE* openOwnFile(const std::string& name, bool writing, std::string& why) {
    int flags = writing ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY;
    int fd = ::open(name.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) {
        why = errno == ENXIO ? notAFile(S_IFIFO) : std::strerror(errno);
        return nullptr;
    }
    struct stat st;
    const char* refused = ::fstat(fd, &st) != 0 ? std::strerror(errno) : notAFile(st.st_mode);
    // A device may wait on reads and writes as it likes; only the opening must not.
    if (!refused && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) refused = std::strerror(errno);
    std::FILE* f = refused ? nullptr : ::fdopen(fd, writing ? "wb" : "rb");
    if (!f) why = refused ? refused : std::strerror(errno), ::close(fd);
    return f;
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
    char* path = ::getcwd(nullptr, 0);  // as long as the path is, even beyond PATH_MAX
    if (!path) return std::string();
    std::string out(path);
    std::free(path);
    return out;
}

bool makeDirectory(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    return ::mkdir(path.c_str(), 0755) == 0;
}

std::string whyUnreadable(const std::string& file) {
    struct stat st;
    if (::stat(file.c_str(), &st) != 0) {
        int error = errno;
        std::string target = linkTarget(file);
        if (error == ENOENT && !target.empty()) return "it is a link to \"" + target + "\", which does not exist";
        return error == ENOENT ? "not found" : std::strerror(error);
    }
    if (const char* refused = notAFile(st.st_mode)) return refused;
    if (::access(file.c_str(), R_OK) != 0) return std::strerror(errno);
    return "";
}

// The file that writing `name` would change: the target of a link (which keeps its place),
// else the name itself.
std::string followLinks(const std::string& name) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return name;
    char* real = ::realpath(name.c_str(), nullptr);
    if (!real) return name;
    std::string target = real;
    std::free(real);
    return target;
}

static std::string folderPart(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The kernel's rule for protected links, applied whatever the system is set to: in a folder
// that everyone may write to but only owners may delete from (such as /tmp), a link is
// followed only when it belongs to the one who follows it or to the folder's owner. Any
// other user's link there may point at any file of ours.
bool plantedLink(const std::string& name) {
    struct stat link, folder;
    if (::lstat(name.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return false;
    std::string dir = folderPart(name);
    if (::stat(dir.empty() ? "." : dir.c_str(), &folder) != 0) return false;
    bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return shared && link.st_uid != ::geteuid() && link.st_uid != folder.st_uid;
}

// A name beside `path` for a file on its way into place: hidden, and unique to this process
// and call, so that two games in one folder never share one. removeStaleTemporaries knows
// the shape.
static std::string temporaryName(const std::string& path) {
    static std::atomic<unsigned> serial = 0;  // the export files may be written beside the main thread
    std::string folder = folderPart(path);
    return folder + "." + path.substr(folder.size()) + "." + std::to_string(::getpid()) + "-" +
           std::to_string(serial++) + ".part";
}

bool FileWriter::replace(const std::string& name) {
    file = name;
    error.clear();
    temp.clear();
    if (plantedLink(name)) {
        error = "will not write \"" + name + "\": it is a link that another user placed in a folder everyone can "
                "write to, so it may point at any file of yours; the link and its file are left alone";
        return false;
    }
    target = followLinks(name);
    adding = false;
    struct stat st;
    // A device is written into as it is; only a plain file can be put in place.
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return create(name);
    return openBeside();
}

bool FileWriter::openBeside() {
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        std::string candidate = temporaryName(target);
        int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) break;
        f = ::fdopen(fd, "wb");
        if (!f) ::close(fd), ::unlink(candidate.c_str());
        else temp = candidate;
    }
    if (!f) error = describe(file, "create");
    return f != nullptr;
}

// Renaming over the old file replaces it in one step; a link to the new name never replaces
// a file, so one that another process placed meanwhile stays, and counts as this one.
bool FileWriter::putInPlace() {
    if (!adding) {
        if (::rename(temp.c_str(), target.c_str()) == 0) return true;
        error = describe(file, "replace");
        return false;
    }
    if (::link(temp.c_str(), target.c_str()) == 0 || errno == EEXIST) return true;
    error = describe(file, "create");
    return false;
}

bool FileWriter::close() {
    if (!f) return false;
    FILE* fp = static_cast<FILE*>(f);
    f = nullptr;
    if (std::fflush(fp) != 0 && error.empty()) error = describe(file, "write");
    if (std::fclose(fp) != 0 && error.empty()) error = describe(file, "close");
    if (!temp.empty()) {
        if (error.empty()) putInPlace();
        if (adding || !error.empty()) ::unlink(temp.c_str());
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

static bool renameIntoPlace(const std::string& side, const std::string& path, std::string& error) {
    if (::rename(side.c_str(), path.c_str()) == 0) return true;
    error = describe(path, "replace");
    ::unlink(side.c_str());
    return false;
}

// Made beside the final name and renamed over it, which replaces atomically; two starts
// that place the same link at once each put a complete one there.
bool placeLink(const std::string& target, const std::string& path, std::string& error) {
    std::string side = temporaryName(path);
    ::unlink(side.c_str());  // left by a process of the same number that was cut short
    if (::symlink(target.c_str(), side.c_str()) != 0) {
        error = describe(path, "make the link");
        return false;
    }
    return renameIntoPlace(side, path, error);
}

// ".<name>.<pid>-<serial>.part": the pid of the process that made it, or 0.
static long temporaryOwner(const std::string& name) {
    const std::string tail = ".part";
    if (name.size() < 8 || name[0] != '.' || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return 0;
    size_t end = name.size() - tail.size(), dot = name.rfind('.', end - 1), dash = name.find('-', dot);
    if (dot == 0 || dot == std::string::npos || dash >= end || dash == dot + 1 || dash + 1 == end) return 0;
    long pid = 0;
    for (size_t i = dot + 1; i < end; ++i) {
        if (i == dash) continue;
        if (name[i] < '0' || name[i] > '9' || pid > 1L << 40) return 0;
        if (i < dash) pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

void removeStaleTemporaries(const std::string& folder) {
    DIR* d = ::opendir(folder.c_str());
    if (!d) return;
    while (dirent* e = ::readdir(d)) {
        long pid = temporaryOwner(e->d_name);
        // A process that is gone cannot finish its file; one that runs (ours or another
        // user's, which kill may not reach) may.
        if (pid > 0 && pid <= INT_MAX && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            ::unlinkat(::dirfd(d), e->d_name, 0);
    }
    ::closedir(d);
}

void keepStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) ::dup2(null, fd), ::close(null);
    }
}

std::string systemPlayerFolder() { return std::string(); }

std::vector<std::string> arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

// --- what the platform's own files need -------------------------------------------------------

std::FILE* openFile(const std::string& name, const char* mode) { return std::fopen(name.c_str(), mode); }

// Only a regular file is read, and only up to a bound: a pipe or a device named as a replay
// must neither block nor fill the memory.
bool readBounded(const std::string& name, size_t limit, std::string& out, std::string& why) {
    int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        why = S_ISDIR(st.st_mode) ? "it is a folder" : "it is no regular file";
        ::close(fd);
        return false;
    }
    if (uint64_t(st.st_size) > limit) {
        why = "it is larger than any replay (" + std::to_string(st.st_size) + " bytes)";
        ::close(fd);
        return false;
    }
    out.resize(size_t(st.st_size));
    size_t got = 0;
    while (got < out.size()) {
        ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += size_t(n);
    }
    out.resize(got);  // a file that shrank meanwhile reads as cut off
    ::close(fd);
    return true;
}

void startWriteBack(std::FILE* f) { ::sync_file_range(::fileno(f), 0, 0, SYNC_FILE_RANGE_WRITE); }

int openNullDevice() { return ::open("/dev/null", O_WRONLY | O_CLOEXEC); }

// A graphics card the kernel drives: a DRM device, or NVIDIA's own driver.
bool graphicsCard() {
    bool found = false;
    if (DIR* dri = opendir("/dev/dri")) {
        while (dirent* e = readdir(dri))
            if (std::strncmp(e->d_name, "card", 4) == 0 || std::strncmp(e->d_name, "renderD", 7) == 0) found = true;
        closedir(dri);
    }
    return found || ::access("/dev/nvidiactl", F_OK) == 0;
}

const char* const pathSeparators = "/";

bool absolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::FILE* createNew(const std::string& name) {
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        int why = errno;
        ::close(fd), ::unlink(name.c_str());
        errno = why;
    }
    return f;
}

bool addName(const std::string& existing, const std::string& extra) { return ::link(existing.c_str(), extra.c_str()) == 0; }
bool renameOnto(const std::string& from, const std::string& to) { return ::rename(from.c_str(), to.c_str()) == 0; }
void removeName(const std::string& name) { ::unlink(name.c_str()); }

bool notPlainFile(const std::string& name) {
    struct stat st;
    return ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

long processId() { return long(::getpid()); }

bool processEnded(long pid) { return pid > 0 && pid <= INT_MAX && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH; }

bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa, sb;
    return ::lstat(a.c_str(), &sa) == 0 && ::lstat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

uint64_t residentBytes() {
    long pages = 0, resident = 0;
    if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return uint64_t(resident) * uint64_t(::sysconf(_SC_PAGESIZE));
}

}  // namespace plat
