// Replay frames and files from anyone: the frame decoder reads any bytes without reading past
// them or asking for unbounded memory, and every frame it accepts codes back to bytes that
// decode to the same frame. The same bytes as a whole file go through the reader's checks.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/replay.h"

namespace {

void same(const plat::FrameReads& a, const plat::FrameReads& b) {
    if (a.held != b.held || a.hits != b.hits || a.pointer != b.pointer || a.clock != b.clock || a.check != b.check)
        __builtin_trap();
}

void frames(const uint8_t* data, size_t size) {
    plat::FrameCoder in, out, back;
    std::vector<plat::FrameReads> got;
    const uint8_t* p = data;
    const uint8_t* end = data + size;
    plat::FrameReads f;
    while (p < end && in.decode(p, end, f)) got.push_back(f);
    if (p < data || p > end) __builtin_trap();
    std::string bytes;
    for (const auto& g : got) out.encode(g, bytes);
    auto* q = reinterpret_cast<const uint8_t*>(bytes.data());
    auto* qend = q + bytes.size();
    for (const auto& g : got) {
        if (!back.decode(q, qend, f)) __builtin_trap();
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
    plat::FrameReads fr;
    const plat::Checkpoint* k = nullptr;
    while (r.next(fr, k, error)) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    frames(data, size);
    file(data, size);
    return 0;
}
