// dekoratemap against its plain version: the byte lanes of radius 0 to 7 and the running
// sums beyond, land against every border and corner, on wall or on ocean, with any other
// bits in the cells.
#include "fuzz/fuzz_support.h"
#include "tests/plain_passes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::backend();
    fuzz::Bytes in{data, size};
    static const int radii[] = {4, 4, 4, 4, 1, 0, 2, 3, 5, 6, 7, 8, 9, 4, -1, 4};
    int r = in.pick(radii);
    uint8_t background = in.byte() % 2 ? 2 : 0;  // ocean, or wall as before the fills
    bool anyValue = in.byte() % 4 == 0;
    fuzz::drawGrid(in, background, anyValue);
    fuzz::compareSteps({{"dekoratemap", [&] { plain::dekoratemap(r); }, [&] { TMap::dekoratemap(r); }}});
    return 0;
}
