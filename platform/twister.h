// The game's dice: the 32-bit Mersenne twister, draw for draw the numbers std::mt19937 gives
// for the same seed (replays depend on it). It makes its 624 numbers a block at a time,
// tempered in one pass, which the compiler turns into vector code; the standard one makes and
// tempers them one call at a time, and the placements on a small island make millions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace plat {

class Twister {
  public:
    static constexpr size_t n = 624, m = 397;
    explicit Twister(uint32_t s = 5489u) { seed(s); }

    void seed(uint32_t s) {
        state[0] = s;
        for (size_t i = 1; i < n; ++i) state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + uint32_t(i);
        next = n;
    }

    uint32_t operator()() {
        if (next == n) refill();
        return out[next++];
    }

  private:
    std::array<uint32_t, n> state{}, out{};
    size_t next = n;

    static uint32_t mix(uint32_t upper, uint32_t lower, uint32_t ahead) {
        uint32_t y = (upper & 0x80000000u) | (lower & 0x7fffffffu);
        return ahead ^ (y >> 1) ^ ((y & 1u) ? 0x9908b0dfu : 0u);
    }

    // The state's next block, then its numbers tempered.
    void refill() {
        uint32_t* s = state.data();
        for (size_t i = 0; i < n - m; ++i) s[i] = mix(s[i], s[i + 1], s[i + m]);
        for (size_t i = n - m; i < n - 1; ++i) s[i] = mix(s[i], s[i + 1], s[i + m - n]);
        s[n - 1] = mix(s[n - 1], s[0], s[m - 1]);
        for (size_t i = 0; i < n; ++i) {
            uint32_t y = s[i];
            y ^= y >> 11;
            y ^= (y << 7) & 0x9d2c5680u;
            y ^= (y << 15) & 0xefc60000u;
            out[i] = y ^ (y >> 18);
        }
        next = 0;
    }
};

}  // namespace plat
