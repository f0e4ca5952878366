// Sound for the SDL backend: the audio device, whose callback runs the mixer of
// sdl_mix.cpp, and OGG files checked and decoded whole at load into the mixer's format.
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "platform/os.h"
#include "sdl_state.h"

namespace plat {

static constexpr int mixChannels = 2;

// --- the device -------------------------------------------------------------------------

// Runs on SDL's audio thread with the device locked.
static void mixCallback(void* user, Uint8* stream, int bytes) {
    auto& audio = *static_cast<SdlAudio*>(user);
    mixVoices(audio.mixer, reinterpret_cast<int16_t*>(stream), size_t(bytes) / (sizeof(int16_t) * mixChannels));
}

QuietStderr::QuietStderr() {
    std::fflush(stderr);
    int null = openNullDevice();
    if (null < 0) return;
    saved = ::dup(2);
    ::dup2(null, 2);
    ::close(null);
}

QuietStderr::~QuietStderr() {
    if (saved < 0) return;
    ::dup2(saved, 2);
    ::close(saved);
}

static void openDevice(SdlAudio& audio) {
    SDL_AudioSpec want{}, have{};
    want.freq = SdlSound::mixRate;
    want.format = AUDIO_S16SYS;
    want.channels = mixChannels;
    want.samples = 1024;
    want.callback = mixCallback;
    want.userdata = &audio;
    audio.mixer = Mixer{};
    audio.mixer.volume = audio.volume;
    // No allowed changes: SDL converts to whatever the hardware wants, so sounds can be
    // converted once at load to this one fixed format.
    audio.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio.device == 0) return;
    audio.mixer.sum.assign(size_t(have.samples) * mixChannels, 0);
    audio.mixer.voices.reserve(Mixer::maxVoices);
    SDL_PauseAudioDevice(audio.device, 0);
}

// libasound reports a machine without a sound card on stderr, and the game writes nothing
// to the console: the audio start runs with stderr sent to /dev/null.
bool openAudio(SdlAudio& audio) {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    openDevice(audio);  // no device: every play stays silent
    return true;
}

void closeAudio(SdlAudio& audio) {
    if (audio.device) SDL_CloseAudioDevice(audio.device);  // waits for the callback to end
    audio.device = 0;
    audio.mixer.voices.clear();
}

void startVoice(SdlAudio& audio, const SdlSound* s) {
    if (!audio.device || !s || s->samples.empty()) return;
    SDL_LockAudioDevice(audio.device);
    addVoice(audio.mixer, s);
    SDL_UnlockAudioDevice(audio.device);
}

void setMasterVolume(SdlAudio& audio, int percent) {
    audio.volume = std::clamp(percent, 0, 100);
    if (!audio.device) return;
    SDL_LockAudioDevice(audio.device);
    audio.mixer.volume = audio.volume;
    SDL_UnlockAudioDevice(audio.device);
}

// --- checking a file ----------------------------------------------------------------------

// What a sound file may hold. Longer sounds are refused before anything is decoded: a
// minute is far beyond any sound of the game, and its 10 MB in the mix format is as much as
// one sound should take. Higher rates add nothing to a mix at 44100 Hz, and a header that
// claims millions of frames a second would make even a minute take minutes to decode.
// Ogg Vorbis places at most 8 channels on speakers.
static constexpr double longestSeconds = 60;
static constexpr long highestRate = 192000;
static constexpr int mostChannels = 8;

static std::string number(double v, const char* format) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// `v` with as many decimals as it takes to show that it is above `limit` (60.00002, not 60.0).
static std::string beyond(double v, double limit) {
    std::string text;
    for (int decimals = 1; decimals <= 9; ++decimals) {
        text = number(v, ("%." + std::to_string(decimals) + "f").c_str());
        if (std::strtod(text.c_str(), nullptr) > limit) break;
    }
    return text;
}

// What a walk over the pages of a file has found so far.
struct PageWalk {
    std::map<int, long> nextPage;  // the number each stream's next page must have, by serial
    long long taken = 0, read = 0;  // bytes walked as pages; bytes read
    bool closed = false;            // the last page closed its stream
    std::string why;
};

static void takePage(PageWalk& w, ogg_page& page, long bytes) {
    int serial = ogg_page_serialno(&page);
    long pageNo = ogg_page_pageno(&page), expected = ogg_page_bos(&page) ? 0 : -1;
    if (auto it = w.nextPage.find(serial); it != w.nextPage.end() && !ogg_page_bos(&page)) expected = it->second;
    if (pageNo != expected) w.why = "damaged: a part of it is missing before byte " + std::to_string(w.taken);
    w.nextPage[serial] = pageNo + 1;
    w.taken += bytes, w.closed = ogg_page_eos(&page) != 0;
}

