// Sound: what a sound file must be to load, and the reason given when it is not; how the
// channels of a file reach stereo; and the mixer, which sums every play and brings a sum
// too loud for 16 bits down smoothly instead of clipping it. Fed by the game's own
// generated sounds, cut, corrupted and re-encoded as each case needs.
#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <thread>

#include "platform/sdl/sdl_mix.h"
#include "tests/ogg_encode.h"
#include "tools/assets/assets.h"

// libvorbisenc 1.3.7 leaks one allocation each time it sets up a 5.1 encoder, and the tests
// encode 5.1 files; LeakSanitizer reads this list when the tests run under it.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_encode_setup_init\n"; }

namespace {

constexpr int L = plat::Limiter::lookahead;
constexpr int rate = plat::SdlSound::mixRate;
const char* const gameSounds[] = {"s1.ogg", "s2.ogg", "s3.ogg", "s4.ogg", "s5.ogg", "t.ogg", "klick.ogg"};

// The game's sounds, generated once per test process into a folder of its own (named after
// the test that asks first, and a random number for test runs side by side), removed when
// the process ends.
struct Generated {
    std::string dir;
    Generated() {
        dir = testing::TempDir() + "tervana_audio_" + testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
              std::to_string(std::random_device{}());
        std::string error;
        EXPECT_TRUE(assets::writeAssets(dir, error)) << error;
    }
    ~Generated() { std::filesystem::remove_all(dir); }
};

const std::string& generated() {
    static const Generated g;
    return g.dir;
}

std::string bytesOf(const std::string& file) {
    std::string bytes;
    EXPECT_TRUE(plat::readFile(file, bytes)) << file;
    return bytes;
}

std::string writeTemp(const std::string& name, const std::string& bytes) {
    std::string file = generated() + "/" + name;
    plat::FileWriter w;
    EXPECT_TRUE(w.create(file) && w.write(bytes.data(), bytes.size()) && w.close()) << file;
    return file;
}

// A backend that is never opened loads sounds all the same.
struct Loader {
    plat::SdlBackend sdl;
    const plat::SdlSound* load(const std::string& file) { return dynamic_cast<plat::SdlSound*>(sdl.loadSound(file)); }
};

const plat::SdlSound* loudest(Loader& loader) {
    const plat::SdlSound* best = nullptr;
    int bestPeak = 0;
    for (const char* name : gameSounds) {
        const plat::SdlSound* s = loader.load(generated() + "/" + name);
        EXPECT_NE(s, nullptr) << name << ": " << loader.sdl.loadError;
        if (!s) continue;
        for (int16_t v : s->samples)
            if (std::abs(int(v)) > bestPeak) bestPeak = std::abs(int(v)), best = s;
    }
    return best;
}

// --- making sound files -------------------------------------------------------------------

std::vector<float> tone(long sampleRate, double seconds, double amplitude, double hz = 440) {
    std::vector<float> v(size_t(double(sampleRate) * seconds));
    for (size_t i = 0; i < v.size(); ++i) v[i] = float(amplitude * std::sin(2 * M_PI * hz * double(i) / double(sampleRate)));
    return v;
}

// An Ogg stream of one page holding one packet, not Vorbis.
std::string otherOgg(const std::string& packet) {
    ogg_stream_state os;
    ogg_stream_init(&os, 7);
    ogg_packet op{};
    op.packet = reinterpret_cast<unsigned char*>(const_cast<char*>(packet.data()));
    op.bytes = long(packet.size()), op.b_o_s = 1, op.e_o_s = 1;
    ogg_stream_packetin(&os, &op);
    std::string out;
    ogg_page og;
    while (ogg_stream_flush(&os, &og))
        out.append(reinterpret_cast<char*>(og.header), size_t(og.header_len)).append(reinterpret_cast<char*>(og.body), size_t(og.body_len));
    ogg_stream_clear(&os);
    return out;
}

// The Ogg pages of a file: where each starts and how long it is.
struct Page {
    size_t at, length;
};

std::vector<Page> pagesOf(const std::string& bytes) {
    std::vector<Page> pages;
    for (size_t at = 0; at + 27 <= bytes.size();) {
        size_t segments = uint8_t(bytes[at + 26]), length = 27 + segments;
        for (size_t s = 0; s < segments; ++s) length += uint8_t(bytes[at + 27 + s]);
        pages.push_back(Page{at, length});
        at += length;
    }
    return pages;
}

// Changes a page's body in place and sets its checksum again, so that the page stays intact.
void rewritePage(std::string& bytes, const Page& p, const std::function<void(uint8_t* body)>& change) {
    auto* data = reinterpret_cast<uint8_t*>(bytes.data() + p.at);
    ogg_page og;
    og.header = data, og.header_len = 27 + data[26];
    og.body = data + og.header_len, og.body_len = long(p.length) - og.header_len;
    change(og.body);
    ogg_page_checksum_set(&og);
}

// --- files that load, files that do not -----------------------------------------------------

// vorbisfile's own 16-bit output of a file, for comparison.
std::vector<int16_t> vorbisfileSamples(const std::string& file) {
    OggVorbis_File vf;
    std::vector<int16_t> out;
    if (ov_fopen(file.c_str(), &vf) != 0) return out;
    char buf[4096];
    int link = 0;
    for (long n; (n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &link)) > 0;)
        for (long i = 0; i + 1 < n; i += 2) out.push_back(int16_t(uint8_t(buf[i]) | uint8_t(buf[i + 1]) << 8));
    ov_clear(&vf);
    return out;
}

