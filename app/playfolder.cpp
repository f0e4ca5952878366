// Where the installed game plays: the policy of the player's own folder.
#include "app/playfolder.h"

#include "platform/install.h"
#include "platform/platform.h"

// The build sets it from the installation's layout.
const char* const InstalledDataFromPrograms = TERVANA_DATA_FROM_PROGRAMS;

namespace {

// The player edits these; the installed ones only seed a folder that lacks them.
const char* const playerFiles[] = {"config.txt", "map.txt", "readme.txt"};

bool absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool isAsset(const std::string& name) { return endsWith(name, ".png") || endsWith(name, ".ogg"); }

std::string folderOf(const std::string& file) {
    size_t slash = file.rfind('/');
    return slash == std::string::npos ? "." : file.substr(0, slash);
}

bool seedPlayerFiles(const std::string& data, const std::string& folder, std::string& error) {
    for (const char* name : playerFiles)
        if (!plat::pathExists(folder + "/" + name) && !plat::copyFile(data + "/" + name, folder + "/" + name, error))
            return false;
    return true;
}

// A link the game placed that no longer leads to the installed file: it dangles, or it
// points at the file of the same name in another installation of the game (a folder with a
// config.txt), as after a move or an update. The player's own files and links stay theirs.
bool staleGameLink(const std::string& path, const std::string& name) {
    if (plat::linkTarget(path).empty()) return false;  // a file the player placed
    std::string real = plat::realPath(path);
    return real.empty() || (endsWith(real, "/" + name) && plat::fileExists(folderOf(real) + "/config.txt"));
}

bool linkAssets(const std::string& data, const std::string& folder, std::string& error) {
    for (const std::string& name : plat::filesIn(data)) {
        std::string target = data + "/" + name, path = folder + "/" + name;
        if (!isAsset(name) || plat::linkTarget(path) == target) continue;
        if ((!plat::pathExists(path) || staleGameLink(path, name)) && !plat::placeLink(target, path, error)) return false;
    }
    return true;
}

// What stands in the way, or nothing once the folder is ready. A folder that holds all it
// needs is never written to here, so one on a read-only disk still plays.
std::string fillFolder(const std::string& data, const std::string& folder) {
    std::string why;
    if (!plat::makeDirectories(folder, why)) return why;
    plat::removeStaleTemporaries(folder);
    if (!seedPlayerFiles(data, folder, why) || !linkAssets(data, folder, why)) return why;
    return std::string();
}

}  // namespace

std::string installedDataFolder(const std::string& exe) {
    if (exe.empty()) return std::string();
    std::string data = plat::realPath(folderOf(exe) + "/" + InstalledDataFromPrograms);
    return !data.empty() && plat::fileExists(data + "/config.txt") ? data : std::string();
}

bool playerFolder(const std::string& xdgDataHome, const std::string& home, std::string& folder, std::string& error) {
    // Desktops treat a relative XDG_DATA_HOME as unset, and so does the game.
    if (absolute(xdgDataHome)) folder = xdgDataHome + "/tervana";
    else if (absolute(home)) folder = home + "/.local/share/tervana";
    else {
        error = "cannot find a folder for your own game files: neither XDG_DATA_HOME nor HOME names an "
                "absolute folder. Set HOME, or start the game in a run folder (one that holds config.txt, map.txt "
                "and the game's pictures and sounds).";
        return false;
    }
    return true;
}

bool preparePlayerFolder(const std::string& data, const std::string& folder, std::string& error) {
    std::string why = fillFolder(data, folder);
    if (why.empty()) return true;
    error = "cannot prepare your game folder \"" + folder + "\": " + why +
            ". Set XDG_DATA_HOME to a writable folder, or start the game in a run folder (one that holds "
            "config.txt, map.txt and the game's pictures and sounds).";
    return false;
}

// What a folder lacks to be a run folder of the installed game: config.txt, map.txt and
// every picture and sound of `data`; empty when it lacks nothing.
std::string runFolderLacks(const std::string& data) {
    for (const char* name : {"config.txt", "map.txt"})
        if (!plat::fileExists(name)) return name;
    for (const std::string& name : plat::filesIn(data))
        if (isAsset(name) && !plat::fileExists(name)) return name;
    return std::string();
}

std::string runFolderNote(const std::string& data, const std::string& folder) {
    if (!plat::pathExists("config.txt")) return std::string();
    std::string lacks = runFolderLacks(data);
    if (lacks.empty()) return std::string();
    return "the folder \"" + plat::currentDirectory() + "\" holds a config.txt but no " + lacks +
           ", so it is no run folder of the game; the game plays in your game folder \"" + folder + "\"";
}

int choosePlayFolder() {
    std::string data = installedDataFolder(plat::executablePath());
    // Not installed: a build plays where it is started; Tapp::init reports a missing config.txt.
    if (data.empty() || runFolderLacks(data).empty()) return 0;
    std::string folder = plat::systemPlayerFolder(), error;
    if ((!folder.empty() || playerFolder(plat::environment("XDG_DATA_HOME"), plat::environment("HOME"), folder, error)) &&
        preparePlayerFolder(data, folder, error)) {
        std::string note = runFolderNote(data, folder);
        if (!note.empty()) plat::reportWarning(note);
        if (plat::changeDirectory(folder)) return 0;
        error = "cannot enter your game folder \"" + folder + "\"";
    }
    plat::reportError(error);
    return 1;
}
