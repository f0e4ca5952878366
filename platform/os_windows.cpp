// The platform's dealings with Windows: the counterparts of os_posix.cpp. Names are UTF-8
// inside the game and wide (UTF-16) towards the system, so a folder such as
// C:\Users\Jürgen works. Paths the system hands out are given with forward slashes, which
// every Windows function takes too, so the game's own path handling ('/' between parts)
// holds on both systems.
#include "install.h"
#include "os.h"
#include "platform.h"

#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace plat {

// --- names and messages ----------------------------------------------------------------------

static std::wstring wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), out.data(), n);
    return out;
}

static std::string utf8(const std::wstring& w) {
    if (w.empty()) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), int(w.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// A path from the system in the game's form: forward slashes, no "\\?\" prefix.
static std::string gamePath(std::wstring w) {
    if (w.compare(0, 8, L"\\\\?\\UNC\\") == 0) w = L"\\\\" + w.substr(8);
    else if (w.compare(0, 4, L"\\\\?\\") == 0) w = w.substr(4);
    std::string out = utf8(w);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// The system's reason as a phrase. The common ones in the words the C library uses on
// Linux, so a message reads the same on both systems; a file held open by another program
// says so, for on Windows that, not the permissions, is what usually stands in the way.
static std::string reason(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_NAME: return "No such file or directory";
        case ERROR_ACCESS_DENIED: return "Permission denied";
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "another program holds it open; close it there and try again";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "No space left on device";
        case ERROR_WRITE_PROTECT: return "Read-only file system";
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return "File exists";
        default: break;
    }
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string out = n ? utf8(std::wstring(text, n)) : "error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ' || out.back() == '.'))
        out.pop_back();
    return out;
}

static std::string describe(const std::string& file, const char* what) {
    return "cannot " + std::string(what) + " \"" + file + "\": " + reason(GetLastError());
}

// A handle of our own as a C stream; the handle is closed on failure.
static std::FILE* streamOf(HANDLE h, bool writing) {
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), writing ? _O_WRONLY | _O_BINARY : _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(h);
        return nullptr;
    }
    std::FILE* f = _fdopen(fd, writing ? "wb" : "rb");
    if (!f) _close(fd);
    return f;
}

static DWORD attributes(const std::string& name) { return GetFileAttributesW(wide(name).c_str()); }

static bool isFolder(DWORD a) { return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY); }

// --- quit requests ---------------------------------------------------------------------------

static std::atomic<bool> quitSignal = false;

// Runs on a thread of its own. Ctrl+C and Ctrl+Break are answered at once; after a close of
// the console, a log-off or a shut-down the system ends the process as soon as this returns,
// so it waits here while the game winds down (the system's own bound, some seconds, still
// holds).
static BOOL WINAPI onConsoleEvent(DWORD event) {
    quitSignal = true;
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(10000);
    return TRUE;
}

void catchQuitSignals() {
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
    std::signal(SIGTERM, [](int) { quitSignal = true; });
}

bool quitSignalled() { return quitSignal; }

// --- files -----------------------------------------------------------------------------------

std::FILE* openOwnFile(const std::string& name, bool writing, std::string& why) {
    if (isFolder(attributes(name))) {
        why = "it is a folder, not a file";
        return nullptr;
    }
    // Others may go on reading what we read or write, and may replace what we read.
    DWORD share = writing ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE h = CreateFileW(wide(name).c_str(), writing ? GENERIC_WRITE : GENERIC_READ, share, nullptr,
                           writing ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = GetLastError() == ERROR_PIPE_BUSY ? "it is a named pipe, not a file" : reason(GetLastError());
        return nullptr;
    }
    // A device (NUL, a console) is used as it is; a pipe is no file of the game's.
    if (GetFileType(h) == FILE_TYPE_PIPE) {
        CloseHandle(h);
        why = "it is a named pipe, not a file";
        return nullptr;
    }
    std::FILE* f = streamOf(h, writing);
    if (!f) why = std::strerror(errno);
    return f;
}

bool fileExists(const std::string& name) {
    DWORD a = attributes(name);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string environment(const char* name) {
    const wchar_t* v = _wgetenv(wide(name).c_str());
    return v ? utf8(v) : "";
}

bool changeDirectory(const std::string& path) { return SetCurrentDirectoryW(wide(path).c_str()) != 0; }

std::string currentDirectory() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    std::wstring w(n, L'\0');
    n = GetCurrentDirectoryW(n, w.data());
    w.resize(n);
    return gamePath(w);
}

