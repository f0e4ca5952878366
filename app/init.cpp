// Start-up: the seed, config.txt and the graphics.
#include "app.h"
#include "world/world.h"

#include <string>

// A fixed seed from TERVANA_SEED reproduces a world; without it every start differs.
static bool startSeed(uint32_t& seed) {
    std::string fixed = plat::switches().seed;
    if (fixed.empty()) {
        seed = plat::systemSeed();
        return true;
    }
    if (plat::parseSeed(fixed, seed)) return true;
    plat::reportError("TERVANA_SEED is \"" + fixed + "\", which is no seed: write a whole number from 0 to 4294967295, "
                      "or unset it for a new island at every start.");
    return false;
}

static const char* configHelp =
    "config.txt holds four lines: width, height, colour depth (0 for a window) and frame rate, "
    "for example 1024, 768, 0 and 60.";

// A window must be at least one pixel and no larger than any display could show.
// What a message about the screen's settings names: "config.txt", or while a replay plays,
// the replay, whose header holds them.
static std::string settingsSource() { return Replaying ? replayName(shell.replayFile) : "config.txt"; }

static bool sizeUsable(int32_t w, int32_t h) { return w > 0 && h > 0 && w <= plat::maxSide && h <= plat::maxSide; }

int Tapp::init() {
    uint32_t seed;
    if (!startSeed(seed)) return 1;
    WorldSeed = seed;
    plat::seed(seed);
    plat::LineReader config;
    if (config.open("config.txt")) {
        ScreenWidth = plat::textToInt(config.readLine());
        ScreenHeight = plat::textToInt(config.readLine());
        ScreenDepth = plat::textToInt(config.readLine());
        ScreenHertz = plat::textToInt(config.readLine());
    }
    if (!config.error.empty()) {
        plat::reportError(config.error + ". " + configHelp);
        return 1;
    }
    return openScreen();
}

int Tapp::openScreen() {
    std::string asked = std::to_string(ScreenWidth) + " x " + std::to_string(ScreenHeight) + ", depth " +
                        std::to_string(ScreenDepth) + ", " + std::to_string(ScreenHertz) + " Hz";
    // A replay's settings are its header's: the help on config.txt is no help there.
    std::string help = Replaying ? std::string() : configHelp;
    if (!sizeUsable(ScreenWidth, ScreenHeight)) {
        plat::reportError(settingsSource() + " asks for " + asked + ", a size that cannot be shown." + (help.empty() ? "" : " " + help));
        return 1;
    }
    std::string why;
    if (!plat::openGraphics(ScreenWidth, ScreenHeight, ScreenDepth, ScreenHertz, why)) {
        // Without any display, config.txt is not to blame and is not mentioned.
        std::string settings = plat::backend().noDisplay ? "" : " (" + settingsSource() + " asks for " + asked +
                                                                  (help.empty() ? "" : "; " + help) + ")";
        plat::reportError("cannot open the graphics: " + why + "." + settings);
        return 1;
    }
    startSettings();
    plat::setBlend(plat::BlendAlpha);
    // Images are always drawn about their centre; the backend sets the handle at load.
    plat::hidePointer();
    return 0;
}

void Tapp::closeScreen() {
    groundRelease();
    plat::backend().closeGraphics();
}