// Reads on; false at the end of the file, when what is left over says whether it is whole.
static bool readOn(PageWalk& w, ogg_sync_state& sync, std::FILE* f) {
    char* buf = ogg_sync_buffer(&sync, 65536);
    size_t got = std::fread(buf, 1, 65536, f);
    if (got == 0) {
        if (std::ferror(f)) w.why = std::strerror(errno);
        else if (w.read > w.taken || !w.closed) w.why = "damaged: cut short, the sound breaks off at byte " + std::to_string(w.taken);
        return false;
    }
    ogg_sync_wrote(&sync, long(got));
    w.read += static_cast<long long>(got);
    return true;
}

// vorbisfile passes over a damaged or missing page without a word (it plays what it can),
// and a file cut short simply ends early, so the pages are walked here first: every byte
// must belong to a page whose checksum holds, each stream's pages must follow one another
// by number, and the last page must close the stream. A changed byte breaks its page's
// checksum; a cut leaves a page unfinished or the closing page missing. Returns what is
// wrong, or "".
static std::string pageDamage(const std::string& file) {
    std::FILE* f = openFile(file, "rb");
    if (!f) return std::strerror(errno);
    char start[4] = {};
    bool ogg = std::fread(start, 1, 4, f) == 4 && std::memcmp(start, "OggS", 4) == 0;
    std::rewind(f);
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_page page;
    PageWalk w;
    for (long n = 0; w.why.empty() && (n != 0 || readOn(w, sync, f));) {
        n = ogg_sync_pageseek(&sync, &page);
        if (n > 0) takePage(w, page, n);
        if (n < 0) w.why = "damaged: the data at byte " + std::to_string(w.taken) + " is corrupt";
    }
    ogg_sync_clear(&sync);
    std::fclose(f);
    return ogg ? w.why : "not an Ogg Vorbis sound";
}

// Refuses, from the headers and the stream's length alone, what the game would not play or
// should not decode. "" when the sound may be decoded.
static std::string shapeProblem(OggVorbis_File& vf) {
    const vorbis_info* first = ov_info(&vf, 0);
    for (long link = 1; link < ov_streams(&vf); ++link) {
        const vorbis_info* vi = ov_info(&vf, int(link));
        if (vi->channels != first->channels || vi->rate != first->rate)
            return "its chained parts differ in channels or sample rate, which the game cannot play as one sound";
    }
    if (first->channels > mostChannels)
        return "it has " + std::to_string(first->channels) + " channels; Ogg Vorbis gives speaker places to at most " +
               std::to_string(mostChannels) + ", so the game cannot tell how to play them";
    if (first->rate > highestRate)
        return "its sample rate of " + std::to_string(first->rate) + " Hz is above the " + std::to_string(highestRate) +
               " Hz the game takes";
    double seconds = ov_time_total(&vf, -1);  // from the last page; vorbisfile checks it against the packets
    if (seconds > longestSeconds)
        return "it plays for " + beyond(seconds, longestSeconds) + " seconds, longer than the " +
               number(longestSeconds, "%.0f") + " seconds a sound may last";
    return "";
}

// Where each channel of a Vorbis layout goes in stereo, as (left, right) weights, for 1 to 8
// channels in the Vorbis order: 3 L C R; 4 FL FR RL RR; 5 FL C FR RL RR; 6 as 5 and LFE;
// 7 FL C FR SL SR RC LFE; 8 FL C FR SL SR RL RR LFE. Centre and surround channels join at
// -3 dB and the rear centre at -6 dB on each side; the LFE is left out, as in the usual
// (ITU-R BS.775) downmix. SDL's own conversion assumes another channel order and would put
// the centre on the right. Each layout is then scaled so that all its channels at full scale
// together stay within full scale; mono and stereo pass unchanged.
static constexpr float half = 0.70710678f, quarter = 0.5f;
static const float stereoWeights[mostChannels][mostChannels][2] = {
    {{1, 1}},
    {{1, 0}, {0, 1}},
    {{1, 0}, {half, half}, {0, 1}},
    {{1, 0}, {0, 1}, {half, 0}, {0, half}},
    {{1, 0}, {half, half}, {0, 1}, {half, 0}, {0, half}},
    {{1, 0}, {half, half}, {0, 1}, {half, 0}, {0, half}, {0, 0}},
    {{1, 0}, {half, half}, {0, 1}, {half, 0}, {0, half}, {quarter, quarter}, {0, 0}},
    {{1, 0}, {half, half}, {0, 1}, {half, 0}, {0, half}, {half, 0}, {0, half}, {0, 0}},
};

// The float samples as vorbisfile's own 16-bit output rounds them.
static int16_t toInt16(float v) { return int16_t(std::clamp(std::lrint(v * 32768.0f), -32768L, 32767L)); }

