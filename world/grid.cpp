// The grid itself and its bit fields.
#include "world.h"

#include <cstring>

uint8_t worldgrid[MapSize * MapSize];

MapState mapState;

void resetWorld() {
    std::memset(worldgrid, 0, sizeof worldgrid);
    mapState = MapState{};
}

// Bits count from the top, bit 0 being worth 128, and stay in place: getbits(value, 5, 6) gives
// value & 6, still unshifted.
uint8_t getbits(uint8_t value, int first, int last) {
    if (first > last) return 0;
    unsigned t = (unsigned(value) << first) & 255u;
    t >>= first;
    t = ((t >> (7 - last)) << (7 - last)) & 255u;
    return uint8_t(t);
}
