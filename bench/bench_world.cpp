// World generation and export on the shipped map.txt: every pass alone, the whole
// generation, and the four export files; and the placements on islands of several sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "app/app.h"
#include "platform/platform.h"
#include "platform/recorder.h"
#include "world/world.h"

namespace {

// Create reads map.txt from the current folder: the shipped one, in data/.
void createShipped() {
    static std::string home = plat::currentDirectory();
    plat::changeDirectory(std::string(TERVANA_SOURCE_DIR) + "/data");
    TMap::Create(TMap::CDungeon);
    plat::changeDirectory(home);
}

// The game's passes up to (not including) `stop`, from a fixed seed.
void generateUpTo(int stop) {
    static plat::Recorder rec;
    plat::use(&rec);
    plat::seed(2024);
    createShipped();
    if (stop > 1) TMap::smoothmap(1, 1);
    if (stop > 2) TMap::checkmap();
    if (stop > 3) TMap::fillwatermap();
    if (stop > 4) TMap::dekoratemap(4);
    if (stop > 5) TMap::bereichmap(20);
}

// Runs pass `pass` (1 smoothmap .. 5 bereichmap) on the grid the earlier passes leave.
template <int pass, class Run>
void timePass(benchmark::State& state, Run run) {
    generateUpTo(pass);
    static uint8_t before[MapSize * MapSize];
    std::copy(worldgrid, worldgrid + MapSize * MapSize, before);
    for (auto _ : state) {
        std::copy(before, before + MapSize * MapSize, worldgrid);
        auto start = std::chrono::steady_clock::now();
        run();
        benchmark::ClobberMemory();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_Create(benchmark::State& state) {
    generateUpTo(0);
    for (auto _ : state) {
        plat::seed(2024);
        createShipped();
        benchmark::ClobberMemory();
    }
}

void BM_Smooth(benchmark::State& s) { timePass<1>(s, [] { TMap::smoothmap(1, 1); }); }
void BM_Check(benchmark::State& s) { timePass<2>(s, [] { TMap::checkmap(); }); }
void BM_FillWater(benchmark::State& s) { timePass<3>(s, [] { TMap::fillwatermap(); }); }
void BM_Dekorate(benchmark::State& s) { timePass<4>(s, [] { TMap::dekoratemap(4); }); }
void BM_Bereich(benchmark::State& s) { timePass<5>(s, [] { TMap::bereichmap(20); }); }

void BM_Generate(benchmark::State& state) {
    for (auto _ : state) {
        generateUpTo(6);
        benchmark::ClobberMemory();
    }
}

void BM_Export(benchmark::State& state) {
    generateUpTo(6);
    std::string tmp = plat::environment("TMPDIR");
    std::string dir = (tmp.empty() ? std::string("/tmp") : tmp) + "/tervana-bench-export";
    plat::makeDirectory(dir);
    static const struct { const char* file; int first, last; } exports[] = {
        {"mapall.map", 0, 7}, {"mapcol.map", 7, 7}, {"maptyp.map", 5, 6}, {"maphight.map", 0, 4}};
    for (auto _ : state)
        for (auto& e : exports)
            if (TMap::Savemap(dir + "/" + e.file, e.first, e.last) != 0) state.SkipWithError(TMap::lastError.c_str());
}

// Placing 3001 enemies and 5001 items by random draws over the whole grid on an island of
// `state.range(0)` walkable cells: the cost that sets the smallest island the game accepts.
void BM_Placement(benchmark::State& state) {
    static plat::Recorder rec;
    plat::use(&rec);
    std::fill(worldgrid, worldgrid + MapSize * MapSize, 0);
    long cells = state.range(0), side = 1;
    while (side * side < cells) ++side;
    for (long n = 0; n < cells; ++n) cellAt(int(1000 + n / side), int(1000 + n % side)) = 1;
    plat::seed(3);
    LandBlocks land = landBlocks();
    for (auto _ : state)
        for (int n = 0; n < 3001 + 5001; ++n) {
            int x, y;
            randomLandCell(x, y, &land);
            benchmark::DoNotOptimize(x + y);
        }
    state.counters["cells"] = double(cells);
}

// A million draws of rnd over a span of ten, as the figures and shots make them every frame:
// what every draw pays, the look whether another thread holds the dice among it.
void BM_Rnd(benchmark::State& state) {
    plat::seed(3);
    for (auto _ : state) {
        int sum = 0;
        for (int n = 0; n < 1000000; ++n) sum += plat::rnd(0, 9);
        benchmark::DoNotOptimize(sum);
    }
}

}  // namespace

BENCHMARK(BM_Rnd)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Placement)->Arg(2048)->Arg(4096)->Arg(smallestIsland)->Arg(16384)->Arg(193000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Smooth)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Check)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FillWater)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dekorate)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Bereich)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Generate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);
