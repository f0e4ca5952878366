// Sound for the SDL backend: OGG files decoded whole at load into the mixer's format,
// and a mixer of any number of overlapping plays in SDL's audio callback.
#include <fcntl.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>

#include "sdl_state.h"

namespace plat {

static constexpr int mixChannels = 2;

// Runs on SDL's audio thread with the device locked: sums every voice in 32 bits, then
// clamps to 16 bits so that loud overlaps saturate instead of wrapping around.
static void mixCallback(void* user, Uint8* stream, int bytes) {
    auto& audio = *static_cast<SdlAudio*>(user);
    size_t n = size_t(bytes) / sizeof(int16_t);
    if (audio.mix.size() < n) audio.mix.resize(n);
    std::fill(audio.mix.begin(), audio.mix.begin() + long(n), 0);
    for (size_t v = 0; v < audio.voices.size();) {
        Voice& voice = audio.voices[v];
        const std::vector<int16_t>& s = voice.sound->samples;
        size_t take = std::min(n, s.size() - voice.pos);
        for (size_t i = 0; i < take; ++i) audio.mix[i] += s[voice.pos + i];
        voice.pos += take;
        if (voice.pos >= s.size()) {  // finished: order of voices does not matter to a sum
            voice = audio.voices.back();
            audio.voices.pop_back();
        } else {
            ++v;
        }
    }
    auto* out = reinterpret_cast<int16_t*>(stream);
    for (size_t i = 0; i < n; ++i) out[i] = int16_t(std::clamp(audio.mix[i], -32768, 32767));
}

// libasound reports a machine without a sound card on stderr, and the game writes nothing
// to the console: the audio start runs with stderr sent to /dev/null.
struct QuietStderr {
    int saved = -1;
    QuietStderr() {
        std::fflush(stderr);
        int null = ::open("/dev/null", O_WRONLY);
        if (null < 0) return;
        saved = ::dup(2);
        ::dup2(null, 2);
        ::close(null);
    }
    ~QuietStderr() {
        if (saved < 0) return;
        ::dup2(saved, 2);
        ::close(saved);
    }
};

static void openDevice(SdlAudio& audio) {
    SDL_AudioSpec want{}, have{};
    want.freq = SdlSound::mixRate;
    want.format = AUDIO_S16SYS;
    want.channels = mixChannels;
    want.samples = 1024;
    want.callback = mixCallback;
    want.userdata = &audio;
    // No allowed changes: SDL converts to whatever the hardware wants, so sounds can be
    // converted once at load to this one fixed format.
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio.device == 0) return;
    audio.mix.assign(size_t(have.samples) * mixChannels, 0);
    SDL_PauseAudioDevice(audio.device, 0);
}

bool openAudio(SdlAudio& audio) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    openDevice(audio);  // no device: every play stays silent
    return true;
}

void closeAudio(SdlAudio& audio) {
    if (audio.device) SDL_CloseAudioDevice(audio.device);  // waits for the callback to end
    audio.device = 0;
    audio.voices.clear();
}

void startVoice(SdlAudio& audio, const SdlSound* s) {
    if (!audio.device || !s || s->samples.empty()) return;
    SDL_LockAudioDevice(audio.device);
    audio.voices.push_back(Voice{s, 0});
    SDL_UnlockAudioDevice(audio.device);
}

// Reads the whole stream as 16-bit little-endian samples of its own layout.
static bool readVorbis(OggVorbis_File& vf, std::vector<int16_t>& pcm) {
    char buf[16384];
    int section = 0;
    for (;;) {
        long got = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &section);
        if (got == OV_HOLE) continue;  // a gap in the data: skip it, as players do
        if (got < 0) return false;
        if (got == 0) return true;
        size_t at = pcm.size();
        pcm.resize(at + size_t(got) / 2);
        SDL_memcpy(pcm.data() + at, buf, size_t(got / 2) * 2);
    }
}

// Converts interleaved 16-bit samples of any channel count and rate to the mixer's format
// in one pass over the whole sound (an audio stream would hold back its resampler's tail).
static bool convert(const std::vector<int16_t>& in, int channels, int rate, std::vector<int16_t>& out) {
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16LSB, Uint8(channels), rate, AUDIO_S16SYS, mixChannels, SdlSound::mixRate) < 0) return false;
    cvt.len = int(in.size() * 2);
    std::vector<Uint8> work(size_t(cvt.len) * size_t(cvt.len_mult));
    SDL_memcpy(work.data(), in.data(), size_t(cvt.len));
    cvt.buf = work.data();
    if (SDL_ConvertAudio(&cvt) != 0) return false;
    out.resize(size_t(cvt.len_cvt) / 2);
    SDL_memcpy(out.data(), work.data(), out.size() * 2);
    return true;
}

SdlSound* decodeOgg(const std::string& file, std::string& error) {
    OggVorbis_File vf;
    error = "not a readable Ogg Vorbis sound";
    if (ov_fopen(file.c_str(), &vf) != 0) return nullptr;
    vorbis_info* info = ov_info(&vf, -1);
    std::vector<int16_t> pcm;
    bool ok = info && info->channels > 0 && readVorbis(vf, pcm);
    int channels = ok ? info->channels : 0;
    long rate = ok ? info->rate : 0;
    ov_clear(&vf);
    if (!ok || rate <= 0) return nullptr;
    auto* s = new SdlSound;
    s->file = file;
    s->seconds = double(pcm.size() / size_t(channels)) / double(rate);
    if (!pcm.empty() && !convert(pcm, channels, int(rate), s->samples)) {
        delete s;
        return nullptr;
    }
    return s;
}

}  // namespace plat
