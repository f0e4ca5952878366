// The game's own work in one frame at full load, on the recording backend with logging
// off: everything but the pixels the renderer fills.
#include <benchmark/benchmark.h>

#include <string>

#include "actors/actors.h"
#include "app/app.h"
#include "platform/recorder.h"
#include "world/world.h"

namespace {

plat::Recorder rec;

// The shipped island with 3001 enemies, 5001 items, the given number of decals and the player.
void buildWorld(size_t decals) {
    plat::use(&rec);
    rec.logging = false;
    resetGame();
    plat::seed(1234);
    ScreenWidth = 1024, ScreenHeight = 768;
    std::string home = plat::currentDirectory();
    plat::changeDirectory(std::string(TERVANA_SOURCE_DIR) + "/data");
    TMap::Create(TMap::CDungeon);
    plat::changeDirectory(home);
    TMap::smoothmap(1, 1);
    TMap::checkmap();
    TMap::fillwatermap();
    TMap::dekoratemap(4);
    TMap::bereichmap(20);
    for (auto& slot : TileImages) slot = rec.loadImage("tile");
    for (auto& slot : FigureImages) slot = rec.loadImage("figure");
    for (auto& slot : ItemImages) slot = rec.loadImage("item");
    for (auto& slot : ShotImages) slot = rec.loadImage("shot");
    BloodImage = rec.loadImage("blood");
    int x, y;
    for (int n = 0; n < 3001; ++n) randomLandCell(x, y), Tfigur::neu(x * 64 - 32, y * 64 - 32, plat::rnd(0, 5));
    for (int n = 0; n < 5001; ++n) randomLandCell(x, y), TItem::neu(x * 64 - 32, y * 64 - 32, plat::rnd(0, 6));
    while (BloodDecals.size() < decals) randomLandCell(x, y), Tblood::neu(x * 64, y * 64);
    startPlay();
}

// Keeps 1000 shots in flight, fired by enemies all over the island.
void refillShots() {
    size_t n = 0;
    while (Shots.size() < 1000) {
        auto& owner = Figures.items[n++ % (Figures.size() - 1)];
        owner->Time = 0;
        owner->weapons[size_t(owner->weapon)] = 100000;
        tshot::neu(int(owner->X), int(owner->Y), plat::rnd(1, 360), owner->weapon == 4 ? 0 : owner->weapon, owner);
    }
}

void BM_Frame(benchmark::State& state) {
    buildWorld(size_t(state.range(0)));
    rec.clockStepPerPresent = 0;  // shots neither expire nor fire anew: a steady load
    for (auto _ : state) {
        state.PauseTiming();
        refillShots();
        Player->HP = 1000;
        rec.pointerX = ScreenWidth / 2 + 1;
        state.ResumeTiming();
        playFrame();
    }
    state.counters["shots"] = double(Shots.size());
    state.counters["decals"] = double(BloodDecals.size());
    state.counters["figures"] = double(Figures.size());
}
// 20 000 decals is the load the frame must carry; ten times as many, nearly all far from the
// screen, shows that decals off screen cost (almost) nothing.
BENCHMARK(BM_Frame)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