// The game's mono sounds come out on both sides, sample for sample as vorbisfile decodes them.
TEST(SoundFile, TheGameSoundsLoadWhole) {
    Loader loader;
    for (const char* name : gameSounds) {
        std::vector<int16_t> reference = vorbisfileSamples(generated() + "/" + name);
        ASSERT_FALSE(reference.empty()) << name;
        const plat::SdlSound* s = loader.load(generated() + "/" + name);
        ASSERT_NE(s, nullptr) << name << ": " << loader.sdl.loadError;
        ASSERT_EQ(s->samples.size(), reference.size() * 2) << name;
        for (size_t i = 0; i < reference.size(); ++i)
            ASSERT_TRUE(s->samples[2 * i] == reference[i] && s->samples[2 * i + 1] == reference[i]) << name << ", frame " << i;
        EXPECT_DOUBLE_EQ(s->seconds, double(reference.size()) / rate) << name;
    }
}

// vorbisfile plays what it can of a damaged file; the game refuses it and says why.
TEST(SoundFile, DamagedFilesAreRefusedWithTheReason) {
    struct Case {
        const char* what;
        std::function<void(std::string&)> damage;
        const char* reason;
    } cases[] = {
        {"cut to half", [](std::string& b) { b.resize(b.size() / 2); }, "damaged: cut short"},
        {"one byte short", [](std::string& b) { b.pop_back(); }, "damaged: cut short"},
        {"without its last page", [](std::string& b) { b.resize(pagesOf(b).back().at); }, "damaged: cut short"},
        {"a page taken out", [](std::string& b) { Page p = pagesOf(b).end()[-2]; b.erase(p.at, p.length); }, "damaged: a part of it is missing"},
        {"bytes changed early", [](std::string& b) { for (size_t i = 0; i < 16; ++i) b[b.size() / 50 + i] ^= 0x5a; }, "damaged: "},
        {"bytes changed midway", [](std::string& b) { for (size_t i = 0; i < 16; ++i) b[b.size() / 2 + i] ^= 0x5a; }, "damaged: "},
        {"bytes changed near the end", [](std::string& b) { for (size_t i = 0; i < 16; ++i) b[b.size() * 97 / 100 + i - 16] ^= 0x5a; }, "damaged: "},
        {"one bit flipped", [](std::string& b) { b[b.size() * 3 / 4] ^= 0x01; }, "damaged: "},
        {"headers changed, checksum set again", [](std::string& b) {
             Page setup = pagesOf(b)[1];  // the comment and setup headers
             rewritePage(b, setup, [&](uint8_t* body) { for (size_t i = 0; i < 16; ++i) body[setup.length / 2 + i] ^= 0x5a; });
         }, "damaged: its Vorbis headers are broken"},
        {"bytes after the end", [](std::string& b) { b += std::string(128, '\0'); }, "damaged: "},
        {"an Ogg file of another kind", [](std::string& b) { b = otherOgg("OpusHead and more"); }, "an Ogg file, but not Vorbis sound"},
        {"a picture", [](std::string& b) { b = bytesOf(generated() + "/blood.png"); }, "not an Ogg Vorbis sound"},
        {"empty", [](std::string& b) { b.clear(); }, "not an Ogg Vorbis sound"},
    };
    Loader loader;
    for (const char* name : gameSounds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(name) + ", " + c.what);
            std::string bytes = bytesOf(generated() + "/" + name);
            c.damage(bytes);
            EXPECT_EQ(loader.load(writeTemp("damaged.ogg", bytes)), nullptr);
            EXPECT_NE(loader.sdl.loadError.find(c.reason), std::string::npos) << loader.sdl.loadError;
        }
    }
}