static void downmix(float** pcm, int channels, long frames, std::vector<int16_t>& stereo) {
    const float(*w)[2] = stereoWeights[channels - 1];
    float leftSum = 0, rightSum = 0;
    for (int c = 0; c < channels; ++c) leftSum += w[c][0], rightSum += w[c][1];
    float scale = 1 / std::max({leftSum, rightSum, 1.0f});
    stereo.resize(size_t(frames) * 2);
    for (long i = 0; i < frames; ++i) {
        float left = 0, right = 0;
        for (int c = 0; c < channels; ++c) left += w[c][0] * pcm[c][i], right += w[c][1] * pcm[c][i];
        stereo[size_t(i) * 2] = toInt16(left * scale), stereo[size_t(i) * 2 + 1] = toInt16(right * scale);
    }
}

static void takeConverted(SDL_AudioStream* stream, std::vector<int16_t>& out) {
    int bytes = SDL_AudioStreamAvailable(stream);
    if (bytes <= 0) return;
    size_t at = out.size();
    out.resize(at + size_t(bytes) / 2);
    int got = SDL_AudioStreamGet(stream, out.data() + at, bytes);
    out.resize(at + size_t(std::max(got, 0)) / 2);
}

// One decoded piece made stereo and handed to the resampler; what is ready goes to `out`.
static std::string convert(SDL_AudioStream* stream, float** pcm, int channels, long frames, std::vector<int16_t>& piece,
                           std::vector<int16_t>& out) {
    downmix(pcm, channels, frames, piece);
    if (SDL_AudioStreamPut(stream, piece.data(), int(piece.size() * 2)) != 0) return std::string("cannot be converted: ") + SDL_GetError();
    takeConverted(stream, out);
    return "";
}

// Decodes piece by piece, each piece made stereo and resampled to the mix rate at once, so
// that no more than the finished sound is ever held. `frames` counts the frames decoded.
static std::string decode(OggVorbis_File& vf, std::vector<int16_t>& out, long long& frames) {
    const vorbis_info* vi = ov_info(&vf, -1);
    SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_S16SYS, mixChannels, int(vi->rate), AUDIO_S16SYS, mixChannels, SdlSound::mixRate);
    if (!stream) return std::string("cannot be converted to the mix format: ") + SDL_GetError();
    double total = double(std::max<ogg_int64_t>(ov_pcm_total(&vf, -1), 0));  // 0 where unknown
    out.reserve(size_t(total * SdlSound::mixRate / double(vi->rate) + 1024) * mixChannels);
    // After opening a chained file vorbisfile stands at its second part; from the start.
    std::string why = ov_seekable(&vf) && ov_pcm_seek(&vf, 0) != 0 ? "damaged: its start cannot be found" : "";
    std::vector<int16_t> piece;
    for (long n = 1; why.empty() && n > 0;) {
        float** pcm = nullptr;
        int link = 0;
        n = ov_read_float(&vf, &pcm, 4096, &link);
        if (n < 0) why = "damaged: its sound data cannot be decoded after " + number(double(frames) / double(vi->rate), "%.2f") + " seconds";
        if (n > 0) frames += n, why = convert(stream, pcm, vi->channels, n, piece, out);
    }
    if (why.empty() && SDL_AudioStreamFlush(stream) == 0) takeConverted(stream, out);
    SDL_FreeAudioStream(stream);
    return why;
}

// Why vorbisfile could not open a file whose pages are whole.
static std::string openProblem(int code) {
    switch (code) {
        case OV_ENOTVORBIS: return "an Ogg file, but not Vorbis sound";
        case OV_EVERSION: return "made by a Vorbis version the game cannot decode";
        case OV_EBADHEADER: return "damaged: its Vorbis headers are broken";
        default: return "not a readable Ogg Vorbis sound";
    }
}

// A sound either loads whole or is refused with a reason: the shape from the headers first
// (so a sound far too long is refused before anything is decoded), then every page, then
// every sample.
SdlSound* decodeOgg(const std::string& file, std::string& error) {
    OggVorbis_File vf;
    // As ov_fopen does, with the name given as UTF-8 on every system.
    std::FILE* fp = openFile(file, "rb");
    int opened = fp ? ov_open_callbacks(fp, &vf, nullptr, 0, OV_CALLBACKS_DEFAULT) : OV_FALSE;
    if (fp && opened != 0) std::fclose(fp);
    if (opened != 0) {
        error = pageDamage(file);
        if (error.empty()) error = openProblem(opened);
        return nullptr;
    }
    auto s = std::make_unique<SdlSound>();
    long long frames = 0;
    long rate = ov_info(&vf, -1)->rate;
    error = shapeProblem(vf);
    if (error.empty()) error = pageDamage(file);
    if (error.empty()) error = decode(vf, s->samples, frames);
    ov_clear(&vf);
    if (!error.empty()) return nullptr;
    s->file = file;
    s->seconds = double(frames) / double(rate);
    return s.release();
}

}  // namespace plat
