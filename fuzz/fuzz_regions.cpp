// bereichmap against its plain version: blocks whose water and walkable counts lie at the
// thresholds or anywhere, cells of any byte value, blocks of nothing but ocean around them.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "tests/plain_passes.h"

namespace {

// Fills block (bx, by) in storage order: `water` ocean cells, then `walkable` walkable
// ones, then wall; `mixed` scatters any byte values over it from a small generator.
void fillBlock(int bx, int by, int water, int walkable, int mixed) {
    uint32_t state = uint32_t(mixed) * 2654435761u + 1;
    int n = 0;
    for (int x = bx; x < bx + 64; ++x)
        for (int y = by; y < by + 64; ++y, ++n) {
            uint8_t v = n < water ? 2 : n < water + walkable ? 1 : 0;
            state = state * 1664525u + 1013904223u;
            if (mixed && (state >> 24) % 8 == 0) v = uint8_t(state >> 16);
            cellAt(x, y) = v;
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::backend();
    fuzz::Bytes in{data, size};
    std::memset(worldgrid, in.byte() % 2 ? 2 : 0, sizeof worldgrid);
    int blocks = in.in(1, 4), gx = in.in(0, 31), gy = in.in(0, 31);
    static const int waters[] = {1000, 1001, 999, 0, 4096, 1500, 1000, 1001};
    static const int walkables[] = {2000, 1999, 2001, 0, 3095, 2000, 1999, 4096};
    for (int b = 0; b < blocks; ++b) {
        int water = in.byte() < 200 ? in.pick(waters) : in.in(0, 4096);
        int walkable = in.byte() < 200 ? in.pick(walkables) : in.in(0, 4096);
        int mixed = in.byte() % 3 == 0 ? in.byte() + 1 : 0;
        fillBlock(64 * ((gx + b % 2) % 32), 64 * ((gy + b / 2) % 32), water, std::min(walkable, 4096 - water), mixed);
    }
    if (!in.empty()) fuzz::drawPatch(in, fuzz::placePatch(in), true);
    fuzz::compareSteps({{"bereichmap", [] { plain::bereichmap(); }, [] { TMap::bereichmap(20); }}});
    return 0;
}