// The length comes from the stream's last page, before any page is checked or anything is
// decoded: a file too long is refused for its length even where it is also damaged.
TEST(SoundFile, SoundsLongerThanAMinuteAreRefusedBeforeDecoding) {
    Loader loader;
    const long lowRate = 8000;  // keeps the minute-long files quick to encode
    std::string minute = encode({tone(lowRate, 60, 0.5)}, lowRate), longer = encode({tone(lowRate, 61, 0.5)}, lowRate);
    const plat::SdlSound* s = loader.load(writeTemp("minute.ogg", minute));
    ASSERT_NE(s, nullptr) << loader.sdl.loadError;
    EXPECT_DOUBLE_EQ(s->seconds, 60);
    std::string damaged = longer;
    for (size_t i = 0; i < 16; ++i) damaged[damaged.size() / 2 + i] ^= 0x5a;
    for (const std::string& bytes : {longer, damaged}) {
        EXPECT_EQ(loader.load(writeTemp("longer.ogg", bytes)), nullptr);
        EXPECT_NE(loader.sdl.loadError.find("it plays for 61.0 seconds, longer than the 60 seconds"), std::string::npos)
            << loader.sdl.loadError;
    }
    // One sample too many: the length is shown as precisely as it takes to see that it is over.
    EXPECT_EQ(loader.load(writeTemp("sample.ogg", encode({tone(lowRate, 60 + 1.5 / lowRate, 0.5)}, lowRate))), nullptr);
    EXPECT_NE(loader.sdl.loadError.find("it plays for 60.0001 seconds, longer than the 60 seconds"), std::string::npos)
        << loader.sdl.loadError;
}

// The bytes of address space the process holds now.
size_t addressSpaceInUse() {
    std::string statm;
    plat::readFile("/proc/self/statm", statm);
    return size_t(std::strtoull(statm.c_str(), nullptr, 10)) * size_t(sysconf(_SC_PAGESIZE));
}

// A machine under a memory limit: a sound that no longer fits is refused in words, naming
// the want of memory, instead of an exception that ends the program without a word. (A limit
// on the address space would stop AddressSanitizer itself.)
TEST(SoundFile, RunningOutOfMemoryRefusesTheSoundInWords) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer cannot run under a limit on the address space";
#endif
    const long lowRate = 8000;
    std::string file = writeTemp("long.ogg", encode({tone(lowRate, 50, 0.5)}, lowRate));  // 8.8 MB once decoded
    // A fresh process (the death test's own), whose heap holds no room from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Loader loader;
            // Large blocks from fresh mappings, never from room the heap already holds.
            mallopt(M_MMAP_THRESHOLD, 64 << 10);
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            limit.rlim_cur = addressSpaceInUse() + (4 << 20);
            setrlimit(RLIMIT_AS, &limit);
            bool refused = loader.load(file) == nullptr && loader.sdl.loadError == "there is not enough memory to load it";
            if (!refused) std::fprintf(stderr, "loaded, or refused for another reason: %s\n", loader.sdl.loadError.c_str());
            _exit(refused ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SoundFile, ShapesTheGameCannotPlayAreRefusedByName) {
    std::string gunshot = bytesOf(generated() + "/s1.ogg");
    std::string fastRate = gunshot;
    rewritePage(fastRate, pagesOf(fastRate)[0], [](uint8_t* body) {
        uint32_t hz = 384000;  // the identification header: type, "vorbis", version, channels, rate
        for (int i = 0; i < 4; ++i) body[12 + i] = uint8_t(hz >> (8 * i));
    });
    std::vector<std::vector<float>> nine(9, tone(44100, 0.1, 0.3));
    std::string chained = encode({tone(44100, 0.2, 0.3)}, 44100, 1) + encode({tone(22050, 0.2, 0.3)}, 22050, 2);
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"384 kHz", fastRate, "its sample rate of 384000 Hz is above the 192000 Hz"},
        {"nine channels", encode(nine, 44100), "it has 9 channels"},
        {"parts at two rates", chained, "its chained parts differ"},
    };
    Loader loader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        EXPECT_EQ(loader.load(writeTemp("shape.ogg", c.bytes)), nullptr);
        EXPECT_NE(loader.sdl.loadError.find(c.reason), std::string::npos) << loader.sdl.loadError;
    }
    // Parts that agree play one after the other, as one sound.
    const plat::SdlSound* s = loader.load(writeTemp("two.ogg", encode({tone(44100, 0.2, 0.3)}, 44100, 1) + encode({tone(44100, 0.3, 0.3)}, 44100, 2)));
    ASSERT_NE(s, nullptr) << loader.sdl.loadError;
    EXPECT_NEAR(s->seconds, 0.5, 1e-9);
}

