// tervana-assets DIR: writes the game's pictures and sounds into DIR.
#include "platform/platform.h"
#include "tools/assets/assets.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        plat::reportError("usage: tervana-assets DIR");
        return 2;
    }
    std::string error;
    if (!assets::writeAssets(argv[1], error)) {
        plat::reportError(error);
        return 1;
    }
    return 0;
}
