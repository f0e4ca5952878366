// Checking a replay of a ten-minute fight: how many times faster than it was played.
// The fight is recorded first on the recording backend, at 60 frames a second of game clock:
// the shipped island, the player walking, turning and firing every weapon in turn.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "platform/recorder.h"
#include "world/world.h"

namespace {

constexpr int framesPerSecond = 60;
constexpr int fightFrames = 10 * 60 * framesPerSecond;

// One frame of the script: weapons in turn every ten seconds, the button held, a walk in
// bursts and a slow turn, so the player meets enemies all over the island.
void fightInput(plat::Recorder& rec, int n) {
    rec.held.clear(), rec.buttons.clear();
    rec.held.insert('1' + (n / (10 * framesPerSecond)) % 5);
    rec.buttons.insert(1);
    if ((n / 90) % 3 != 2) rec.held.insert('W');
    if ((n / 400) % 2) rec.held.insert('D');
    rec.pointerX = ScreenWidth / 2 + ((n / 120) % 4 == 0 ? 2 : 0);
    rec.clock += n % 3 == 0 ? 16 : 17;  // 1000 ms in 60 frames
}

// Records the fight into `folder`/last.replay; returns the frames played (fewer when the
// player dies first).
int recordFight(const std::string& folder) {
    static plat::Recorder rec;
    rec.logging = false;
    plat::use(&rec);
    resetGame();
    recordReplays(true);
    std::string home = plat::currentDirectory();
    plat::makeDirectory(folder);
    plat::changeDirectory(folder);
    plat::FileWriter map;
    std::string params = "450\n15\n45\n7\n12\n26\n20\n";  // the shipped map.txt
    map.create("map.txt"), map.write(params.data(), params.size()), map.close();
    WorldSeed = 1;  // a seed whose player lives through the ten minutes
    plat::seed(WorldSeed);
    ScreenWidth = 1024, ScreenHeight = 768, ScreenDepth = 0, ScreenHertz = framesPerSecond;
    Tapp::openScreen();
    Tapp::laden();
    startPlay();
    int n = 0;
    while (n < fightFrames && GameOver == 0) fightInput(rec, n++), playFrame();
    if (GameOver == 0) rec.hits[plat::KeyEscape] = 1, playFrame(), ++n;
    recordEnd();
    recordReplays(false);
    plat::changeDirectory(home);
    return n;
}

void BM_CheckReplay(benchmark::State& state) {
    const std::string folder = plat::currentDirectory() + "/bench-replay";
    int frames = recordFight(folder);
    double wall = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        int status = checkReplay(folder + "/last.replay");
        wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0) state.SkipWithError("the replay does not check");
    }
    double played = double(frames) / framesPerSecond;
    state.counters["frames"] = frames;
    state.counters["played_s"] = played;
    state.counters["times_real_time"] = played / wall;
    state.counters["replay_kB"] = double(std::filesystem::file_size(folder + "/last.replay")) / 1024;
}
BENCHMARK(BM_CheckReplay)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