// Each channel of a file reaches the left and right sides by its place in the Vorbis
// layout; a tone in one channel shows where that channel goes. Levels relative to the tone.
TEST(SoundFile, ChannelsReachStereoByTheirVorbisPlaces) {
    const double h = std::sqrt(0.5);
    struct Case {
        int channels, loud;    // the channel count and the one channel holding the tone
        double left, right;  // expected levels before the layout's scaling
        double scale;          // 1 / the larger side's sum of weights
    } cases[] = {
        {1, 0, 1, 1, 1},                        // mono on both sides at full level
        {2, 1, 0, 1, 1},                        // right stays right
        {3, 1, h, h, 1 / (1 + h)},              // L C R: the centre
        {4, 2, h, 0, 1 / (1 + h)},              // FL FR RL RR: rear left
        {5, 2, 0, 1, 1 / (1 + 2 * h)},          // FL C FR RL RR: front right
        {6, 1, h, h, 1 / (1 + 2 * h)},          // 5.1: the centre, not the right
        {6, 5, 0, 0, 1 / (1 + 2 * h)},          // 5.1: the LFE is left out
        {7, 5, 0.5, 0.5, 1 / (1 + 2 * h + 0.5)},  // 6.1: rear centre
        {8, 6, 0, h, 1 / (1 + 3 * h)},          // 7.1: rear right
    };
    Loader loader;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, tone in channel " + std::to_string(c.loud));
        std::vector<std::vector<float>> channels(size_t(c.channels), std::vector<float>(size_t(rate / 5), 0.0f));
        channels[size_t(c.loud)] = tone(rate, 0.2, 0.5);
        const plat::SdlSound* s = loader.load(writeTemp("layout.ogg", encode(channels, rate)));
        ASSERT_NE(s, nullptr) << loader.sdl.loadError;
        int peak[2] = {0, 0};
        for (size_t i = 0; i < s->samples.size(); ++i) peak[i % 2] = std::max(peak[i % 2], std::abs(int(s->samples[i])));
        EXPECT_NEAR(peak[0], 16384 * c.left * c.scale, 700);
        EXPECT_NEAR(peak[1], 16384 * c.right * c.scale, 700);
    }
}

// --- the mixer alone --------------------------------------------------------------------------

// Runs the mixer in device-sized pieces until the voices are done and the limiter's delay
// has passed; returns the output after that delay, so that index 0 is the first sample mixed.
std::vector<int16_t> mixAll(plat::Mixer& m) {
    std::vector<int16_t> out, piece(1024 * 2);
    for (bool last = false; !last;) {  // one piece more after the voices end: the delay's
        last = m.voices.empty();
        plat::mixVoices(m, piece.data(), 1024);
        out.insert(out.end(), piece.begin(), piece.end());
    }
    for (int i = 0; i < L * 2; ++i) EXPECT_EQ(out[size_t(i)], 0) << "the delay holds silence";
    out.erase(out.begin(), out.begin() + L * 2);
    return out;
}

// Plays sounds at the given frames and returns both the plain 32-bit sum and the output.
struct Mixed {
    std::vector<int32_t> sum;
    std::vector<int16_t> out;
};

