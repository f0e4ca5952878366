// The installed game's start: it finds its installed data beside its own program file and
// plays in the player's own folder, which it first fills from that data. Started inside a
// folder that holds config.txt, the game plays there instead, as it always did.
#pragma once

#include <string>

// The installed data folder as seen from the folder of the installed programs.
extern const char* const InstalledDataFromPrograms;

// The installed data folder (absolute, links resolved) that belongs to the program file
// `exe`, or empty when there is none there, as for a build started from its build tree.
std::string installedDataFolder(const std::string& exe);

// The player's folder: $XDG_DATA_HOME/tervana, or $HOME/.local/share/tervana when
// XDG_DATA_HOME is unset or not absolute. False, saying why, when neither gives a folder.
bool playerFolder(const std::string& xdgDataHome, const std::string& home, std::string& folder, std::string& error);

// Makes `folder` ready to play in: creates it, copies config.txt, map.txt and readme.txt
// from `data` where the folder has none (the player's own are never replaced), and points
// a link at every picture and sound of `data`, replacing whatever else stands in its place,
// so updates of the installed data reach the player. False, naming the folder, on failure.
bool preparePlayerFolder(const std::string& data, const std::string& folder, std::string& error);

// Called by the program entry before Tapp::init: enters the player's folder when the
// current one holds no config.txt and the game is installed. 0 when the game can go on;
// 1 after reporting why it cannot.
int choosePlayFolder();
