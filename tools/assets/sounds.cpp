// Weapon and death sounds, synthesised from oscillators, filtered noise and envelopes.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/platform.h"
#include "tools/assets/sound.h"

namespace assets {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kDt = 1.0f / kSampleRate;

// A second-order filter (the usual audio cookbook forms), retuned freely between samples.
enum FilterKind { LowPass, HighPass, BandPass };

struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

void tune(Biquad& f, FilterKind kind, float hz, float q) {
    float w = 2 * kPi * std::min(hz, 0.45f * kSampleRate) / kSampleRate;
    float alpha = std::sin(w) / (2 * q), c = std::cos(w), a0 = 1 + alpha;
    float b0 = 0, b1 = 0, b2 = 0;
    switch (kind) {
    case LowPass: b0 = b2 = (1 - c) / 2, b1 = 1 - c; break;
    case HighPass: b0 = b2 = (1 + c) / 2, b1 = -(1 + c); break;
    case BandPass: b0 = alpha, b1 = 0, b2 = -alpha; break;  // 0 dB at the centre
    }
    f.b0 = b0 / a0, f.b1 = b1 / a0, f.b2 = b2 / a0, f.a1 = -2 * c / a0, f.a2 = (1 - alpha) / a0;
}

Biquad filterOf(FilterKind kind, float hz, float q) {
    Biquad f;
    tune(f, kind, hz, q);
    return f;
}

float run(Biquad& f, float x) {
    float y = f.b0 * x + f.b1 * f.x1 + f.b2 * f.x2 - f.a1 * f.y1 - f.a2 * f.y2;
    f.x2 = f.x1, f.x1 = x, f.y2 = f.y1, f.y1 = y;
    return y;
}

float noise() { return float(plat::rndReal(-1, 1)); }

// Exponential fall with time constant tau, after a linear rise over `attack` seconds.
float envelope(float t, float attack, float tau) {
    return (t < attack ? t / attack : 1.0f) * std::exp(-std::max(t - attack, 0.0f) / tau);
}

std::vector<float> silence(float seconds) { return std::vector<float>(size_t(seconds * kSampleRate), 0.0f); }

}  // namespace

// A sharp crack, the body of the blast and a low thump, with a short dull tail.
std::vector<float> makeGunshot() {
    plat::seed(401);
    std::vector<float> s = silence(0.32f);
    Biquad crack = filterOf(HighPass, 1800, 0.7f), body = filterOf(LowPass, 2600, 0.7f), tail = filterOf(LowPass, 700, 0.7f);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) * kDt, n = noise();
        phase += 2 * kPi * (55 + 110 * std::exp(-t / 0.02f)) * kDt;
        s[i] = 0.9f * run(crack, n) * envelope(t, 0.0005f, 0.008f) + 0.8f * run(body, n) * envelope(t, 0.001f, 0.035f) +
               0.9f * std::sin(phase) * envelope(t, 0.002f, 0.05f) + 0.5f * run(tail, n) * envelope(t, 0.004f, 0.09f);
    }
    return s;
}

// A falling buzz: a soft square wave swept down, beating against a detuned twin, with a
// little electric hiss.
std::vector<float> makePlasmaZap() {
    plat::seed(402);
    std::vector<float> s = silence(0.34f);
    Biquad hiss = filterOf(BandPass, 4000, 1.5f), tone = filterOf(LowPass, 5000, 0.7f);
    float p1 = 0, p2 = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) * kDt;
        float f = 170 + 1300 * std::exp(-t / 0.06f);
        p1 += 2 * kPi * f * (1 + 0.05f * std::sin(2 * kPi * 38 * t)) * kDt;
        p2 += 2 * kPi * f * 1.503f * kDt;
        float buzz = std::tanh(3 * std::sin(p1)) + 0.5f * std::tanh(2 * std::sin(p2));
        s[i] = (0.6f * run(tone, buzz) + 0.25f * run(hiss, noise())) * envelope(t, 0.003f, 0.1f);
    }
    return s;
}

// The classic quick downward sweep of a pure tone with a touch of its octave.
std::vector<float> makeLaserPew() {
    std::vector<float> s = silence(0.26f);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) * kDt;
        phase += 2 * kPi * (360 + 2400 * std::exp(-t / 0.04f)) * kDt;
        s[i] = (std::sin(phase) + 0.3f * std::sin(2 * phase) + 0.12f * std::sin(3 * phase)) * envelope(t, 0.002f, 0.075f);
    }
    return s;
}