Mixed mixAt(const std::vector<std::pair<const plat::SdlSound*, size_t>>& plays) {
    Mixed r;
    size_t frames = 0;
    for (auto& [s, at] : plays) frames = std::max(frames, at + s->samples.size() / 2);
    r.sum.assign(frames * 2, 0);
    for (auto& [s, at] : plays)
        for (size_t i = 0; i < s->samples.size(); ++i) r.sum[at * 2 + i] += s->samples[i];
    auto m = std::make_unique<plat::Mixer>();
    std::vector<int16_t> piece(2);
    for (size_t f = 0; f < frames + L; ++f) {  // frame by frame, so that plays start exactly
        for (auto& [s, at] : plays)
            if (at == f) plat::addVoice(*m, s);
        plat::mixVoices(*m, piece.data(), 1);
        if (f >= size_t(L)) r.out.insert(r.out.end(), piece.begin(), piece.end());
    }
    return r;
}

bool atClamp(int16_t v) { return v == 32767 || v == -32768; }

TEST(Mixer, OnePlayComesOutAsTheDecodedSound) {
    Loader loader;
    for (const char* name : gameSounds) {
        SCOPED_TRACE(name);
        const plat::SdlSound* s = loader.load(generated() + "/" + name);
        ASSERT_NE(s, nullptr) << loader.sdl.loadError;
        auto m = std::make_unique<plat::Mixer>();
        plat::addVoice(*m, s);
        std::vector<int16_t> out = mixAll(*m);
        ASSERT_GE(out.size(), s->samples.size());
        EXPECT_TRUE(std::equal(s->samples.begin(), s->samples.end(), out.begin()));
        EXPECT_TRUE(std::all_of(out.begin() + long(s->samples.size()), out.end(), [](int16_t v) { return v == 0; }));
    }
}

// The peak of two plays of one sound, the second `offset` frames later; 0 when they overflow.
int peakThatFits(const plat::SdlSound& s, size_t offset) {
    int peak = 0;
    for (size_t i = 0; i < s.samples.size() + offset * 2; ++i) {
        int v = (i < s.samples.size() ? s.samples[i] : 0) + (i >= offset * 2 ? s.samples[i - offset * 2] : 0);
        if (v > 32767 || v < -32768) return 0;
        peak = std::max(peak, std::abs(v));
    }
    return peak;
}

// Overlapping plays whose sum stays within 16 bits come out as that sum, exactly, also
// when it comes closer to full scale than the limiter's ceiling.
TEST(Mixer, SumsThatFitPassUnchanged) {
    Loader loader;
    const plat::SdlSound* gun = loader.load(generated() + "/s1.ogg");
    const plat::SdlSound* groan = loader.load(generated() + "/t.ogg");
    ASSERT_TRUE(gun && groan);
    std::vector<std::vector<std::pair<const plat::SdlSound*, size_t>>> cases = {
        {{gun, 0}, {gun, size_t(rate) / 8}},         // a second shot as the first fades
        {{groan, 0}, {gun, size_t(rate) * 3 / 10}},  // a shot over a dying groan
        {{gun, 0}, {gun, size_t(rate) / 8}, {gun, size_t(rate) / 4}},
    };
    // Two plays of one game sound, spaced so that their sum comes closest to full scale.
    const plat::SdlSound* closest = nullptr;
    size_t closestOffset = 0;
    int closestPeak = 0;
    for (const char* name : gameSounds) {
        const plat::SdlSound* s = loader.load(generated() + "/" + name);
        for (size_t offset = 100; s && offset < size_t(rate) / 2; offset += 100)
            if (int peak = peakThatFits(*s, offset); peak > closestPeak) closest = s, closestOffset = offset, closestPeak = peak;
    }
    ASSERT_GT(closestPeak, plat::Limiter::ceiling);
    cases.push_back({{closest, 0}, {closest, closestOffset}});
    for (auto& plays : cases) {
        SCOPED_TRACE(plays.back().first->file + " at " + std::to_string(plays.back().second));
        Mixed r = mixAt(plays);
        ASSERT_TRUE(std::all_of(r.sum.begin(), r.sum.end(), [](int32_t v) { return v >= -32768 && v <= 32767; }))
            << "the case must fit";
        EXPECT_TRUE(std::equal(r.sum.begin(), r.sum.end(), r.out.begin()));
    }
}

