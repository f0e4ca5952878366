// The actors' per-frame passes at full load, on the recording backend with logging off: 3001
// enemies and the player, 1000 shots in flight, 5001 items and 20 000 blood decals spread over
// an island that is land everywhere.
#include <benchmark/benchmark.h>

#include "actors/actors.h"
#include "app/app.h"
#include "platform/recorder.h"
#include "world/world.h"

namespace {

plat::Recorder actorsRec;

void randomSpot(int& x, int& y) {
    x = plat::rnd(1, MapSize - 2) * 64 - 32;
    y = plat::rnd(1, MapSize - 2) * 64 - 32;
}

void setUp() {
    plat::use(&actorsRec);
    actorsRec.logging = false;
    resetGame();
    plat::seed(99);
    ScreenWidth = 1024, ScreenHeight = 768;
    for (int x = 1; x < MapSize - 1; ++x)
        for (int y = 1; y < MapSize - 1; ++y) cellAt(x, y) = 1;
    for (auto& slot : FigureImages) slot = actorsRec.loadImage("figure");
    for (auto& slot : ItemImages) slot = actorsRec.loadImage("item");
    for (auto& slot : ShotImages) slot = actorsRec.loadImage("shot");
    for (auto& slot : ShotSounds) slot = actorsRec.loadSound("shot");
    BloodImage = actorsRec.loadImage("blood");
    DeathSound = actorsRec.loadSound("death");
    int x, y;
    for (int n = 0; n < 3001; ++n) randomSpot(x, y), Tfigur::neu(x, y, plat::rnd(0, 5));
    Player = Tfigur::neu(1024 * 64 - 32, 1024 * 64 - 32, 0);
    Player->HP = 1000;
    CameraX = int(Player->X) - ScreenWidth / 2;
    CameraY = int(Player->Y) - ScreenHeight / 2;
}

// Tops the shots up to 1000, fired from random enemies in random directions with their own
// weapon kinds.
void refillShots() {
    while (Shots.size() < 1000) {
        auto& owner = Figures.items[size_t(plat::rnd(0, int(Figures.size()) - 2))];
        owner->Time = 0;
        owner->weapons[size_t(owner->weapon)] = 100000;
        tshot::neu(int(owner->X), int(owner->Y), plat::rnd(1, 360), owner->weapon, owner);
    }
}

void BM_Figures(benchmark::State& state) {
    setUp();
    for (auto _ : state) {
        Tfigur::all();
        if (Shots.size() > 100000) Shots.clear();  // what the enemies fire piles up unflown here
    }
    state.counters["figures"] = double(Figures.size());
}
BENCHMARK(BM_Figures)->Unit(benchmark::kMicrosecond);

// The clock stands still, so no shot expires by age; the ones that hit are replaced between
// frames.
void BM_Shots(benchmark::State& state) {
    setUp();
    refillShots();
    for (auto _ : state) {
        tshot::all();
        state.PauseTiming();
        refillShots();
        if (BloodDecals.size() > 100000) BloodDecals.clear();
        state.ResumeTiming();
    }
    state.counters["shots"] = double(Shots.size());
    state.counters["figures"] = double(Figures.size());
}
BENCHMARK(BM_Shots)->Unit(benchmark::kMicrosecond);

void BM_Items(benchmark::State& state) {
    setUp();
    int x, y;
    for (int n = 0; n < 5001; ++n) randomSpot(x, y), TItem::neu(x, y, plat::rnd(0, 6));
    for (auto _ : state) TItem::all();
    state.counters["items"] = double(Items.size());
}
BENCHMARK(BM_Items)->Unit(benchmark::kMicrosecond);

void BM_Blood(benchmark::State& state) {
    setUp();
    int x, y;
    while (BloodDecals.size() < 20000) randomSpot(x, y), Tblood::neu(x, y);
    for (int n = 0; n < 200; ++n) Tblood::neu(int(Player->X), int(Player->Y));  // some on screen
    for (auto _ : state) Tblood::draw();
    state.counters["decals"] = double(BloodDecals.size());
}
BENCHMARK(BM_Blood)->Unit(benchmark::kMicrosecond);

}  // namespace
