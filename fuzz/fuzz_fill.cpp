// The flood fills against their plain versions: checkmap then fillwatermap, or Checkpoint
// from any seed with either walk value (and values no cell has), on any grid.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "tests/plain_passes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::backend();
    fuzz::Bytes in{data, size};
    int mode = in.in(0, 3);
    static const int walks[] = {1, -1, 1, -1, 0, 2};
    int walk = in.pick(walks);
    int dx = in.in(-1, 96), dy = in.in(-1, 96), corner = in.in(0, 3);  // the seed
    bool anyValue = in.byte() % 4 == 0;
    fuzz::Patch p = fuzz::drawGrid(in, 0, anyValue);
    if (mode == 0) {
        fuzz::compareSteps({{"checkmap", [] { plain::checkmap(); }, [] { TMap::checkmap(); }},
                            {"fillwatermap", [] { plain::fillwatermap(); }, [] { TMap::fillwatermap(); }}});
        return 0;
    }
    if (mode == 1) {  // the ocean straight away, the land left as drawn
        fuzz::compareSteps({{"fillwatermap", [] { plain::fillwatermap(); }, [] { TMap::fillwatermap(); }}});
        return 0;
    }
    // In or beside the patch, or in a corner of the grid.
    int sx = std::clamp(p.x0 + dx, 0, MapSize - 1), sy = std::clamp(p.y0 + dy, 0, MapSize - 1);
    if (mode == 3) sx = corner % 2 * (MapSize - 1), sy = corner / 2 * (MapSize - 1);
    cellAt(sx, sy) = uint8_t(cellAt(sx, sy) + 4);  // the caller marks the seed
    fuzz::compareSteps({{"Checkpoint", [&] { plain::checkpoint(sx, sy, walk); }, [&] { TMap::Checkpoint(sx, sy, walk); }}});
    return 0;
}
