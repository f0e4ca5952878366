// Where the installed game plays: the policy of the player's own folder.
#include "app/playfolder.h"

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

bool linkAssets(const std::string& data, const std::string& folder, std::string& error) {
    for (const std::string& name : plat::filesIn(data)) {
        std::string target = data + "/" + name;
        if (isAsset(name) && plat::linkTarget(folder + "/" + name) != target &&
            !plat::placeLink(target, folder + "/" + name, error))
            return false;
    }
    return true;
}

// What stands in the way, or nothing once the folder is ready.
std::string fillFolder(const std::string& data, const std::string& folder) {
    std::string why;
    if (!plat::makeDirectories(folder, why)) return why;
    if (!plat::directoryWritable(folder)) return "the folder is not writable";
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
                "absolute folder. Set HOME, or start the game in a folder that holds config.txt.";
        return false;
    }
    return true;
}

bool preparePlayerFolder(const std::string& data, const std::string& folder, std::string& error) {
    std::string why = fillFolder(data, folder);
    if (why.empty()) return true;
    error = "cannot prepare your game folder \"" + folder + "\": " + why +
            ". Set XDG_DATA_HOME to a writable folder, or start the game in a folder that holds config.txt.";
    return false;
}

int choosePlayFolder() {
    if (plat::pathExists("config.txt")) return 0;  // a run folder: the game plays here, as it always did
    std::string data = installedDataFolder(plat::executablePath());
    if (data.empty()) return 0;  // not installed: Tapp::init reports the missing config.txt
    std::string folder, error;
    if (playerFolder(plat::environment("XDG_DATA_HOME"), plat::environment("HOME"), folder, error) &&
        preparePlayerFolder(data, folder, error)) {
        if (plat::changeDirectory(folder)) return 0;
        error = "cannot enter your game folder \"" + folder + "\"";
    }
    plat::reportError(error);
    return 1;
}
