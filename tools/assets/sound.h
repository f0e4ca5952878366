// The asset generator's sounds: synthesis of the weapon and death sounds, the finishing
// pass that makes them safe to overlap, and the Ogg Vorbis encoder.
#pragma once

#include <string>
#include <vector>

namespace assets {

constexpr int kSampleRate = 44100;

// Mono samples at kSampleRate, roughly -1..1 before finishing; each drawn from a fixed seed.
std::vector<float> makeGunshot();
std::vector<float> makePlasmaZap();
std::vector<float> makeLaserPew();
std::vector<float> makeLauncher();
std::vector<float> makeFlameWhoosh();
std::vector<float> makeGroan();
std::vector<float> makeDryClick();  // the selected weapon is empty

// Takes out any DC, fades both ends to silence (no click when a sound starts or stops) and
// scales the loudest sample to `peak`.
void finishSound(std::vector<float>& s, float peak);

// Encodes mono samples as one Ogg Vorbis stream of the given VBR quality (0..1).
bool encodeVorbis(const std::vector<float>& samples, int rate, float quality, std::string& out);

}  // namespace assets