bool makeDirectory(const std::string& path) {
    if (CreateDirectoryW(wide(path).c_str(), nullptr)) return true;
    return isFolder(attributes(path));
}

std::string whyUnreadable(const std::string& file) {
    DWORD a = attributes(file);
    if (a == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "not found" : reason(error);
    }
    if (a & FILE_ATTRIBUTE_DIRECTORY) return "it is a folder, not a file";
    HANDLE h = CreateFileW(wide(file).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return reason(GetLastError());
    CloseHandle(h);
    return "";
}

static std::string folderPart(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// As on POSIX: hidden by its leading dot, and unique to this process and call.
static std::string temporaryName(const std::string& path) {
    static std::atomic<unsigned> serial = 0;
    std::string folder = folderPart(path);
    return folder + "." + path.substr(folder.size()) + "." + std::to_string(GetCurrentProcessId()) + "-" +
           std::to_string(serial++) + ".part";
}

static void removeFile(const std::string& name) { DeleteFileW(wide(name).c_str()); }

// Windows has links too, but only for those allowed to make them; the game makes none and
// writes into the name itself.
bool FileWriter::replace(const std::string& name) {
    file = target = name;
    error.clear();
    temp.clear();
    adding = false;
    DWORD a = attributes(name);
    // A device is written into as it is; only a plain file can be put in place.
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DEVICE)) return create(name);
    return openBeside();
}

bool FileWriter::openBeside() {
    DWORD failure = ERROR_SUCCESS;
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        std::string candidate = temporaryName(target);
        HANDLE h = CreateFileW(wide(candidate).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS) continue;
        if (h == INVALID_HANDLE_VALUE) {
            failure = GetLastError();
            break;
        }
        f = streamOf(h, true);
        if (!f) removeFile(candidate);
        else temp = candidate;
    }
    if (!f) SetLastError(failure), error = describe(file, "create");
    return f != nullptr;
}

// Windows refuses to replace a file that another program holds open as it refuses one the
// user may not change ("access denied"); asking to delete it, sharing everything, tells
// the two apart.
static bool heldOpen(const std::string& name) {
    HANDLE h = CreateFileW(wide(name).c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    return h == INVALID_HANDLE_VALUE && GetLastError() == ERROR_SHARING_VIOLATION;
}

// MoveFileEx with replacing swaps the whole file in one step, the new name's entry written
// through to the disk before it returns; without replacing it only adds, so a file that
// another process placed meanwhile stays, and counts as this one.
bool FileWriter::putInPlace() {
    DWORD flags = adding ? MOVEFILE_WRITE_THROUGH : MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH;
    if (MoveFileExW(wide(temp).c_str(), wide(target).c_str(), flags)) return true;
    DWORD code = GetLastError();
    if (adding && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)) return true;
    if (code == ERROR_ACCESS_DENIED && heldOpen(target)) code = ERROR_SHARING_VIOLATION;
    SetLastError(code);
    error = describe(file, adding ? "create" : "replace");
    return false;
}

bool FileWriter::close() {
    if (!f) return false;
    FILE* fp = static_cast<FILE*>(f);
    f = nullptr;
    if (std::fflush(fp) != 0 && error.empty()) error = "cannot write \"" + file + "\": " + std::strerror(errno);
    if (std::fclose(fp) != 0 && error.empty()) error = "cannot close \"" + file + "\": " + std::strerror(errno);
    if (!temp.empty()) {
        if (error.empty()) putInPlace();
        if (adding || !error.empty()) removeFile(temp);
        temp.clear();
    }
    return error.empty();
}

FileWriter::~FileWriter() {
    if (!f) return;
    std::fclose(static_cast<FILE*>(f));
    if (!temp.empty()) removeFile(temp);
}

// --- the installed game ----------------------------------------------------------------------

std::string executablePath() {
    std::wstring w(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, w.data(), DWORD(w.size()));
        if (n == 0) return std::string();
        if (n < w.size()) return gamePath(w.substr(0, n));
        w.resize(w.size() * 2);
    }
}

