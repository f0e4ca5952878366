// The world's share of loading (the generation passes, the island's size, the enemies, the
// items and the player's start cell) on a thread of its own, begun once the first loading
// screen shows, so that it runs while the pictures and sounds load and the screens wait for
// their frames.
//
// It is the only one to draw random numbers until it ends (it holds the dice: a draw from
// another thread meanwhile ends the program), in the order a single thread drew them, so a
// seed gives the same world, population and start as ever. It touches nothing of
// the backend: it stops when StopGeneration is set, which the main thread does when it sees a
// quit request. What it writes (the grid, Figures, Items, the start cell) the main thread
// reads only once the step that wrote it is reported done, under the mutex.
#include "actors/actors.h"
#include "app.h"
#include "world/world.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

namespace {

// As islandTooSmall, for the island of the replay that plays, naming the replay first.
std::string replayIslandTooSmall(long cells) {
    if (islandTooSmall(cells).empty()) return std::string();
    return replayName(shell.replayFile) + " asks for an island of only " + std::to_string(cells) +
           " walkable cells (its recorded map.txt), too few for 3001 enemies and 5001 pick-ups (at least " +
           std::to_string(smallestIsland) + " are needed); no game was recorded on it";
}

// The last pass also makes sure the placements end soon: each draws cells of the whole grid
// until one is walkable, so its cost grows as the land shrinks, and a handful of cells would
// keep loading busy for minutes.
// The grid is done once the passes are, so the placements share one map of its land.
LandBlocks land;

std::string generate(size_t pass) {
    if (GenerationPasses[pass].run() != 0) return TMap::lastError;
    if (pass + 1 < GenerationPasses.size()) return std::string();
    land = landBlocks();
    long cells = landCells();
    return Replaying ? replayIslandTooSmall(cells) : islandTooSmall(cells);
}

// Each placement draws its own cell and then its kind; cells may repeat. A stop ends the step
// between two placements.
void scatter(const LandBlocks& land, int count, int kinds, void (*create)(int x, int y, int kind)) {
    for (int n = 0; n < count && !StopGeneration.load(std::memory_order_relaxed); ++n) {
        int x, y;
        randomLandCell(x, y, &land);
        int kind = plat::rnd(0, kinds - 1);
        create(cellCorner(x), cellCorner(y), kind);
    }
}

std::string placeEnemies() {
    scatter(land, 3001, 6, [](int x, int y, int kind) { Tfigur::neu(x, y, kind); });
    return {};
}

// The player's cell is the dice's next draw after the items, as play would draw it.
std::string placeItemsAndStart() {
    scatter(land, 5001, 7, [](int x, int y, int kind) { TItem::neu(x, y, kind); });
    int x, y;
    randomLandCell(x, y, &land);
    LoadedStartCell = StartCell{x, y};
    return {};
}

std::string step(int n) {
    if (n < int(GenerationPasses.size())) return generate(size_t(n));
    return n == WorldSteps - 2 ? placeEnemies() : placeItemsAndStart();
}

struct Work {
    std::thread thread;
    std::mutex m;
    std::condition_variable changed;
    int done = 0;                // steps ended, the last one with `failure` when it failed
    std::string failure;
    std::exception_ptr escaped;  // what the last step threw beyond a lack of memory
    bool ended = false;          // nothing more to come: all done, a failure, or a stop
} work;

void stepEnded(int n, std::string failure, std::exception_ptr escaped) {
    std::lock_guard lock(work.m);
    work.done = n + 1;
    work.failure = std::move(failure);
    work.escaped = escaped;
}

// The dice are let go before the main thread can hear that the last step ended.
void makeWorld() {
    std::optional<plat::DiceHeld> held(std::in_place);
    for (int n = 0; n < WorldSteps && !StopGeneration.load(); ++n) {
        std::string failure;
        std::exception_ptr escaped;
        try {
            failure = step(n);
        } catch (const std::bad_alloc&) {
            failure = memoryRanOut(worldStepCaption(n));
        } catch (...) {
            escaped = std::current_exception();
        }
        if (StopGeneration.load()) break;  // the step may have stopped half-way
        if (n == WorldSteps - 1 || !failure.empty() || escaped) held.reset();
        plat::startMark(std::string("world: ") + worldStepCaption(n) + " done");
        stepEnded(n, failure, escaped);
        work.changed.notify_all();
        if (!failure.empty() || escaped) break;
    }
    held.reset();
    std::lock_guard lock(work.m);
    work.ended = true;
    work.changed.notify_all();
}

}  // namespace

const char* worldStepCaption(int n) {
    if (n < int(GenerationPasses.size())) return GenerationPasses[size_t(n)].caption;
    return n == WorldSteps - 2 ? "Gegner werden geboren" : "Items werden verloren";
}

std::string memoryRanOut(const std::string& caption) {
    return "the memory ran out while loading (\"" + caption + "\"); close other programs or allow the game more memory.";
}

void startWorldWork() {
    if (work.thread.joinable()) return;
    {
        std::lock_guard lock(work.m);
        work.done = 0, work.failure.clear(), work.escaped = nullptr, work.ended = false;
    }
    LoadedStartCell.reset();
    StopGeneration = false;
    plat::startMark("world work starts");
    try {
        work.thread = std::thread(makeWorld);
    } catch (const std::system_error&) {
        makeWorld();  // no thread to be had: the world is made now, the screens follow it
    }
}

void stopWorldWork() {
    if (!work.thread.joinable()) return;
    StopGeneration = true;
    work.thread.join();
    StopGeneration = false;
}

// The wait takes a look for a quit request every few milliseconds, which also keeps the
// window's events flowing.
bool awaitWorldStep(int n, std::string& failure) {
    std::unique_lock lock(work.m);
    while (work.done <= n && !work.ended) {
        lock.unlock();
        if (plat::quitRequested()) {
            stopWorldWork();
            return false;
        }
        lock.lock();
        work.changed.wait_for(lock, std::chrono::milliseconds(4), [n] { return work.done > n || work.ended; });
    }
    if (work.done <= n) return false;  // stopped before it came to the step
    failure = work.done == n + 1 ? work.failure : std::string();
    if (work.done == n + 1 && work.escaped) {
        std::exception_ptr e = work.escaped;
        lock.unlock();
        std::rethrow_exception(e);
    }
    return true;
}

bool worldWorkDone() {
    std::lock_guard lock(work.m);
    return work.done == WorldSteps && work.failure.empty() && !work.escaped;
}
