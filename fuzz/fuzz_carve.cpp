// The carve against its plain version: any seven parameters within a budget of cells to
// paint (brushes and rooms up to the whole land square, walks that keep meeting the border,
// ranges given high end first, negative widths, sizes and chances), the same cells painted
// and the same count of random numbers drawn.
#include <algorithm>
#include <climits>

#include "fuzz/fuzz_support.h"
#include "platform/platform.h"
#include "tests/plain_passes.h"

namespace {

// A parameter: one of the values where the rules change, or any value in a range.
int32_t parameter(fuzz::Bytes& in, int lo, int hi) {
    static const int32_t special[] = {0, 1, -1, 2, 2045, 2046, 2047, 3000, 1000000, INT_MAX, INT_MIN, -1000000};
    uint8_t how = in.byte();
    if (how < 64) return special[how % std::size(special)];
    return in.in(lo, hi);
}

long long largest(int32_t a, int32_t b) { return std::max(std::llabs(a), std::llabs(b)); }

// How many cells the plain carve could paint at most: steps of every segment times the
// brush and the room. Inputs past the budget would take the plain carve seconds.
bool withinBudget() {
    long long steps = (TMap::segments + 1LL) * (std::min(largest(TMap::lengthmin, TMap::lengthmax), 2046LL) + 1);
    long long brush = std::min(std::max<long long>({TMap::widthmin, TMap::widthmax, 0}), 2046LL) + 1;
    long long room = 2 * std::min(std::max<long long>(TMap::roomsize, 2), 1023LL) + 1;
    return steps * (brush * brush + room * room) <= 60'000'000;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::backend();
    fuzz::Bytes in{data, size};
    uint32_t seed = uint32_t(in.in(0, 65535));
    TMap::segments = in.in(-2, 60);
    TMap::lengthmin = parameter(in, -300, 3000), TMap::lengthmax = parameter(in, -300, 3000);
    TMap::widthmin = parameter(in, -8, 40), TMap::widthmax = parameter(in, -8, 40);
    TMap::roomsize = parameter(in, -4, 60), TMap::roomchance = parameter(in, -20, 200);
    if (!withinBudget()) return -1;
    long long nextPlain = 0, nextFast = 0;
    std::memset(worldgrid, 0, sizeof worldgrid);
    fuzz::compareSteps({{"Createdungeon",
                         [&] { plat::seed(seed), plain::createdungeon(), nextPlain = plat::rnd(0, 1 << 30); },
                         [&] { plat::seed(seed), TMap::Createdungeon(), nextFast = plat::rnd(0, 1 << 30); }}});
    fuzz::expectEqual(nextFast, nextPlain, "the next random number after the carve");
    return 0;
}