// The gain implied by each loud sample (output over sum) may change only along the
// limiter's ramp, a little per frame; a clamp would flatten each peak at once.
double steepestGainChange(const Mixed& r) {
    double steepest = 0, last = -1;
    size_t lastAt = 0;
    for (size_t i = 0; i < r.sum.size(); ++i) {
        if (std::abs(r.sum[i]) < 4000) continue;
        double gain = double(r.out[i]) / double(r.sum[i]);
        if (last >= 0 && i / 2 > lastAt / 2) steepest = std::max(steepest, std::fabs(gain - last) / double(i / 2 - lastAt / 2));
        last = gain, lastAt = i;
    }
    return steepest;
}

// Thirty plays of the loudest game sound: at once, as fast as the rifle fires, and as a
// rattle of 10 ms. Nothing reaches the clamp, the peaks stay within 1 dB of full scale, and
// every sample is the sum turned down smoothly, never cut off.
TEST(Mixer, ThirtyOverlappingPlaysOfTheLoudestSoundNeverClip) {
    Loader loader;
    const plat::SdlSound* s = loudest(loader);
    ASSERT_NE(s, nullptr);
    const int fullScaleLess1dB = int(32768 * std::pow(10.0, -1 / 20.0));
    for (size_t spacing : {size_t(0), size_t(rate) / 15, size_t(rate) / 100}) {
        SCOPED_TRACE("plays " + std::to_string(spacing) + " frames apart");
        std::vector<std::pair<const plat::SdlSound*, size_t>> plays;
        for (size_t n = 0; n < 30; ++n) plays.push_back({s, n * spacing});
        Mixed r = mixAt(plays);
        EXPECT_EQ(std::count_if(r.out.begin(), r.out.end(), atClamp), 0);
        int peak = 0;
        for (int16_t v : r.out) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GE(peak, fullScaleLess1dB);
        EXPECT_LE(peak, plat::Limiter::ceiling);
        EXPECT_LT(steepestGainChange(r), 1.5 / L);
    }
}

// A steady sound on one side: each sample of it is a level held for `seconds`.
plat::SdlSound steady(int16_t left, int16_t right, double seconds) {
    plat::SdlSound s;
    s.samples.resize(size_t(seconds * rate) * 2);
    for (size_t i = 0; i < s.samples.size(); i += 2) s.samples[i] = left, s.samples[i + 1] = right;
    return s;
}

// A quiet bed on the left shows the gain of every frame (both sides share it) while a
// burst on the right needs less than half of it: two plays of full scale for 0.2 s. The
// gain falls along a ramp of `lookahead` frames that ends on the first loud frame, so the
// burst is turned down when it arrives; afterwards the gain climbs back with the release
// time constant, and in the end the bed passes unchanged again.
TEST(Mixer, GainRampsDownAheadOfALoudSoundAndReleasesSlowly) {
    const int16_t level = 3000;
    plat::SdlSound bed = steady(level, 0, 6), burst = steady(0, 32767, 0.2);
    const size_t from = size_t(rate) / 2, to = from + burst.samples.size() / 2;
    Mixed r = mixAt({{&bed, 0}, {&burst, from}, {&burst, from}});
    auto gainAt = [&](size_t frame) { return double(r.out[frame * 2]) / level; };
    const double need = double(plat::Limiter::ceiling) / (2 * 32767);

    EXPECT_TRUE(std::equal(r.sum.begin(), r.sum.begin() + long(from - L) * 2, r.out.begin())) << "untouched before the ramp";
    for (size_t f = from - L; f <= from; ++f) EXPECT_LE(gainAt(f), gainAt(f - 1)) << "falls steadily, frame " << f;
    EXPECT_NEAR(gainAt(from - L / 2), (1 + need) / 2, 0.01) << "half way down half way along the ramp";
    EXPECT_NEAR(gainAt(from), need, 0.001);
    EXPECT_LE(*std::max_element(r.out.begin(), r.out.end()), plat::Limiter::ceiling);

    auto recovered = [&](double seconds) { return (gainAt(to + size_t(seconds * rate)) - need) / (1 - need); };
    EXPECT_LT(recovered(1 / 15.0), 0.3) << "barely back one rifle interval later";
    EXPECT_GT(recovered(0.5), 0.8) << "mostly back half a second later";
    EXPECT_TRUE(std::equal(r.sum.begin() + long(to + 4 * rate) * 2, r.sum.end(), r.out.begin() + long(to + 4 * rate) * 2))
        << "unchanged again some seconds later";
}

