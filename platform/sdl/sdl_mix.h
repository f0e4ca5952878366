// The SDL backend's mixer apart from the audio device: every play on a voice of its own,
// the voices summed in 32 bits, and a look-ahead limiter that brings the sum to 16 bits
// without clipping. SDL's audio callback runs it; tests and benchmarks drive it directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdl_backend.h"

namespace plat {

// One play of a sound: where the mixer stands in its samples.
struct Voice {
    const SdlSound* sound = nullptr;
    size_t pos = 0;
};

// Brings a 32-bit stereo sum to 16 bits. A sum within 16 bits passes sample for sample
// unchanged (gain exactly 1); a louder one is turned down, both channels alike, so that its
// peaks land at `ceiling`, never at the clamp. The gain reaches its new level along a ramp
// of `lookahead` frames that ends where the loud sample is; the output therefore lags the
// sum by `lookahead` frames. Afterwards the gain returns to 1 with the time constant
// releaseSeconds.
struct Limiter {
    // 5 ms at the mix rate: a gain ramp that long moves each partial by at most ~200 Hz
    // (a 2 ms ramp would spread 500 Hz of modulation around every tone), and 5 ms more
    // latency is small beside the device's own buffer of 23 ms.
    static constexpr int lookahead = 220;
    // 0.5 dB below full scale: room for the overshoot of a resampler between here and the
    // loudspeaker, and a limited peak can never be mistaken for a clipped one.
    static constexpr int32_t ceiling = 30934;
    // Several times the 67 ms between two sounds of the game's fastest repeated sound at 60
    // frames a second, so that the gain holds steady through a steady stream instead of
    // swelling between them, and still short enough that the bus is back within 1 dB of full gain 0.4 s
    // after a 6 dB reduction.
    static constexpr double releaseSeconds = 0.25;
    static constexpr int gainBits = 30;  // gains are fixed point with this many fraction bits
    static constexpr int32_t unity = int32_t(1) << gainBits;

    int32_t delayed[2 * lookahead] = {};  // the sums waiting to go out, a ring
    int32_t ramp[lookahead];              // the released gains of the last `lookahead` frames
    int64_t rampSum = int64_t(unity) * lookahead;
    int32_t released = unity;
    // The lowest gain needed within the last lookahead + 1 frames, as a queue of
    // (frame, gain) with gains rising from front to back: its front is that lowest gain.
    int32_t queueGain[lookahead + 1];
    uint32_t queueFrame[lookahead + 1];
    int queueFront = 0, queueSize = 0;
    uint32_t frame = 0;
    int at = 0;  // where the ring of delayed sums and ramp gains stands

    Limiter();
};

// Reads `frames` stereo frames of `sum` and writes as many to `out`.
void limit(Limiter& lim, const int32_t* sum, int16_t* out, size_t frames);

// The voices now playing and the scratch of the callback.
struct Mixer {
    // More plays than this at once: the oldest voice makes way for the new one. The game's
    // own sounds kept at most 43 voices going in the measured games (about 140 sources would
    // have to sound at once to reach the cap). The cap bounds the callback's work
    // (about 0.5 ms of its 23 ms at 512 voices) when sounds up to a minute long are fired in
    // quick succession, and keeps the 32-bit sum far from overflowing (512 * 32768 < 2^31).
    static constexpr size_t maxVoices = 512;
    std::vector<Voice> voices;
    std::vector<int32_t> sum;
    // The player's master volume in percent, applied to the sum on its way into the limiter;
    // at 100 the sum goes in untouched, so one sound alone plays sample for sample.
    int volume = 100;
    Limiter limiter;
};

// Starts a play at once: on a voice of its own, or, when every voice is busy, on the voice
// that has played longest (a sound near its end, so a new play, the newest sound
// of all, is never the one that goes unheard).
void addVoice(Mixer& m, const SdlSound* s);
// Fills `frames` stereo frames of 16-bit output from the voices and drops finished voices.
void mixVoices(Mixer& m, int16_t* out, size_t frames);

}  // namespace plat
