// The audio callback's work for one device buffer (1024 stereo frames, 23.2 ms of sound):
// summing the voices and limiting the sum. Voices play shot-like bursts (a noise crack
// decaying over half a second, peaking 4 dB below full scale like the game's sounds) at
// staggered places, so that a few voices already overload the sum and keep the limiter
// working. items_per_second counts output frames; 44 100 of them a second are real time.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "platform/platform.h"
#include "platform/sdl/sdl_mix.h"

namespace {

constexpr size_t deviceFrames = 1024;

const plat::SdlSound& burst() {
    static const plat::SdlSound s = [] {
        plat::SdlSound b;
        plat::seed(7);
        size_t frames = plat::SdlSound::mixRate / 2;
        for (size_t i = 0; i < frames; ++i) {
            double v = 0.63 * 32767 * std::exp(-double(i) / 4000.0) * plat::rndReal(-1, 1);
            b.samples.push_back(int16_t(v));
            b.samples.push_back(int16_t(v));
        }
        return b;
    }();
    return s;
}

// Keeps `voices` plays going, each restarted where it ends, the first ones spread out.
void topUp(plat::Mixer& m, size_t voices) {
    const plat::SdlSound& s = burst();
    while (m.voices.size() < voices) {
        plat::addVoice(m, &s);
        m.voices.back().pos = (m.voices.size() * 4099 * 2) % s.samples.size();
    }
}

void BM_Mix(benchmark::State& state) {
    auto m = std::make_unique<plat::Mixer>();
    std::vector<int16_t> out(deviceFrames * 2);
    size_t voices = size_t(state.range(0));
    for (auto _ : state) {
        topUp(*m, voices);
        plat::mixVoices(*m, out.data(), deviceFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(deviceFrames));
}
BENCHMARK(BM_Mix)->Arg(0)->Arg(1)->Arg(8)->Arg(32)->Arg(128)->Arg(512);

// The limiter alone, on a sum that fits (gain 1 throughout) and on one four times too loud.
void BM_Limit(benchmark::State& state) {
    auto lim = std::make_unique<plat::Limiter>();
    std::vector<int32_t> sum(deviceFrames * 2);
    int32_t amplitude = int32_t(state.range(0));
    for (size_t i = 0; i < sum.size(); ++i) sum[i] = int32_t(amplitude * std::sin(double(i) * 0.01));
    std::vector<int16_t> out(deviceFrames * 2);
    for (auto _ : state) {
        plat::limit(*lim, sum.data(), out.data(), deviceFrames);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(deviceFrames));
}
BENCHMARK(BM_Limit)->Arg(20000)->Arg(4 * 32767);

}  // namespace
