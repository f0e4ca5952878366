// What the fuzz targets share: reading the fuzzer's bytes, drawing a grid from them, and
// running a plain and a fast version of the same passes from one grid, every cell compared.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/recorder.h"
#include "world/world.h"

namespace fuzz {

// The fuzzer's bytes, read front to back; past the end every byte reads 0, so the seed
// corpus can be written by hand and a short input still means something.
struct Bytes {
    const uint8_t* p;
    size_t n;
    bool empty() const { return n == 0; }
    uint8_t byte() {
        if (n == 0) return 0;
        --n;
        return *p++;
    }
    // lo..hi from one byte (two for wider ranges), little end first.
    int in(int lo, int hi) {
        uint32_t span = uint32_t(hi - lo) + 1, v = byte();
        if (span > 256) v |= uint32_t(byte()) << 8;
        return lo + int(v % span);
    }
    template <class T, size_t N>
    T pick(const T (&table)[N]) {
        return table[byte() % N];
    }
};

// The passes ask for quit requests and draw random numbers through the platform.
inline plat::Recorder& backend() {
    static plat::Recorder rec;
    plat::use(&rec);
    return rec;
}

// A folder of this process's own (made new, never shared with a target running beside it)
// for the files a target reads back, removed at exit. The path is never destroyed, so the
// removal can still read it after the static destructors.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path* dir = [] {
        auto* d = new std::filesystem::path;
        for (uint32_t n = plat::systemSeed();; ++n) {
            *d = std::filesystem::temp_directory_path() / ("tervana-fuzz-" + std::to_string(n));
            if (std::filesystem::create_directory(*d)) break;
        }
        std::atexit([] { std::filesystem::remove_all(scratch()); });
        return d;
    }();
    return *dir;
}

// Writes `text` into the file `name` of the scratch folder.
inline void writeScratch(const std::string& name, std::string_view text) {
    plat::FileWriter f;
    if (!f.create((scratch() / name).string()) || !f.write(text.data(), text.size()) || !f.close()) {
        std::fprintf(stderr, "%s\n", f.error.c_str());
        std::abort();
    }
}

// --- grids from bytes --------------------------------------------------------------------

// A patch of up to 96 x 96 cells where the drawing happens, placed anywhere: over the
// square where the reachability seed is searched, against any border or in any corner,
// touching the outermost land row, the border ring itself, or a few cells in from them.
struct Patch {
    int x0, y0, w, h;
};

inline Patch placePatch(Bytes& in) {
    Patch p;
    p.w = in.in(1, 96), p.h = in.in(1, 96);
    int where = in.in(0, 9), inset = in.in(-1, 6);
    // where: 0 anywhere, 1 over the centre, 2-5 left, right, top, bottom, 6-9 the corners
    static const int sideX[10] = {0, 0, -1, 1, 0, 0, -1, 1, -1, 1};
    static const int sideY[10] = {0, 0, 0, 0, -1, 1, -1, -1, 1, 1};
    auto place = [&](int side, int size) {
        int lo = 1 + inset, hi = MapSize - 2 - inset - (size - 1);
        if (side < 0) return lo;
        if (side > 0) return hi;
        if (where == 1) return in.in(1000 - size + 1, 1100);
        return in.in(0, MapSize - size);
    };
    p.x0 = place(sideX[where], p.w);
    p.y0 = place(sideY[where], p.h);
    return p;
}

// Shapes drawn into the patch until the bytes run out: blobs (rectangles), holes, lines in
// eight directions, single cells, rows of cells as bits, and (when `anyValue`) cells of any
// byte value. Everything is clipped to the patch and the grid.
inline void drawPatch(Bytes& in, const Patch& p, bool anyValue) {
    auto set = [&](int x, int y, uint8_t v) {
        if (x < 0 || y < 0 || x >= p.w || y >= p.h) return;
        x += p.x0, y += p.y0;
        if (x >= 0 && y >= 0 && x < MapSize && y < MapSize) cellAt(x, y) = v;
    };
    static const int dirs[8][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {-1, 0}, {0, -1}, {-1, -1}, {-1, 1}};
    while (!in.empty()) {
        int op = in.byte() % 6, x = in.in(0, p.w - 1), y = in.in(0, p.h - 1);
        if (op == 0 || op == 1) {  // a blob, or a hole
            int w = in.in(1, p.w), h = in.in(1, p.h);
            for (int i = 0; i < w; ++i)
                for (int j = 0; j < h; ++j) set(x + i, y + j, op == 0);
        } else if (op == 2) {  // a line
            int d = in.byte() % 8, len = in.in(1, 96);
            for (int i = 0; i < len; ++i) set(x + i * dirs[d][0], y + i * dirs[d][1], 1);
        } else if (op == 3) {  // a single cell
            set(x, y, 1);
        } else if (op == 4) {  // rows of cells, eight to a byte
            int bytes = in.in(1, 32);
            for (int b = 0; b < bytes; ++b) {
                uint8_t bits = in.byte();
                for (int i = 0; i < 8; ++i) set(x + (8 * b + i) % p.w, y + (8 * b + i) / p.w, (bits >> i) & 1);
            }
        } else {  // a cell of any value, else a single cell
            uint8_t v = in.byte();
            set(x, y, anyValue ? v : 1);
        }
    }
}

// Clears the grid to `background` and draws one patch from the rest of the bytes.
inline Patch drawGrid(Bytes& in, uint8_t background, bool anyValue) {
    std::memset(worldgrid, background, sizeof worldgrid);
    Patch p = placePatch(in);
    drawPatch(in, p, anyValue);
    return p;
}

// --- comparing ---------------------------------------------------------------------------

struct Step {
    const char* name;
    std::function<void()> plain, fast;
};

// Runs the plain steps from the grid as it stands, then the fast ones from the same grid,
// and stops the run at the first cell where the grids differ after any step.
inline void compareSteps(std::initializer_list<Step> steps) {
    static std::vector<uint8_t> start(sizeof worldgrid);
    static std::vector<std::vector<uint8_t>> expected;
    std::memcpy(start.data(), worldgrid, sizeof worldgrid);
    expected.resize(steps.size());
    size_t i = 0;
    for (const Step& s : steps) {
        s.plain();
        expected[i++].assign(worldgrid, worldgrid + sizeof worldgrid);
    }
    std::memcpy(worldgrid, start.data(), sizeof worldgrid);
    i = 0;
    for (const Step& s : steps) {
        s.fast();
        const std::vector<uint8_t>& want = expected[i++];
        if (std::memcmp(worldgrid, want.data(), sizeof worldgrid) == 0) continue;
        size_t c = 0;
        while (worldgrid[c] == want[c]) ++c;
        std::fprintf(stderr, "%s: cell (%zu, %zu) is %d, the plain pass gives %d\n", s.name, c / MapSize, c % MapSize,
                     worldgrid[c], want[c]);
        std::abort();
    }
}

// Stops the run when a fast and a plain result differ.
inline void expectEqual(long long fast, long long plain, const char* what) {
    if (fast == plain) return;
    std::fprintf(stderr, "%s: %lld, the plain version gives %lld\n", what, fast, plain);
    std::abort();
}

}  // namespace fuzz
