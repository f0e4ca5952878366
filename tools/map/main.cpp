// tervana-map: generates the island from the map.txt of the current folder exactly as the
// game does, writes the four export files, reports the walkable share and the time of every
// pass, and can draw an overview picture with one pixel per cell. For tuning map.txt.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "app/playfolder.h"
#include "platform/install.h"
#include "platform/platform.h"
#include "app/silent.h"
#include "world/world.h"

namespace {

const char* const Usage =
    "usage: tervana-map [--seed N] [--out DIR] [--png FILE]\n"
    "  Generates the island from ./map.txt as the game does and writes mapall.map,\n"
    "  mapcol.map, maptyp.map and maphight.map into DIR (default: the current folder).\n"
    "  --seed N    fixed random seed (default: a new one every run, as the game)\n"
    "  --png FILE  also write an overview picture, one pixel per cell\n"
    "  --help      this text\n";

struct Options {
    bool seeded = false;
    uint32_t seed = 0;
    std::string out = ".", png;
};

// False (after saying why) when the arguments cannot be used; `help` when --help was asked.
bool parseArguments(int argc, char** argv, Options& o, bool& help) {
    help = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        bool hasValue = i + 1 < argc;
        if (a == "--help" || a == "-h") help = true;
        else if (a == "--seed" && hasValue) {
            o.seeded = true;
            if (plat::parseSeed(argv[++i], o.seed)) continue;
            std::fprintf(stderr, "tervana-map: --seed \"%s\" is no seed: a whole number from 0 to 4294967295\n%s", argv[i], Usage);
            return false;
        } else if (a == "--out" && hasValue) {
            o.out = argv[++i];
            if (!o.out.empty()) continue;
            std::fprintf(stderr, "tervana-map: --out needs the name of a folder, not an empty text\n%s", Usage);
            return false;
        } else if (a == "--png" && hasValue) {
            o.png = argv[++i];
            if (!o.png.empty()) continue;
            std::fprintf(stderr, "tervana-map: --png needs the name of a picture file, not an empty text\n%s", Usage);
            return false;
        } else {
            std::fprintf(stderr, "tervana-map: unknown or incomplete argument \"%s\"\n%s", a.c_str(), Usage);
            return false;
        }
    }
    return true;
}

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Where the land lies; how much of it there is is the game's own count (landCells).
struct Land {
    int x0 = MapSize, x1 = -1, y0 = MapSize, y1 = -1;  // bounding box of the walkable cells
};

Land surveyLand() {
    Land l;
    for (int x = 0; x < MapSize; ++x)
        for (int y = 0; y < MapSize; ++y)
            if (cellAt(x, y) & 1) {
                l.x0 = std::min(l.x0, x), l.x1 = std::max(l.x1, x), l.y0 = std::min(l.y0, y), l.y1 = std::max(l.y1, y);
            }
    return l;
}

// Ocean blue, trees dark green, ground by terrain kind, brighter the more open it is.
void cellColour(uint8_t cell, uint8_t* rgba) {
    static const uint8_t ground[4][3] = {{150, 105, 60}, {0, 0, 0}, {85, 165, 60}, {225, 205, 135}};
    int kind = (cell >> 1) & 3, height = cell >> 3;
    uint8_t r = 20, g = 70, b = 35;  // a tree
    if (!(cell & 1) && kind == 1) r = 25, g = 60, b = 150;
    if (cell & 1) {
        double light = 0.45 + 0.55 * height / 27.0;
        r = uint8_t(ground[kind][0] * light), g = uint8_t(ground[kind][1] * light), b = uint8_t(ground[kind][2] * light);
    }
    rgba[0] = r, rgba[1] = g, rgba[2] = b, rgba[3] = 255;
}

bool writeOverview(const std::string& file) {
    std::vector<uint8_t> rgba(size_t(MapSize) * MapSize * 4);
    for (int y = 0; y < MapSize; ++y)
        for (int x = 0; x < MapSize; ++x) cellColour(cellAt(x, y), &rgba[(size_t(y) * MapSize + x) * 4]);
    std::string error;
    if (plat::savePng(file, MapSize, MapSize, rgba.data(), error)) return true;
    std::fprintf(stderr, "tervana-map: cannot write the overview: %s\n", error.c_str());
    return false;
}

