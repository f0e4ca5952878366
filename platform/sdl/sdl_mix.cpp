// The mixer behind SDL's audio callback: voices summed in 32 bits, then a look-ahead
// limiter. Everything here runs on the audio thread with the device locked, so it neither
// allocates (once the scratch has grown to the device's buffer) nor waits.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "sdl_mix.h"

namespace plat {

namespace {

// How far the released gain moves toward the held one per frame, of the gap, in the gains'
// fixed point: 1 - e^(-1 / (releaseSeconds * mixRate)).
const int64_t releaseStep =
    std::llround(double(Limiter::unity) * -std::expm1(-1.0 / (Limiter::releaseSeconds * SdlSound::mixRate)));

bool fits(int32_t v) { return v >= -32768 && v <= 32767; }

// The gain that brings a frame to the ceiling, rounded down so the product never passes it.
int32_t neededGain(int32_t left, int32_t right) {
    if (fits(left) && fits(right)) return Limiter::unity;
    int64_t peak = std::max(std::abs(int64_t(left)), std::abs(int64_t(right)));
    return int32_t((int64_t(Limiter::ceiling) << Limiter::gainBits) / peak);
}

// The lowest gain needed over the last lookahead + 1 frames, this one included. Every
// frame that goes out is covered by the held value of each of the `lookahead` frames whose
// gains are averaged for it.
int32_t holdLowest(Limiter& lim, int32_t gain) {
    constexpr int cap = Limiter::lookahead + 1;
    if (lim.queueSize > 0 && lim.frame - lim.queueFrame[lim.queueFront] > uint32_t(Limiter::lookahead))
        lim.queueFront = (lim.queueFront + 1) % cap, --lim.queueSize;  // left the window
    while (lim.queueSize > 0) {  // a later, lower gain outlasts every higher one before it
        int back = (lim.queueFront + lim.queueSize - 1) % cap;
        if (lim.queueGain[back] < gain) break;
        --lim.queueSize;
    }
    int back = (lim.queueFront + lim.queueSize) % cap;
    lim.queueGain[back] = gain, lim.queueFrame[back] = lim.frame;
    ++lim.queueSize;
    return lim.queueGain[lim.queueFront];
}

// Down at once to a lower held gain; back up slowly, never above the held gain. The +1
// lets the gain arrive at exactly 1 instead of approaching it for ever.
int32_t release(int32_t released, int32_t held) {
    if (held <= released) return held;
    int64_t step = (int64_t(held - released) * releaseStep >> Limiter::gainBits) + 1;
    return int32_t(std::min<int64_t>(held, released + step));
}

int16_t scaled(int32_t v, int64_t gain) { return int16_t((int64_t(v) * gain) >> Limiter::gainBits); }

}  // namespace

Limiter::Limiter() {
    std::fill(std::begin(ramp), std::end(ramp), unity);
}

// The gain applied to a frame is the mean of the released gains of the `lookahead` frames
// that came in after it, each of which is no higher than the gain it needed: a mean of
// values no higher than that gain cannot exceed it, so the frame lands at or below the
// ceiling, and the mean of a step is a linear ramp.
void limit(Limiter& lim, const int32_t* sum, int16_t* out, size_t frames) {
    constexpr int L = Limiter::lookahead;
    for (size_t i = 0; i < frames; ++i) {
        int32_t left = sum[2 * i], right = sum[2 * i + 1];
        lim.released = release(lim.released, holdLowest(lim, neededGain(left, right)));
        lim.rampSum += lim.released - lim.ramp[lim.at];
        lim.ramp[lim.at] = lim.released;
        int64_t gain = lim.rampSum / L;
        out[2 * i] = scaled(lim.delayed[2 * lim.at], gain);
        out[2 * i + 1] = scaled(lim.delayed[2 * lim.at + 1], gain);
        lim.delayed[2 * lim.at] = left, lim.delayed[2 * lim.at + 1] = right;
        lim.at = lim.at + 1 == L ? 0 : lim.at + 1;
        ++lim.frame;
    }
}

void addVoice(Mixer& m, const SdlSound* s) {
    if (m.voices.size() < Mixer::maxVoices) {
        m.voices.push_back(Voice{s, 0});
        return;
    }
    auto oldest = std::max_element(m.voices.begin(), m.voices.end(), [](const Voice& a, const Voice& b) { return a.pos < b.pos; });
    *oldest = Voice{s, 0};
}

void mixVoices(Mixer& m, int16_t* out, size_t frames) {
    size_t n = frames * 2;
    if (m.sum.size() < n) m.sum.resize(n);
    std::fill(m.sum.begin(), m.sum.begin() + long(n), 0);
    for (size_t v = 0; v < m.voices.size();) {
        Voice& voice = m.voices[v];
        const std::vector<int16_t>& s = voice.sound->samples;
        size_t take = std::min(n, s.size() - voice.pos);
        for (size_t i = 0; i < take; ++i) m.sum[i] += s[voice.pos + i];
        voice.pos += take;
        if (voice.pos >= s.size()) {  // finished: the order of voices does not matter to a sum
            voice = m.voices.back();
            m.voices.pop_back();
        } else {
            ++v;
        }
    }
    if (m.volume != 100)
        for (size_t i = 0; i < n; ++i) m.sum[i] = int32_t(int64_t(m.sum[i]) * m.volume / 100);
    limit(m.limiter, m.sum.data(), out, frames);
}

}  // namespace plat
