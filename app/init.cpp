// Start-up: the seed, config.txt and the graphics.
#include "app.h"

#include <string>

// A fixed seed from TERVANA_SEED reproduces a world; without it every start differs.
static uint32_t startSeed() {
    std::string fixed = plat::environment("TERVANA_SEED");
    return fixed.empty() ? plat::systemSeed() : uint32_t(plat::textToInt(fixed));
}

static const char* configHelp =
    "config.txt holds four lines: width, height, colour depth (0 for a window) and frame rate, "
    "for example 1024, 768, 0 and 60.";

// A window must be at least one pixel and no larger than any display could show.
static bool sizeUsable(int32_t w, int32_t h) { return w > 0 && h > 0 && w <= 16384 && h <= 16384; }

int Tapp::init() {
    plat::seed(startSeed());
    plat::LineReader config;
    if (!config.open("config.txt")) {
        plat::reportError("cannot read config.txt in the current folder. " + std::string(configHelp));
        return 1;
    }
    ScreenWidth = plat::textToInt(config.readLine());
    ScreenHeight = plat::textToInt(config.readLine());
    ScreenDepth = plat::textToInt(config.readLine());
    ScreenHertz = plat::textToInt(config.readLine());

    std::string why;
    std::string size = std::to_string(ScreenWidth) + " x " + std::to_string(ScreenHeight);
    if (!sizeUsable(ScreenWidth, ScreenHeight)) why = "a size of " + size + " pixels cannot be shown";
    else if (!plat::openGraphics(ScreenWidth, ScreenHeight, ScreenDepth, ScreenHertz, why)) why = "the graphics did not open (" + why + ")";
    if (!why.empty()) {
        plat::reportError("config.txt asks for " + size + ", depth " + std::to_string(ScreenDepth) + ", " +
                          std::to_string(ScreenHertz) + " Hz, but " + why + ". " + configHelp);
        return 1;
    }
    plat::setBlend(plat::BlendAlpha);
    // Images are always drawn about their centre; the backend sets the handle at load.
    plat::hidePointer();
    return 0;
}