// When every voice is busy, a new play still starts at once, on the voice that has played
// longest.
TEST(Mixer, ANewPlayTakesTheOldestVoiceWhenAllAreBusy) {
    plat::SdlSound s = steady(1, 1, 1), fresh = steady(2, 2, 1);
    auto m = std::make_unique<plat::Mixer>();
    std::vector<int16_t> out(2 * 8);
    for (size_t n = 0; n < plat::Mixer::maxVoices; ++n) {
        plat::addVoice(*m, &s);
        plat::mixVoices(*m, out.data(), 8);  // each voice 8 frames younger than the one before
    }
    plat::addVoice(*m, &fresh);
    ASSERT_EQ(m->voices.size(), plat::Mixer::maxVoices);
    EXPECT_EQ(std::count_if(m->voices.begin(), m->voices.end(), [&](const plat::Voice& v) { return v.sound == &fresh && v.pos == 0; }), 1);
    size_t oldest = 0;
    for (const plat::Voice& v : m->voices) oldest = std::max(oldest, v.pos);
    EXPECT_EQ(oldest, (plat::Mixer::maxVoices - 1) * 8 * 2) << "the first voice made way";
}

// --- through the device -------------------------------------------------------------------------

// Makes SDL's disk driver the audio device of the next graphics opened, writing what it plays
// into a fresh file of that name; returns the file.
std::string captureAudio(const std::string& name) {
    std::string capture = generated() + "/" + name;
    std::remove(capture.c_str());
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    setenv("TERVANA_NO_MESSAGEBOX", "1", 1);
    return capture;
}

std::vector<int16_t> samplesOf(const std::string& capture) {
    std::string raw = bytesOf(capture);
    std::vector<int16_t> got(raw.size() / 2);
    std::memcpy(got.data(), raw.data(), got.size() * 2);
    return got;
}

// Where the play of `want` begins in the capture, by the first sample that sounds in each.
long startOf(const std::vector<int16_t>& got, const std::vector<int16_t>& want) {
    auto sounding = [](int16_t v) { return v != 0; };
    return (std::find_if(got.begin(), got.end(), sounding) - got.begin()) -
           (std::find_if(want.begin(), want.end(), sounding) - want.begin());
}

// SDL's disk driver writes what the device plays. One play of the loudest game sound comes
// out as decoded; then thirty at once come out without a sample at the clamp and with their
// peak within 1 dB of full scale.
TEST(SdlMix, OnePlayIsTheSoundAndThirtyAtOnceNeverClip) {
    std::string capture = captureAudio("capture.raw");
    std::vector<int16_t> want;
    {
        plat::SdlBackend sdl;
        std::string error;
        ASSERT_TRUE(sdl.openGraphics(64, 64, 0, 0, error)) << error;
        Loader loader;
        const plat::SdlSound* s = loudest(loader);
        ASSERT_NE(s, nullptr);
        auto* own = dynamic_cast<plat::SdlSound*>(sdl.loadSound(s->file));
        ASSERT_NE(own, nullptr);
        want = own->samples;
        // The sound, the limiter's delay and two device buffers, in bytes.
        const uintmax_t through = (want.size() / 2 + L + 2 * 1024) * 4;
        uintmax_t before = captured(capture);
        sdl.playSound(own);
        waitForCapture(capture, before, through);
        sdl.pauseAudio(true);  // the thirty start on one sample
        before = captured(capture);
        for (int n = 0; n < 30; ++n) sdl.playSound(own);
        sdl.pauseAudio(false);
        waitForCapture(capture, before, through);
        sdl.closeGraphics();
    }
    std::vector<int16_t> got = samplesOf(capture);
    long start = startOf(got, want);
    ASSERT_GE(start, 0);
    ASSERT_LE(size_t(start) + want.size(), got.size()) << "the capture ended early";
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin() + start));
    auto rest = got.begin() + start + long(want.size());
    EXPECT_EQ(std::count_if(got.begin(), got.end(), atClamp), 0);
    int peak = 0;
    for (auto it = rest; it != got.end(); ++it) peak = std::max(peak, std::abs(int(*it)));
    EXPECT_GE(peak, int(32768 * std::pow(10.0, -1 / 20.0)));
}

