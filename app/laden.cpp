// The loading sequence: images, the world, sounds, the population and the export files,
// each stage announced by a progress screen.
#include "actors/actors.h"
#include "app.h"
#include "texts.h"
#include "world/world.h"

#include <algorithm>
#include <future>
#include <iterator>
#include <new>
#include <string>

namespace {

const char* const assetHelp =
    "The game's images and sounds are made by tervana-assets; run the game from its run folder.";

// Loading, as the world's steps, tells a failure by returning what the player reads, empty
// when all went well; the first failure of a stage is the one told.
void keepFirst(std::string& failure, std::string next) {
    if (failure.empty()) failure = std::move(next);
}

std::string loadImageInto(plat::Image*& slot, const std::string& file) {
    slot = plat::loadImage(file);
    if (slot) return {};
    return "cannot load the image \"" + file + "\" " + plat::whereIs(file) + ": " + plat::loadError() + ". " + assetHelp;
}

std::string loadSoundInto(plat::Sound*& slot, const std::string& file) {
    slot = plat::loadSound(file);
    if (slot) return {};
    return "cannot load the sound \"" + file + "\" " + plat::whereIs(file) + ": " + plat::loadError() + ". " + assetHelp;
}

// Every file of the asset list that goes into table t, into its slot, in the list's order.
// Every file is tried, so that the slots after a missing one are filled as ever.
std::string loadTable(AssetTable t) {
    std::string failure;
    for (const AssetFile& a : AssetFiles) {
        if (a.table != t) continue;
        size_t slot = size_t(a.slot);
        switch (t) {
        case AssetTable::Tiles: keepFirst(failure, loadImageInto(TileImages[slot], a.file)); break;
        case AssetTable::Figures: keepFirst(failure, loadImageInto(FigureImages[slot], a.file)); break;
        case AssetTable::Shots: keepFirst(failure, loadImageInto(ShotImages[slot], a.file)); break;
        case AssetTable::Blood: keepFirst(failure, loadImageInto(BloodImage, a.file)); break;
        case AssetTable::Items: keepFirst(failure, loadImageInto(ItemImages[slot], a.file)); break;
        case AssetTable::ShotSounds: keepFirst(failure, loadSoundInto(ShotSounds[slot], a.file)); break;
        case AssetTable::EmptyWeaponSound: keepFirst(failure, loadSoundInto(EmptyWeaponSound, a.file)); break;
        case AssetTable::DeathSound: keepFirst(failure, loadSoundInto(DeathSound, a.file)); break;
        }
    }
    return failure;
}

std::string loadTiles() { return loadTable(AssetTable::Tiles); }
std::string loadFigures() { return loadTable(AssetTable::Figures); }
std::string loadShots() { return loadTable(AssetTable::Shots); }
std::string loadBlood() { return loadTable(AssetTable::Blood); }
std::string loadItems() { return loadTable(AssetTable::Items); }
std::string loadShotSounds() {
    std::string failure = loadTable(AssetTable::ShotSounds);
    keepFirst(failure, loadTable(AssetTable::EmptyWeaponSound));
    return failure;
}
std::string loadDeathSound() { return loadTable(AssetTable::DeathSound); }

// The export files are for people who tune map.txt; the game itself never reads them, so
// one that cannot be written is reported and the game goes on.
std::string saveMaps() {
    if (Replaying) return {};  // a replay's world is the recorded one's, already exported then
    plat::removeStaleTemporaries(".");  // what runs killed while they wrote left behind
    for (const ExportFile& e : ExportFiles)
        if (TMap::Savemap(e.file, e.first, e.last) != 0) plat::reportWarning(TMap::lastError + "; the game goes on without it");
    return {};
}

// A loading stage loads assets or writes files by `work`, or shows the world's step `step`
// (worldwork.cpp), whose caption it shows. `key` is what its screen says, in the player's
// language; `caption` (the German text) names the stage in messages and marks.
struct Stage {
    int percent;
    Text key;
    const char* caption;
    std::string (*work)();  // what the player reads when it fails, empty when it went well
    int step = -1;
    // The work needs neither the screen, the input nor the dice: it runs on a thread of its
    // own while its screen is drawn and shown, so that a long one (writing 17 MB) does not
    // hold up the next frame.
    bool besideItsScreen = false;
    const char* title() const { return step < 0 ? caption : worldStepCaption(step); }
    const char* shown() const { return text(step < 0 ? key : worldStepText(step)); }
};

const Stage stages[] = {
    {0, Text::StageTiles, "Tiles", loadTiles},
    {3, Text::StageFigures, "Figuren", loadFigures},
    {6, Text::StageShots, "Schuesse", loadShots},
    {9, Text::StageBlood, "Blut wird abgezapft", loadBlood},
    {13, Text::StageItems, "Item", loadItems},
    {20, Text::count, nullptr, nullptr, 0},
    {25, Text::count, nullptr, nullptr, 1},
    {35, Text::count, nullptr, nullptr, 2},
    {40, Text::count, nullptr, nullptr, 3},
    {55, Text::count, nullptr, nullptr, 4},
    {70, Text::count, nullptr, nullptr, 5},
    {80, Text::StageSounds, "Sounds werden aufgenommen", loadShotSounds},
    {85, Text::StageDeathSound, "Leute sterben nicht lautlos!", loadDeathSound},
    {88, Text::count, nullptr, nullptr, 6},
    {90, Text::count, nullptr, nullptr, 7},
    {90, Text::StageMaps, "Maps speichern", saveMaps, -1, true},
};

// The memory may run out in any stage (a machine under a memory limit): the player learns
// where, instead of the program ending without a word.
template <class F>
std::string guarded(const Stage& stage, F&& step) {
    try {
        return step();
    } catch (const std::bad_alloc&) {
        return memoryRanOut(stage.title());
    }
}

std::string stageWork(const Stage& stage) {
    return guarded(stage, [&] {
        std::string failure = stage.work();
        plat::startMark(std::string("stage done: ") + stage.title());
        return failure;
    });
}

// Two of the ground's canvases a stage while the screen waits for its next frame, instead of
// a pause at the first frame of play; not needed once chunks are drawn ahead, which make
// their own.
std::string reserveCanvases(const Stage& stage) {
    return guarded(stage, [] {
        if (groundReserve(ScreenWidth, ScreenHeight, 2) > 0) plat::startMark("canvases made");
        return std::string();
    });
}

bool aheadDone = false;  // the first view's chunks are all drawn, or cannot be

// The first frame of play's ground, a chunk a stage once the world and the player's cell are
// made, with the camera that frame will have (the player unmoved): the screens' waits for
// their frame times pay for it, and play starts without drawing any. False when it had no
// chunk to draw; a failure goes into `failure` unless one is there.
bool paintAhead(const Stage& stage, std::string& failure) {
    if (aheadDone || !plat::canvasesOffered() || !worldWorkDone() || !LoadedStartCell) return false;
    keepFirst(failure, guarded(stage, [] {
        float x = float(cellCorner(LoadedStartCell->x)), y = float(cellCorner(LoadedStartCell->y));
        int32_t cx = cameraFor(x, ScreenWidth), cy = cameraFor(y, ScreenHeight);
        aheadDone = !groundPaintAhead(cx, cy, ScreenWidth, ScreenHeight);
        plat::startMark(aheadDone ? "ground painted ahead: the first view's last chunk" : "ground painted ahead: a chunk");
        return std::string();
    }));
    return true;
}

// No thread of the world's outlives loading, whichever way loading ends.
struct WorldWorkEnds {
    ~WorldWorkEnds() { stopWorldWork(); }
};

}  // namespace