std::string realPath(const std::string& path) {
    HANDLE h = CreateFileW(wide(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return std::string();
    std::wstring w(MAX_PATH, L'\0');
    DWORD n = GetFinalPathNameByHandleW(h, w.data(), DWORD(w.size()), FILE_NAME_NORMALIZED);
    if (n >= w.size()) {
        w.resize(n + 1);
        n = GetFinalPathNameByHandleW(h, w.data(), DWORD(w.size()), FILE_NAME_NORMALIZED);
    }
    CloseHandle(h);
    if (n == 0 || n >= w.size()) return std::string();
    w.resize(n);
    return gamePath(w);
}

bool pathExists(const std::string& path) { return attributes(path) != INVALID_FILE_ATTRIBUTES; }

// The game places no links on Windows (see placeLink): a name is never one of its links.
std::string linkTarget(const std::string&) { return std::string(); }

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(wide(dir + "/*").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(utf8(found.cFileName));
    while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

// The parents first; a folder that exists already (a drive, too) is left as it is. New ones
// take the rights of their parent, which under the user's profile are the user's alone.
bool makeDirectories(const std::string& path, std::string& error) {
    for (size_t slash = path.find_first_of("/\\", 1);; slash = path.find_first_of("/\\", slash + 1)) {
        std::string part = path.substr(0, slash);
        if (!part.empty() && part.back() != ':' && !CreateDirectoryW(wide(part).c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS && !isFolder(attributes(part))) {
            error = describe(part, "create the folder");
            return false;
        }
        if (!part.empty() && part.back() != ':' && !isFolder(attributes(part))) {
            error = "cannot create the folder \"" + path + "\": \"" + part + "\" is not a folder";
            return false;
        }
        if (slash == std::string::npos) return true;
    }
}

// Only those allowed to make symbolic links may on Windows, so the player's folder gets a
// copy in place of a link, written beside and moved over the name in one step.
bool placeLink(const std::string& target, const std::string& path, std::string& error) {
    std::string data;
    if (!readFile(target, data)) {
        error = "cannot read \"" + target + "\"";
        return false;
    }
    FileWriter w;
    bool written = w.replace(path) && w.write(data.data(), data.size()) && w.close();
    if (!written) error = w.error;
    return written;
}

// Roaming application data: a player's settings follow them to another machine of their
// network, as Windows' own programs' do.
std::string systemPlayerFolder() {
    std::string appData = environment("APPDATA");
    if (appData.empty()) return std::string();
    for (char& c : appData)
        if (c == '\\') c = '/';
    return appData + "/Tervana";
}

std::vector<std::string> arguments(int argc, char** argv) {
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide || n != argc) {
        if (wide) LocalFree(wide);
        return std::vector<std::string>(argv, argv + argc);
    }
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(utf8(wide[i]));
    LocalFree(wide);
    return out;
}

// ".<name>.<pid>-<serial>.part": the id of the process that made it, or 0.
static unsigned long temporaryOwner(const std::string& name) {
    const std::string tail = ".part";
    if (name.size() < 8 || name[0] != '.' || name.compare(name.size() - tail.size(), tail.size(), tail) != 0) return 0;
    size_t end = name.size() - tail.size(), dot = name.rfind('.', end - 1), dash = name.find('-', dot);
    if (dot == 0 || dot == std::string::npos || dash >= end || dash == dot + 1 || dash + 1 == end) return 0;
    unsigned long pid = 0;
    for (size_t i = dot + 1; i < end; ++i) {
        if (i == dash) continue;
        if (name[i] < '0' || name[i] > '9' || pid > 0xffffffffUL / 10) return 0;
        if (i < dash) pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// A process we may not look at still runs, as far as we know.
static bool processGone(DWORD pid) {
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, pid);
    if (!h) return GetLastError() == ERROR_INVALID_PARAMETER;
    bool ended = WaitForSingleObject(h, 0) == WAIT_OBJECT_0;
    CloseHandle(h);
    return ended;
}

void removeStaleTemporaries(const std::string& folder) {
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(wide(folder + "/.*.part").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        std::string name = utf8(found.cFileName);
        unsigned long pid = temporaryOwner(name);
        if (pid > 0 && pid <= 0xffffffffUL && processGone(DWORD(pid))) removeFile(folder + "/" + name);
    } while (FindNextFileW(h, &found));
    FindClose(h);
}

// The game is a window program and gets no console of its own. Started from one, it takes
// that console for its messages, unless they were sent elsewhere (a file, a pipe).
void keepStandardStreams() {
    bool noOutput = GetStdHandle(STD_OUTPUT_HANDLE) == nullptr, noErrors = GetStdHandle(STD_ERROR_HANDLE) == nullptr;
    if (!(noOutput || noErrors) || !AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (noOutput && std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (noErrors && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

// --- what the platform's own files need -------------------------------------------------------

std::FILE* openFile(const std::string& name, const char* mode) {
    return _wfopen(wide(name).c_str(), wide(mode).c_str());
}

bool readBounded(const std::string& name, size_t limit, std::string& out, std::string& why) {
    if (isFolder(attributes(name))) {
        why = "it is a folder";
        return false;
    }
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = reason(GetLastError());
        return false;
    }
    LARGE_INTEGER size{};
    if (GetFileType(h) != FILE_TYPE_DISK || !GetFileSizeEx(h, &size)) {
        why = "it is no regular file";
        CloseHandle(h);
        return false;
    }
    if (uint64_t(size.QuadPart) > limit) {
        why = "it is larger than any replay (" + std::to_string(size.QuadPart) + " bytes)";
        CloseHandle(h);
        return false;
    }
    out.resize(size_t(size.QuadPart));
    size_t got = 0;
    while (got < out.size()) {
        DWORD n = 0, want = DWORD(std::min<size_t>(out.size() - got, 1u << 30));
        if (!ReadFile(h, out.data() + got, want, &n, nullptr) || n == 0) break;
        got += n;
    }
    out.resize(got);  // a file that shrank meanwhile reads as cut off
    CloseHandle(h);
    return true;
}

// Windows writes a file's data out by itself soon enough; asking for it at once would
// wait for the disk.
void startWriteBack(std::FILE*) {}

int openNullDevice() { return _open("NUL", _O_WRONLY | _O_BINARY); }

// Every Windows has a Direct3D device, the system's own software one at worst; SDL tries
// its other renderers, its software one last, where that fails.
bool graphicsCard() { return true; }

const char* const pathSeparators = "/\\";

bool absolutePath(const std::string& path) {
    bool separator0 = !path.empty() && (path[0] == '/' || path[0] == '\\');
    bool drive = path.size() >= 3 && path[1] == ':' && (path[2] == '/' || path[2] == '\\');
    return drive || (separator0 && path.size() >= 2 && (path[1] == '/' || path[1] == '\\'));
}

// Shared for deleting and renaming, so that the replay's second name can be put in place
// while its own name is still open for writing.
std::FILE* createNew(const std::string& name) {
    HANDLE h = CreateFileW(wide(name).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        DWORD code = GetLastError();
        errno = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS ? EEXIST : EACCES;
        return nullptr;
    }
    return streamOf(h, true);
}

bool addName(const std::string& existing, const std::string& extra) {
    if (CreateHardLinkW(wide(extra).c_str(), wide(existing).c_str(), nullptr)) return true;
    errno = EXDEV;
    return false;
}

bool renameOnto(const std::string& from, const std::string& to) {
    if (MoveFileExW(wide(from).c_str(), wide(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
    errno = GetLastError() == ERROR_SHARING_VIOLATION ? EBUSY : EACCES;
    return false;
}

void removeName(const std::string& name) { removeFile(name); }

bool notPlainFile(const std::string& name) {
    DWORD a = attributes(name);
    return a != INVALID_FILE_ATTRIBUTES && (a & (FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_DIRECTORY));
}

long processId() { return long(GetCurrentProcessId()); }

bool processEnded(long pid) { return pid > 0 && pid <= long(0xffffffffL) && processGone(DWORD(pid)); }

static bool fileId(const std::string& name, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE h = CreateFileW(wide(name).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool got = GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    return got;
}

bool sameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION ia, ib;
    return fileId(a, ia) && fileId(b, ib) && ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
           ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
}

// The game makes no links on Windows, and a folder there has no owner-only deletion for
// another user's link to hide in.
std::string followLinks(const std::string& name) { return name; }
bool plantedLink(const std::string&) { return false; }

uint64_t residentBytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return uint64_t(counters.WorkingSetSize);
}

}  // namespace plat
