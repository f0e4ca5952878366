// The grid itself and its bit fields.
#include "world.h"

uint8_t worldgrid[MapSize * MapSize];

int32_t TMap::segments = 0, TMap::lengthmin = 0, TMap::lengthmax = 0, TMap::widthmin = 0,
        TMap::widthmax = 0, TMap::roomsize = 0, TMap::roomchance = 0;
bool TMap::paramsFixed = false;
std::string TMap::lastError;

uint8_t getbits(uint8_t value, int first, int last) {
    if (first > last) return 0;
    unsigned t = (unsigned(value) << first) & 255u;
    t >>= first;
    t = ((t >> (7 - last)) << (7 - last)) & 255u;
    return uint8_t(t);
}