// The master volume acts on the sum before the limiter: at 100 % one play is the sound sample
// for sample, at 50 % the same play peaks 6 dB lower.
TEST(SdlMix, HalfTheVolumePeaksSixDecibelsLower) {
    std::string capture = captureAudio("capture-volume.raw");
    std::vector<int16_t> want;
    uintmax_t half = 0;  // where the play at 50 % was started, in bytes of the capture
    {
        plat::SdlBackend sdl;
        std::string error;
        ASSERT_TRUE(sdl.openGraphics(64, 64, 0, 0, error)) << error;
        Loader loader;
        auto* own = dynamic_cast<plat::SdlSound*>(sdl.loadSound(loudest(loader)->file));
        ASSERT_NE(own, nullptr);
        want = own->samples;
        const uintmax_t through = (want.size() / 2 + L + 2 * 1024) * 4;
        sdl.setVolume(100);
        uintmax_t before = captured(capture);
        sdl.playSound(own);
        waitForCapture(capture, before, through);
        sdl.setVolume(50);
        half = captured(capture);
        sdl.playSound(own);
        waitForCapture(capture, half, through);
        sdl.closeGraphics();
    }
    std::vector<int16_t> got = samplesOf(capture);
    long start = startOf(got, want);
    ASSERT_GE(start, 0);
    ASSERT_LE(size_t(start) + want.size(), size_t(half / 2)) << "the first play ran into the second";
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin() + start));
    auto peak = [](auto from, auto to) {
        int p = 0;
        for (auto it = from; it != to; ++it) p = std::max(p, std::abs(int(*it)));
        return p;
    };
    int full = peak(want.begin(), want.end()), halved = peak(got.begin() + long(half / 2), got.end());
    ASSERT_GT(halved, 0);
    EXPECT_NEAR(20 * std::log10(double(full) / halved), 6.02, 0.05);
}

// --- the game -------------------------------------------------------------------------------

// The real program in a run folder where one sound is replaced: loading stops with the
// message the player sees, naming the file and its folder and saying what is wrong with it,
// and the program ends with a failure.
TEST(SdlGame, ARefusedSoundIsNamedWithTheReason) {
    namespace fs = std::filesystem;
    const std::string program = std::string(TERVANA_BINARY_DIR) + "/tervana", run = generated() + "/run";
    ASSERT_TRUE(plat::fileExists(program)) << program;
    std::string sound = bytesOf(generated() + "/s3.ogg");
    std::vector<std::vector<float>> nine(9, tone(44100, 0.1, 0.3));
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut to half", sound.substr(0, sound.size() / 2), "damaged: cut short"},
        {"corrupted", sound.substr(0, 3000) + std::string(64, 'x') + sound.substr(3064), "damaged: the data at byte"},
        {"too long", encode({tone(8000, 61, 0.5)}, 8000), "it plays for 61.0 seconds"},
        {"nine channels", encode(nine, 44100), "it has 9 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(run);
        fs::create_directories(run);
        for (const std::string& file : assets::assetFiles()) fs::copy_file(generated() + "/" + file, run + "/" + file);
        for (const char* file : {"config.txt", "map.txt"}) fs::copy_file(std::string(TERVANA_SOURCE_DIR) + "/data/" + file, run + "/" + file);
        plat::FileWriter w;
        ASSERT_TRUE(w.create(run + "/s3.ogg") && w.write(c.bytes.data(), c.bytes.size()) && w.close());
        std::string command = "cd '" + run + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy TERVANA_NO_MESSAGEBOX=1 " +
                              "TERVANA_SEED=3 timeout 60 '" + program + "' 2>stderr.txt";
        int status = std::system(command.c_str());
        EXPECT_NE(status, 0);
        EXPECT_NE(status, 124 << 8) << "still loading after a minute";
        std::string message = bytesOf(run + "/stderr.txt");
        EXPECT_NE(message.find("cannot load the sound \"s3.ogg\" in the folder \"" + fs::canonical(run).string() + "\": " + c.reason),
                  std::string::npos)
            << message;
    }
}

}  // namespace
