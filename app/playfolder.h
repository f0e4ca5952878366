// The installed game's start: it finds its installed data beside its own program file and
// plays in the player's own folder, which it first fills from that data. Started inside a
// run folder, the game plays there instead, as it always did.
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

// Makes `folder` ready to play in: creates it, removes what killed starts left half-done,
// copies config.txt, map.txt and readme.txt from `data` where the folder has none, and
// links every picture and sound of `data` that is missing or whose link dangles or leads
// into another installation, so updates of the installed data reach the player. Whatever
// the player placed there (settings, a picture or sound of their own, a link of their own)
// is kept. Several starts may prepare one folder at once. A folder that lacks nothing is
// not written to. False, naming the folder, on failure.
bool preparePlayerFolder(const std::string& data, const std::string& folder, std::string& error);

// What the current folder lacks to be a run folder of the installation `data`: the first
// of config.txt, map.txt and the installation's pictures and sounds that it does not hold;
// empty when it holds them all.
std::string runFolderLacks(const std::string& data);

// Started in a folder that holds a config.txt but is no complete run folder of the
// installation `data`: the words that say so and name the player's `folder` the game
// plays in instead; else empty.
std::string runFolderNote(const std::string& data, const std::string& folder);

// Called by the program entry before Tapp::init. An installed game plays in the folder it
// is started in only when that is a run folder: it holds config.txt, map.txt and every
// picture and sound of the installation. Otherwise it enters the player's folder. A build
// that is not installed plays where it is started. 0 when the game can go on; 1 after
// reporting why it cannot.
int choosePlayFolder();