bool writeExports(const std::string& dir) {
    auto start = Clock::now();
    for (const ExportFile& e : ExportFiles) {
        if (TMap::Savemap(dir + "/" + e.file, e.first, e.last) == 0) continue;
        std::fprintf(stderr, "tervana-map: %s\n", TMap::lastError.c_str());
        return false;
    }
    std::printf("  %-13s %7.2f ms (four files into %s)\n", "Savemap", msSince(start), dir.c_str());
    return true;
}

// Said when the current folder has no map.txt but the game is installed: the player's own
// map.txt is in the player's folder, where the installed game plays.
std::string whereTheGamesMapIs() {
    std::string folder = plat::systemPlayerFolder(), error;
    if (plat::pathExists("map.txt") || installedDataFolder(plat::executablePath()).empty() ||
        (folder.empty() && !playerFolder(plat::environment("XDG_DATA_HOME"), plat::environment("HOME"), folder, error)))
        return std::string();
    return " The installed game keeps its map.txt in \"" + folder + "\": run tervana-map there.";
}

// A carve of hundreds of millions of segments runs for minutes without a word otherwise.
void warnOfALongCarve() {
    if (TMap::Loadtype(0) != 0) return;
    std::string note = longCarveNote(TMap::segments);
    if (!note.empty()) std::fprintf(stderr, "tervana-map: map.txt %s (Ctrl+C stops it)\n", note.c_str());
}

// The report is the tool's result: a full or closed standard output is a failure.
int reportWritten() {
    if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
    std::fprintf(stderr, "tervana-map: the report could not be written to the standard output (%s)\n", std::strerror(errno));
    return 1;
}

int generate(const Options& o) {
    uint32_t seed = o.seeded ? o.seed : plat::systemSeed();
    plat::seed(seed);
    std::printf("seed %u\n", seed);
    warnOfALongCarve();
    double total = 0;
    for (const GenerationPass& p : GenerationPasses) {
        auto start = Clock::now();
        if (p.run() != 0) {
            std::fprintf(stderr, "tervana-map: %s%s\n", TMap::lastError.c_str(), whereTheGamesMapIs().c_str());
            return 1;
        }
        double ms = msSince(start);
        total += ms;
        std::printf("  %-13s %7.2f ms\n", p.name, ms);
    }
    std::printf("  %-13s %7.2f ms\n", "generation", total);
    return 0;
}

int run(int argc, char** argv) {
    Options o;
    bool help;
    if (!parseArguments(argc, argv, o, help)) return 2;
    if (help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    SilentBackend quiet;  // the game's code asks the platform for the clock; no window here
    plat::use(&quiet);
    if (generate(o) != 0) return 1;
    Land land = surveyLand();
    long cells = landCells();
    std::printf("walkable %ld cells, %.2f %% of the grid\n", cells, 100.0 * cells / (double(MapSize) * MapSize));
    if (land.x1 >= 0)
        std::printf("land spans x %d..%d, y %d..%d; nearest to the edge: %d cells\n", land.x0, land.x1, land.y0, land.y1,
                    std::min({land.x0, land.y0, MapSize - 1 - land.x1, MapSize - 1 - land.y1}));
    if (std::string small = islandTooSmall(cells); !small.empty()) {
        std::fprintf(stderr, "tervana-map: %s\n", small.c_str());
        return 1;
    }
    plat::removeStaleTemporaries(o.out);  // what runs killed while they wrote left behind
    if (!writeExports(o.out)) return 1;
    if (!o.png.empty() && !writeOverview(o.png)) return 1;
    return reportWritten();
}

}  // namespace

int main(int argc, char** argv) {
    plat::keepStandardStreams();
    std::vector<std::string> args = plat::arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& a : args) pointers.push_back(a.data());
    try {
        return run(int(pointers.size()), pointers.data());
    } catch (const std::bad_alloc&) {
        std::fputs("tervana-map: the memory ran out; close other programs or allow the tool more memory\n", stderr);
    }
    return 1;
}
