// The whole generation from a fuzzer-made map.txt: the game's Create (clear, read the file,
// carve) and the five terrain passes as the loading sequence calls them, against the plain
// reading of the file, the plain carve and the plain passes, the grids compared after
// every stage. The walk is kept short (its segments times its longest length within 200
// cells, at most 200 segments, brushes and rooms up to 24) so that one input takes milliseconds.
#include <algorithm>
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/plain_text.h"
#include "platform/platform.h"
#include "tests/plain_passes.h"

namespace {

struct Parameters {
    int32_t v[7] = {};  // segments, lengthmin, lengthmax, widthmin, widthmax, roomsize, roomchance
};

Parameters readPlainly(std::string_view text) {
    plain::Lines lines{text, plat::LineReader::keptChars, plat::LineReader::longestLine};
    Parameters p;
    std::string line;
    for (int32_t& v : p.v) lines.next(line), v = plain::textToInt(line);
    return p;
}

bool small(const Parameters& p) {
    long long reach = (p.v[0] + 1LL) * std::max(std::llabs(p.v[1]), std::llabs(p.v[2]));
    return p.v[0] <= 200 && reach <= 200 && std::max(p.v[3], p.v[4]) <= 24 && p.v[5] <= 24;
}

void setParameters(const Parameters& p) {
    int32_t* params[] = {&TMap::segments, &TMap::lengthmin, &TMap::lengthmax, &TMap::widthmin,
                         &TMap::widthmax, &TMap::roomsize,  &TMap::roomchance};
    for (int i = 0; i < 7; ++i) *params[i] = p.v[i];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::backend();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    Parameters p = readPlainly(text);
    if (!small(p)) return -1;
    fuzz::writeScratch("map.txt", text);
    // Create reads map.txt from the current folder; the fuzzer's own paths may be relative.
    static const std::string home = plat::currentDirectory();
    plat::changeDirectory(fuzz::scratch().string());
    fuzz::expectEqual(TMap::Loadtype(TMap::CDungeon), 0, "Loadtype");
    const int32_t read[] = {TMap::segments, TMap::lengthmin, TMap::lengthmax, TMap::widthmin,
                            TMap::widthmax, TMap::roomsize,  TMap::roomchance};
    for (int i = 0; i < 7; ++i) fuzz::expectEqual(read[i], p.v[i], "a parameter Loadtype read");
    long long nextPlain = 0, nextFast = 0;
    fuzz::compareSteps({
        {"Create",
         [&] {
             std::memset(worldgrid, 0xA5, sizeof worldgrid);  // whatever the grid held before
             std::memset(worldgrid, 0, sizeof worldgrid);
             setParameters(p), plat::seed(7), plain::createdungeon();
         },
         [&] {
             std::memset(worldgrid, 0xA5, sizeof worldgrid);
             plat::seed(7);
             fuzz::expectEqual(TMap::Create(TMap::CDungeon), 0, "Create");
         }},
        {"smoothmap", [] { plain::smoothmap(1, 1); }, [] { TMap::smoothmap(1, 1); }},
        {"checkmap", [] { plain::checkmap(); }, [] { TMap::checkmap(); }},
        {"fillwatermap", [] { plain::fillwatermap(); }, [] { TMap::fillwatermap(); }},
        {"dekoratemap", [] { plain::dekoratemap(4); }, [] { TMap::dekoratemap(4); }},
        {"bereichmap", [&] { plain::bereichmap(), nextPlain = plat::rnd(0, 1 << 30); },
         [&] { TMap::bereichmap(20), nextFast = plat::rnd(0, 1 << 30); }},
    });
    plat::changeDirectory(home);
    fuzz::expectEqual(nextFast, nextPlain, "the next random number after the generation");
    return 0;
}