// A failed stage is reported at once, naming the file to fix, instead of leaving an empty
// slot to fail when it is first drawn or a placement that searches for ever.
// A quit request ends loading at once, also from inside a stage that stopped half-way; the
// caller then ends the program without starting play.
// The world is made on a thread of its own (worldwork.cpp); each of its stages shows its
// screen and then waits for it, so its failure is told after that screen, as ever.
int Tapp::laden() {
    aheadDone = false;
    WorldWorkEnds ends;
    for (const Stage& stage : stages) {
        // The thread shares nothing with this one until get(): this one only draws and shows
        // the screen meanwhile.
        std::future<std::string> beside;
        if (stage.besideItsScreen) beside = std::async(std::launch::async, [&stage] { return stageWork(stage); });
        ladeb(stage.percent, stage.shown());
        // Begun before the first screen, the world would slow the window's opening (the
        // program and the X server share two cores) by more than it gains; from here on the
        // screens' waits for their frames leave it a core.
        if (&stage == &stages[0]) startWorldWork();
        std::string failure;
        if (beside.valid()) failure = beside.get();
        if (plat::quitRequested()) return 0;
        if (stage.step >= 0) {
            if (!awaitWorldStep(stage.step, failure)) return 0;
        } else if (!stage.besideItsScreen) {
            failure = stageWork(stage);
        }
        if (!paintAhead(stage, failure)) keepFirst(failure, reserveCanvases(stage));
        if (plat::quitRequested()) return 0;
        if (!failure.empty()) {
            plat::reportError(failure);
            return 1;
        }
    }
    return 0;
}

static const std::pair<int, Text> helpLines[] = {
    {50, Text::Help1}, {70, Text::Help2},  {90, Text::Help3},  {110, Text::Help4}, {130, Text::Help5},
    {150, Text::Help6}, {170, Text::Help7}, {190, Text::Help8}, {230, Text::Help9},
};

// On a screen lower than 492 pixels the last help line would fall off the bottom: the lines
// then move up just far enough to show it whole (by 6 at 480), still below the caption. On
// every taller screen they stay where they have always been.
static int helpLift(int H) {
    constexpr int glyphHeight = 16;
    return std::max(0, H / 2 + std::prev(std::end(helpLines))->first + glyphHeight - H);
}

int Tapp::ladeb(int percent, const std::string& caption) {
    const int W = ScreenWidth, H = ScreenHeight;
    plat::clear();
    plat::setColor(128, 128, 128);
    plat::drawText(text(Text::LoadingTitle), 5, 5);
    plat::drawText(text(Text::LoadingTagline), 5, 25);
    plat::drawRect(20, H / 2 - 20, W - 40, 40);
    // 2.55 held as a float is 2.5499999523...; the product is taken exactly (a float product
    // would round 50.99999 back up to 51), so 20 % gives green 50.
    int g = int(double(percent) * double(2.55f));
    plat::setColor(255 - g, g, 0);
    plat::drawRect(21, H / 2 - 19, W - 38, 38);
    plat::setColor(255, 255, 255);
    plat::drawText(text(Text::LoadingPrefix) + caption, W / 2 - 100, H / 2 + 25);
    for (auto& [dy, line] : helpLines) plat::drawText(text(line), 0, H / 2 + dy - helpLift(H));
    plat::present();
    return 0;
}
