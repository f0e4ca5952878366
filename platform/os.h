// What the platform's own files ask of the system beyond standard C++, given once for each
// system: os_posix.cpp and os_windows.cpp, one of which the build takes. File names are
// UTF-8 everywhere.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace plat {

// std::fopen with a UTF-8 name.
std::FILE* openFile(const std::string& name, const char* mode);

// Reads a regular file whole, up to `limit` bytes; a pipe or a device is refused without
// blocking, and so is anything larger. False, saying why, when nothing was read.
bool readBounded(const std::string& name, size_t limit, std::string& out, std::string& why);

// Asks the system to start writing what `f` holds out to the disk, without waiting for it.
void startWriteBack(std::FILE* f);

// A descriptor that swallows what is written to it; -1 when there is none.
int openNullDevice();

// Whether the machine has a graphics card to draw with, not only a software rasteriser.
bool graphicsCard();

// What may stand between a path's parts ("/"; on Windows "\\" too), and whether a path starts
// from a root (on Windows a drive, "C:/", or a share, "//server/") rather than the current folder.
extern const char* const pathSeparators;
bool absolutePath(const std::string& path);

// --- the replay's names (replay.cpp): a file written under a name of its own and given the
// replay's name too ---
// `name` made anew for writing; nullptr when it is there already (errno EEXIST) or fails (errno).
std::FILE* createNew(const std::string& name);
// A second name for the file `existing`; false, with errno, where the file system has no
// second names to give (FAT) or the making fails.
bool addName(const std::string& existing, const std::string& extra);
// `from` renamed onto `to`, which it replaces in one step; false with errno.
bool renameOnto(const std::string& from, const std::string& to);
void removeName(const std::string& name);
// Whether something stands at `name` (links followed) that is no plain file: a device, a pipe, a folder.
bool notPlainFile(const std::string& name);
// This process's id, as processEnded takes it.
long processId();
// Whether the process `pid` has ended; one we may not look at still runs, as far as we know.
bool processEnded(long pid);
// Whether the two names are one file.
bool sameFile(const std::string& a, const std::string& b);

// The memory the process holds resident, in bytes; 0 when unknown.
uint64_t residentBytes();

}  // namespace plat
