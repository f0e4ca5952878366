// tervana-assets DIR: writes the game's pictures and sounds into DIR.
// tervana-assets --icons DIR: writes the program's icons into DIR.
#include <string>

#include "platform/platform.h"
#include "tools/assets/assets.h"

int main(int argc, char** argv) {
    bool icons = argc == 3 && std::string(argv[1]) == "--icons";
    if (argc != 2 && !icons) {
        plat::reportError("usage: tervana-assets DIR | tervana-assets --icons DIR");
        return 2;
    }
    std::string error;
    bool done = icons ? assets::writeIcons(argv[2], error) : assets::writeAssets(argv[1], error);
    if (!done) {
        plat::reportError(error);
        return 1;
    }
    return 0;
}