// The launch: a pop, a deep boom falling in pitch, and the rush of the bomb leaving.
std::vector<float> makeLauncher() {
    plat::seed(404);
    std::vector<float> s = silence(0.55f);
    Biquad pop = filterOf(BandPass, 1400, 1.2f), rumble = filterOf(LowPass, 500, 0.8f), rush = filterOf(BandPass, 900, 1.0f);
    float phase = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) * kDt, n = noise();
        phase += 2 * kPi * (38 + 90 * std::exp(-t / 0.05f)) * kDt;
        tune(rush, BandPass, 500 + 1200 * t, 1.0f);
        float swell = std::sin(kPi * std::min(t / 0.5f, 1.0f));
        s[i] = 1.1f * run(pop, n) * envelope(t, 0.0008f, 0.015f) + 1.0f * std::sin(phase) * envelope(t, 0.004f, 0.14f) +
               0.9f * run(rumble, n) * envelope(t, 0.003f, 0.07f) + 0.35f * run(rush, n) * swell * swell;
    }
    return s;
}

// A rushing breath of fire: noise through a band that opens and closes, a low roar, and
// scattered crackles.
std::vector<float> makeFlameWhoosh() {
    plat::seed(405);
    const float seconds = 0.58f;
    std::vector<float> s = silence(seconds);
    Biquad band, roar = filterOf(LowPass, 220, 0.7f), snap = filterOf(HighPass, 2500, 0.7f);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) * kDt, n = noise();
        float shape = std::sin(kPi * t / seconds);
        tune(band, BandPass, 350 + 1500 * shape, 0.8f);
        float crackle = plat::rnd(1, 900) == 1 ? noise() * 2.5f : 0.0f;
        float level = std::min(t / 0.06f, 1.0f) * shape;
        s[i] = (run(band, n) + 1.4f * run(roar, n) + 0.5f * run(snap, crackle)) * level;
    }
    return s;
}

// A groan: a voice buzz falling in pitch with a little jitter, shaped by three vocal
// formants gliding from "uh" toward "oh", with breath.
std::vector<float> makeGroan() {
    plat::seed(406);
    std::vector<float> s = silence(0.55f);
    Biquad f1, f2, f3, breath = filterOf(BandPass, 1500, 0.6f);
    float phase = 0, jitter = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) * kDt, glide = std::min(t / 0.45f, 1.0f);
        float pitch = 150 - 60 * glide + 10 * std::sin(2 * kPi * 5 * t);
        phase += pitch * (1 + jitter) * kDt;
        if (phase >= 1) phase -= 1, jitter = 0.04f * noise();
        float buzz = 1 - 2 * phase;  // a sawtooth: rich in harmonics for the formants to shape
        tune(f1, BandPass, 650 - 200 * glide, 4);
        tune(f2, BandPass, 1150 - 330 * glide, 6);
        tune(f3, BandPass, 2500 - 150 * glide, 8);
        float voice = 1.0f * run(f1, buzz) + 0.6f * run(f2, buzz) + 0.25f * run(f3, buzz) + 0.06f * run(breath, noise());
        float level = std::min(t / 0.03f, 1.0f) * (1 - 0.4f * glide) * (1 + 0.15f * std::sin(2 * kPi * 9 * t));
        s[i] = voice * level;
    }
    return s;
}

void finishSound(std::vector<float>& s, float peak) {
    float prevIn = 0, prevOut = 0;
    for (float& v : s) {  // a gentle high pass at about 20 Hz takes out the DC
        float out = v - prevIn + 0.997f * prevOut;
        prevIn = v, prevOut = out, v = out;
    }
    size_t in = std::min(s.size(), size_t(0.003f * kSampleRate)), outLen = std::min(s.size(), size_t(0.03f * kSampleRate));
    for (size_t i = 0; i < in; ++i) s[i] *= 0.5f - 0.5f * std::cos(kPi * float(i) / float(in));
    for (size_t i = 0; i < outLen; ++i) s[s.size() - 1 - i] *= 0.5f - 0.5f * std::cos(kPi * float(i) / float(outLen));
    float loudest = 0;
    for (float v : s) loudest = std::max(loudest, std::fabs(v));
    if (loudest > 0)
        for (float& v : s) v *= peak / loudest;
}

// A dry click: the hammer falling on an empty chamber, a bright tick and a faint second one.
std::vector<float> makeDryClick() {
    plat::seed(407);
    std::vector<float> s = silence(0.09f);
    Biquad tick = filterOf(BandPass, 3200, 3.0f), knock = filterOf(BandPass, 900, 2.0f);
    for (size_t i = 0; i < s.size(); ++i) {
        float t = float(i) * kDt, n = noise(), late = std::max(t - 0.035f, 0.0f);
        float strikes = envelope(t, 0.0004f, 0.006f) + (t >= 0.035f ? 0.4f * envelope(late, 0.0004f, 0.005f) : 0.0f);
        s[i] = (run(tick, n) + 0.5f * run(knock, n)) * strikes;
    }
    return s;
}

}  // namespace assets
