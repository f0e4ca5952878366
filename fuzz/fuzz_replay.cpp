// Replay frames and files from anyone: the frame decoder reads any bytes without reading past
// them, and every frame it accepts codes back to bytes that decode to the same frame. The
// same bytes as a whole file go through the reader's checks, and its chunks through the
// decoder.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/replay.h"
#include "replay/format.h"

namespace {

void same(const ReplayFrame& a, const ReplayFrame& b) {
    if (!(a.input == b.input) || a.check != b.check) __builtin_trap();
}

void frames(const uint8_t* data, size_t size) {
    FrameCoder in, out, back;
    std::vector<ReplayFrame> got;
    plat::ByteCursor c{data, data + size};
    ReplayFrame f;
    while (c.left() > 0 && in.decode(c, f)) got.push_back(f);
    if (c.p < data || c.p > data + size) __builtin_trap();
    std::string bytes;
    for (const auto& g : got) out.encode(g, bytes);
    auto* q = reinterpret_cast<const uint8_t*>(bytes.data());
    plat::ByteCursor d{q, q + bytes.size()};
    for (const auto& g : got) {
        if (!back.decode(d, f)) __builtin_trap();
        same(f, g);
    }
}

void file(const uint8_t* data, size_t size) {
    static const std::string name =
        (std::filesystem::temp_directory_path() / ("tervana-fuzz-" + std::to_string(getpid()) + ".replay")).string();
    FILE* f = std::fopen(name.c_str(), "wb");
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    plat::ReplayReader r;
    std::string error;
    if (!r.load(name, error)) return;
    FrameCoder coder;
    for (const auto& k : r.chunks) {
        auto* b = reinterpret_cast<const uint8_t*>(k.bytes.data());
        plat::ByteCursor c{b, b + k.bytes.size()};
        ReplayFrame fr;
        for (uint32_t n = 0; n < k.count && coder.decode(c, fr); ++n) {
        }
        StateMark m;
        fromFile(k.mark, m);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    frames(data, size);
    file(data, size);
    return 0;
}
