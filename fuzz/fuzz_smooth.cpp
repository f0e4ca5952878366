// smoothmap against its plain version: radius 1, the one the game uses (bit-parallel
// columns), for up to three passes, and an empty window, on any grid. The running sums of
// the other radii rewrite every column whatever it holds, seconds an input under the
// sanitizers; the tests compare them on whole grids.
#include "fuzz/fuzz_support.h"
#include "tests/plain_passes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::backend();
    fuzz::Bytes in{data, size};
    static const int radii[] = {1, 1, 1, 1, 1, 1, 1, -1};
    int r = in.pick(radii), passes = in.in(-1, 3);
    bool anyValue = in.byte() % 4 == 0;
    fuzz::drawGrid(in, 0, anyValue);
    fuzz::compareSteps({{"smoothmap", [&] { plain::smoothmap(r, passes); }, [&] { TMap::smoothmap(r, passes); }}});
    return 0;
}
