// The installed game's files: where the program lives, folders, copies and links. Used once
// at start-up to find the installed data and to prepare the player's own folder (the shell's
// playfolder.cpp) and by the map tool to point at it; the game itself only asks whether its
// settings file is there at all.
#pragma once

#include <string>
#include <vector>

namespace plat {

// Every function that changes the disk says what failed, naming the path, in `error`.
std::string executablePath();                // the running program's file; empty when unknown
std::string realPath(const std::string& path);  // absolute, links resolved; empty when missing
bool pathExists(const std::string& path);    // anything by that name, a dangling link too
std::string linkTarget(const std::string& path);  // what a symbolic link points to; else empty
std::vector<std::string> filesIn(const std::string& dir);  // names of its regular files
bool makeDirectories(const std::string& path, std::string& error);  // new ones private (0700)
// Both leave either the old entry or the complete new one, never a half-written file, and
// both may run in several processes at once on the same names. copyFile never replaces
// what is there (another start's copy counts as done); placeLink replaces it.
bool copyFile(const std::string& from, const std::string& to, std::string& error);
bool placeLink(const std::string& target, const std::string& path, std::string& error);
// The player's folder where the system has a place of its own for a user's program files
// (Windows: %APPDATA%/Tervana); empty where the desktop's rule (XDG_DATA_HOME) applies.
std::string systemPlayerFolder();

}  // namespace plat
