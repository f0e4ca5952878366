// The backend-independent platform helpers: text to integer, line reading, frame pacing,
// dice, key counting, file writing and PNG reading.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <cstdint>
#include <numbers>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"

using namespace std::string_literals;

namespace {

struct TextCase {
    std::string text;
    int32_t value;
};

TEST(TextToInt, ReadsSignBaseAndStopsAtTheFirstNonDigit) {
    const TextCase cases[] = {
        {"", 0},          {"800", 800},      {"  800", 800},   {"\t800", 800},    {"800px", 800},
        {"80 0", 80},     {"$400", 1024},    {"$ff", 255},     {"$FF", 255},      {"$1g", 1},
        {"%1010", 10},    {"%102", 2},       {"-12", -12},     {"+7", 7},         {"-$10", -16},
        {"  -%11", -3},   {"abc", 0},        {"$", 0},         {"%", 0},          {"-", 0},
        {"- 5", 0},       {"$-5", 0},        {"1e3", 1},       {"0800", 800},     {"2147483647", INT32_MAX},
    };
    for (const TextCase& c : cases) EXPECT_EQ(plat::textToInt(c.text), c.value) << '"' << c.text << '"';
}

// config.txt and map.txt read a number past 32 bits as it always was, wrapped; settings.txt
// asks whether it fits, at both ends of the range and in every base.
TEST(TextToInt, TellsWhetherTheNumberFitsAndWrapsWhereItDoesNot) {
    const struct {
        std::string text;
        bool fits;
        int32_t value;
    } cases[] = {
        {"2147483647", true, INT32_MAX},           {"2147483648", false, INT32_MIN},
        {"-2147483648", true, INT32_MIN},          {"-2147483649", false, INT32_MAX},
        {"$7fffffff", true, INT32_MAX},            {"$80000000", false, INT32_MIN},
        {"-$80000000", true, INT32_MIN},           {"%1" + std::string(32, '0'), false, 0},
        {"4294968320", false, 1024},               {"18446744073709551617", false, 1},
        {std::string(40, '0') + "12", true, 12},  {"", true, 0},
    };
    for (const auto& c : cases) {
        int32_t v = 7;
        EXPECT_EQ(plat::textToIntFits(c.text, v), c.fits) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
        EXPECT_EQ(plat::textToInt(c.text), c.value) << c.text;
    }
}

// A message box shows lines of a readable width: broken at spaces, a word longer than a line
// broken where the line ends, characters counted rather than bytes; every word stays.
TEST(WrapText, BreaksAtSpacesAndLongWordsHard) {
    const struct {
        const char* text;
        size_t columns;
        const char* want;
    } cases[] = {
        {"", 10, ""},
        {"short line", 10, "short line"},
        {"one two three four", 9, "one two\nthree\nfour"},
        {"one two three four", 7, "one two\nthree\nfour"},
        {"a\nb c d", 3, "a\nb c\nd"},
        {"cannot read \"/a/very/long/folder/name/bild.png\": not found", 12,
         "cannot read\n\"/a/very/lon\ng/folder/nam\ne/bild.png\":\nnot found"},
        {"Größe über Maß", 5, "Größe\nüber\nMaß"},
        {"abcdef", 3, "abc\ndef"},
        {"left as it is", 0, "left as it is"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::wrapText(c.text, c.columns), c.want) << c.text << " at " << c.columns;
    // Every line of a long message fits, and its words are all there in their order.
    std::string message;
    for (int i = 0; i < 60; ++i) message += "word" + std::to_string(i) + (i % 7 ? " " : "-and-some-more ");
    std::string wrapped = plat::wrapText(message, 40), rejoined = wrapped;
    size_t longest = 0, from = 0;
    for (size_t end; (end = wrapped.find('\n', from)) != std::string::npos; from = end + 1) longest = std::max(longest, end - from);
    EXPECT_LE(std::max(longest, wrapped.size() - from), 40u) << wrapped;
    std::replace(rejoined.begin(), rejoined.end(), '\n', ' ');
    EXPECT_EQ(rejoined, message);
}

TEST(LineReader, EndsLinesAtLineFeedsZeroBytesAndTheEnd) {
    struct Case {
        std::string text;
        std::vector<std::string> lines;  // read in order; the last ones run past the end
    };
    const Case cases[] = {
        {"1024\n768\n0\n60\n", {"1024", "768", "0", "60", ""}},
        {"1024\r\n768\r\n0\r\n60\r\n", {"1024", "768", "0", "60", ""}},
        {"1024\n768\n0", {"1024", "768", "0", "", ""}},      // short file: the rest read empty
        {"80\0junk\n60\n"s, {"80", "junk", "60", ""}},         // a zero byte ends a line too
        {"\n\n5", {"", "", "5", ""}},
        {"a\rb\r\n", {"ab", ""}},                               // lone carriage returns dropped
        {"", {"", ""}},
    };
    for (const Case& c : cases) {
        plat::LineReader r;
        r.openText(c.text);
        for (const std::string& want : c.lines) EXPECT_EQ(r.readLine(), want) << testing::PrintToString(c.text);
    }
}

TEST(LineReader, OpenFailsForAMissingFile) {
    plat::LineReader r;
    EXPECT_FALSE(r.open("/nonexistent-tervana-dir/config.txt"));
    EXPECT_EQ(r.readLine(), "");
}

// Runs `frames` presents that take no time themselves; returns the waits.
std::vector<int64_t> pace(plat::Pacer& p, int64_t& now, int frames) {
    std::vector<int64_t> waits;
    for (int i = 0; i < frames; ++i) {
        int64_t w = p.wait(now);
        waits.push_back(w);
        now += w;
    }
    return waits;
}

// The game clock through a pause: it stands while held and goes on from its reading after.
// Text from files reaches the terminal with nothing in it that a terminal obeys: C0 and C1
// controls, DEL and bytes that are no UTF-8 are shown as \xNN; letters of any script stay.
TEST(Visible, ControlCharactersAndBrokenUtf8AreShownAndTheRestStays) {
    struct Case {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"plain", "Tervana 0.1.0 (x86_64)", "Tervana 0.1.0 (x86_64)"},
        {"letters of other scripts", "Insel \xc3\xa4 \xe2\x82\xac \xf0\x9f\x8e\xae", "Insel \xc3\xa4 \xe2\x82\xac \xf0\x9f\x8e\xae"},
        {"an escape sequence", "\x1b[2J\x1b]0;title\x07", "\\x1b[2J\\x1b]0;title\\x07"},
        {"line ends and tabs", "a\nb\r\tc", "a\\x0ab\\x0d\\x09c"},
        {"a zero byte and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"a C1 control (CSI) in UTF-8", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
        {"a raw C1 byte", "\x9b" "31m", "\\x9b31m"},
        {"broken UTF-8", "\xff\xc3(\xe2\x82", "\\xff\\xc3(\\xe2\\x82"},
        {"an overlong slash and a surrogate", "\xc0\xaf\xed\xa0\x80", "\\xc0\\xaf\\xed\\xa0\\x80"},
    };
    for (const Case& c : cases) EXPECT_EQ(plat::visible(c.in), c.out) << c.name;
}

TEST(HeldClock, ReadingsSkipTheTimeHeld) {
    plat::HeldClock c;
    EXPECT_EQ(c.read(100), 100);
    c.hold(true, 100);
    c.hold(true, 150);  // a second hold changes nothing
    EXPECT_EQ(c.read(5100), 100);
    c.hold(false, 5100);
    EXPECT_EQ(c.read(5116), 116);
    c.hold(true, 6000), c.hold(false, 7000);
    EXPECT_EQ(c.read(7001), 1001);
}

// Mouse travel to turning: at 1 every pixel passes unchanged; at other scales the fractions
// carry over, so many small motions turn as far as one large one, either way.
TEST(TurnScale, CarriesTheFractionsAndLeavesOneAlone) {
    struct Case {
        double scale;
        std::vector<int> motions;
        int turned;
    } cases[] = {
        {1, {3, -7, 1, 0, 511}, 508},
        {0.25, {1, 1, 1, 1, 1, 1, 1}, 1},
        {0.25, {-1, -1, -1, -1, -1}, -1},
        {4, {1, -2, 3}, 8},
        {0.75, {1, 1, 1, 1}, 3},
    };
    for (const Case& c : cases) {
        plat::TurnScale t{c.scale};
        int sum = 0, motion = 0;
        for (int m : c.motions) sum += t.travel(m), motion += m;
        EXPECT_EQ(sum, c.turned) << c.scale;
        EXPECT_LT(std::abs(sum - motion * c.scale), 1.0) << c.scale;
    }
    plat::TurnScale one;
    for (int m : {5, -3, 200}) EXPECT_EQ(one.travel(m), m);
}

TEST(Pacer, SixtyFramesFillEachSecondWithSixteenAndSeventeenMs) {
    plat::Pacer p;
    int64_t now = 5000;
    p.start(60, now);
    for (int second = 0; second < 3; ++second) {
        std::vector<int64_t> waits = pace(p, now, 60);
        int64_t sum = 0;
        for (int64_t w : waits) {
            EXPECT_TRUE(w == 16 || w == 17) << w;
            sum += w;
        }
        EXPECT_EQ(sum, 1000);
        EXPECT_EQ(now, 5000 + 1000 * (second + 1));
    }
}

TEST(Pacer, SpreadsTheRemainderForOtherRates) {
    for (int rate : {1, 7, 30, 75, 144, 999, 1000}) {
        plat::Pacer p;
        int64_t now = 0;
        p.start(rate, now);
        pace(p, now, rate * 2);
        EXPECT_EQ(now, 2000) << rate;
    }
}

TEST(Pacer, ALateFrameDoesNotWaitAndRestartsTheSchedule) {
    plat::Pacer p;
    int64_t now = 1000;
    p.start(60, now);
    pace(p, now, 10);
    now += 40;                 // the frame took far longer than its slot
    EXPECT_EQ(p.wait(now), 0);
    int64_t late = now;
    EXPECT_EQ(p.wait(now), 16);  // one frame after the late one, not catching up
    now += 16;
    std::vector<int64_t> rest = pace(p, now, 59);
    EXPECT_EQ(now, late + 1000);
    now += 5;  // some work inside the frame shortens the wait
    EXPECT_EQ(p.wait(now), 16 - 5);
}

TEST(Pacer, RateZeroNeverWaits) {
    plat::Pacer p;
    int64_t now = 0;
    p.start(0, now);
    for (int64_t w : pace(p, now, 100)) EXPECT_EQ(w, 0);
}

TEST(Dice, RndStaysInsideBoundsGivenInEitherOrder) {
    plat::seed(1);
    std::set<int> seen;
    for (int i = 0; i < 3000; ++i) {
        int a = plat::rnd(5, -3), b = plat::rnd(-3, 5);
        ASSERT_TRUE(a >= -3 && a <= 5 && b >= -3 && b <= 5) << a << ' ' << b;
        seen.insert(a);
    }
    EXPECT_EQ(seen.size(), 9u);
    EXPECT_EQ(plat::rnd(4, 4), 4);
    plat::rnd(INT_MAX, INT_MIN);  // the span of every int must not overflow
}

TEST(Dice, RndIsUniformIsh) {
    plat::seed(7);
    int counts[6] = {};
    for (int i = 0; i < 60000; ++i) ++counts[plat::rnd(1, 6) - 1];
    for (int c : counts) EXPECT_NEAR(c, 10000, 500);
}

TEST(Dice, SeedRepeatsTheSequence) {
    plat::seed(42);
    int first[5];
    for (int& v : first) v = plat::rnd(0, 1000000);
    plat::seed(42);
    for (int v : first) EXPECT_EQ(plat::rnd(0, 1000000), v);
}

// Every seed's world and every replay rest on the exact draws: a short cut for some spans
// must hand out what the rejection rule written for every span does.
TEST(Dice, RndGivesTheDrawsOfTheRejectionRuleForEverySpan) {
    const struct { int a, b; } ranges[] = {{1, 2048}, {2048, 1}, {0, 0}, {0, 1}, {1, 6}, {-3, 4},
                                           {0, 1 << 30}, {INT_MIN, -1}, {INT_MIN, INT_MAX}, {0, 1000000}};
    for (auto r : ranges) {
        plat::seed(99);
        std::mt19937 g(99);
        int64_t lo = std::min(r.a, r.b), hi = std::max(r.a, r.b);
        uint64_t span = uint64_t(hi - lo) + 1, limit = (uint64_t(1) << 32) - ((uint64_t(1) << 32) % span);
        for (int i = 0; i < 2000; ++i) {
            uint64_t v;
            do v = g(); while (v >= limit);
            ASSERT_EQ(plat::rnd(r.a, r.b), int(lo + int64_t(v % span))) << r.a << ".." << r.b << " draw " << i;
        }
    }
}

TEST(Dice, RndRealIsHalfOpen) {
    plat::seed(3);
    double lowest = 10, highest = -10;
    for (int i = 0; i < 20000; ++i) {
        double r = plat::rndReal(2.0, -1.0);
        ASSERT_GE(r, -1.0);
        ASSERT_LT(r, 2.0);
        lowest = std::min(lowest, r), highest = std::max(highest, r);
    }
    EXPECT_LT(lowest, -0.99);
    EXPECT_GT(highest, 1.99);
    // A range one step wide: rounding must never hand out the upper bound.
    double b = std::nextafter(1.0, 2.0);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(plat::rndReal(1.0, b), 1.0);
    EXPECT_EQ(plat::rndReal(3.0, 3.0), 3.0);
}

TEST(KeyCounter, CountsPressesSinceTheLastQueryButNotRepeats) {
    plat::KeyCounter k;
    k.press(27, false);
    k.press(27, true);  // auto-repeat while held
    k.press(27, true);
    EXPECT_TRUE(k.down(27));
    k.release(27);
    EXPECT_FALSE(k.down(27));
    k.press(27, false);
    k.release(27);
    EXPECT_EQ(k.take(27), 2);
    EXPECT_EQ(k.take(27), 0);  // the query reset it
    k.press(65, false);
    EXPECT_EQ(k.take(32), 0);  // other keys untouched
    EXPECT_EQ(k.take(65), 1);
    EXPECT_TRUE(k.down(65));   // taking hits does not release
    for (int vk : {-1, 256, 1000}) {
        k.press(vk, false);
        EXPECT_FALSE(k.down(vk));
        EXPECT_EQ(k.take(vk), 0);
    }
}

TEST(FileWriter, ReportsAnUnwritablePathNamingTheFile) {
    plat::FileWriter w;
    std::string name = "/nonexistent-tervana-dir/mapall.map";
    EXPECT_FALSE(w.create(name));
    EXPECT_NE(w.error.find(name), std::string::npos) << w.error;
    EXPECT_FALSE(w.writeLine("1"));
    EXPECT_FALSE(w.close());
}

TEST(FileWriter, WritesLinesWithCarriageReturnAndLineFeed) {
    std::string name = testing::TempDir() + "tervana_filewriter.txt";
    plat::FileWriter w;
    ASSERT_TRUE(w.create(name)) << w.error;
    EXPECT_TRUE(w.writeLine("12"));
    EXPECT_TRUE(w.writeLine(""));
    EXPECT_TRUE(w.close()) << w.error;
    std::string back;
    ASSERT_TRUE(plat::readFile(name, back));
    EXPECT_EQ(back, "12\r\n\r\n");
    std::remove(name.c_str());
}

TEST(FileWriter, FailsWhenTheDiskIsFull) {
    plat::FileWriter w;
    if (!w.create("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    std::string line(100000, '7');
    bool ok = w.writeLine(line) && w.writeLine(line);
    EXPECT_FALSE(ok && w.close());
    EXPECT_NE(w.error.find("/dev/full"), std::string::npos) << w.error;
    // Written into, never replaced: a writer that put a file in its place would break the machine.
    ASSERT_TRUE(std::filesystem::is_character_file("/dev/full"))
        << "/dev/full IS NO LONGER A DEVICE: restore it at once (mknod -m 666 /dev/full c 1 7)";
}

// Pure black is the transparent colour of pictures without an alpha channel, and only of those:
// a pixel with any channel above 0 stays opaque, and a picture with alpha keeps its own.
TEST(Png, BlackIsTransparentOnlyWhereAllChannelsAreZeroAndOnlyWithoutAlpha) {
    struct Case {
        const char* name;
        png_uint_32 format;
        std::vector<uint8_t> pixels;                    // one row, in the file's format
        std::vector<std::array<uint8_t, 4>> loaded;     // RGBA as read
    } cases[] = {
        {"RGB", PNG_FORMAT_RGB, {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 255, 255, 255},
         {{0, 0, 0, 0}, {1, 0, 0, 255}, {0, 1, 0, 255}, {0, 0, 1, 255}, {255, 255, 255, 255}}},
        {"grey", PNG_FORMAT_GRAY, {0, 1, 255}, {{0, 0, 0, 0}, {1, 1, 1, 255}, {255, 255, 255, 255}}},
        {"RGBA", PNG_FORMAT_RGBA, {0, 0, 0, 255, 0, 0, 0, 128, 1, 0, 0, 255},
         {{0, 0, 0, 255}, {0, 0, 0, 128}, {1, 0, 0, 255}}},
        {"grey with alpha", PNG_FORMAT_GA, {0, 255, 0, 100}, {{0, 0, 0, 255}, {0, 0, 0, 100}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string file = testing::TempDir() + "tervana_png_" + std::to_string(c.format) + ".png";
        png_image img{};
        img.version = PNG_IMAGE_VERSION;
        img.width = png_uint_32(c.loaded.size());
        img.height = 1;
        img.format = c.format;
        ASSERT_TRUE(png_image_write_to_file(&img, file.c_str(), 0, c.pixels.data(), 0, nullptr)) << img.message;
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        std::string error;
        ASSERT_TRUE(plat::loadPng(file, w, h, rgba, error)) << error;
        std::remove(file.c_str());
        ASSERT_EQ(std::make_pair(w, h), std::make_pair(int(c.loaded.size()), 1));
        for (size_t i = 0; i < c.loaded.size(); ++i)
            EXPECT_TRUE(std::equal(c.loaded[i].begin(), c.loaded[i].end(), rgba.begin() + std::ptrdiff_t(4 * i))) << "pixel " << i;
    }
}

}  // namespace

namespace {

uint64_t bitsOf(double v) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

// How many doubles lie between a and b.
int64_t ulpsApart(double a, double b) {
    int64_t x = int64_t(bitsOf(a)), y = int64_t(bitsOf(b));
    if (x < 0) x = INT64_MIN - x;
    if (y < 0) y = INT64_MIN - y;
    return x > y ? x - y : y - x;
}

}  // namespace

// The game's sine, cosine and arc tangent give the same bits on every system: these were taken
// on Linux, and the Windows build's tests (under Wine) hold it to them. Each lies within a few
// ulps of the C library's value, and the quadrants are exact.
TEST(Degrees, TheSameBitsOnEverySystemCloseToTheTrueValues) {
    struct Angle {
        double deg;
        uint64_t sin, cos;
    } angles[] = {
        {0.5, 0x3f81df37c4954c21ULL, 0x3fefffb02599c9cdULL},       {1, 0x3f91df0b2b89dd1eULL, 0x3feffec097f5af8aULL},
        {33.3, 0x3fe191984d01e95bULL, 0x3feabeef145aa617ULL},      {45, 0x3fe6a09e667f3bccULL, 0x3fe6a09e667f3bcdULL},
        {89.999, 0x3fefffffffeb111dULL, 0x3ef24d15211596efULL},    {123.456, 0x3feab2a9b25a9ab9ULL, 0xbfe1a43870d371f9ULL},
        {-270.25, 0x3fefffec0960384eULL, 0x3f71df42eae296e2ULL},   {0.001, 0x3ef24d15211536dbULL, 0x3fefffffffeb111dULL},
        {1000.125, 0xbfef806c25684ea9ULL, 0x3fc6807e1489cb33ULL},  {359.9, 0xbf5c98701025f245ULL, 0x3feffffcce4c8e64ULL},
        {-0.1, 0xbf5c98701025eb1fULL, 0x3feffffcce4c8e64ULL},      {7.5e-7, 0x3e4c1c496a229e64ULL, 0x3fefffffffffffffULL},
    };
    for (const Angle& a : angles) {
        SCOPED_TRACE(a.deg);
        EXPECT_EQ(bitsOf(plat::sinDeg(a.deg)), a.sin);
        EXPECT_EQ(bitsOf(plat::cosDeg(a.deg)), a.cos);
    }
    struct Turn {
        double y, x;
        uint64_t deg;
    } turns[] = {
        {1, 2, 0x403a90a731a61dc4ULL}, {-3, 0.25, 0xc0554f207e9a1e03ULL}, {1e-9, -1, 0x40667fffffe13d54ULL},
        {-7, -7, 0xc060e00000000000ULL}, {2, 1, 0x404fb7ac672cf11eULL},  {0.1, 30, 0x3fc872342e527138ULL},
    };
    for (const Turn& t : turns) EXPECT_EQ(bitsOf(plat::atan2Deg(t.y, t.x)), t.deg) << t.y << " " << t.x;

    for (int deg = -720; deg <= 720; deg += 90) {
        int q = ((deg / 90) % 4 + 4) % 4;
        EXPECT_EQ(plat::sinDeg(deg), (q == 1 ? 1.0 : q == 3 ? -1.0 : 0.0)) << deg;
        EXPECT_EQ(plat::cosDeg(deg), (q == 0 ? 1.0 : q == 2 ? -1.0 : 0.0)) << deg;
    }
    EXPECT_EQ(plat::atan2Deg(0, 0), 0.0);
    EXPECT_EQ(plat::atan2Deg(0.0, -0.0), 180.0);
    EXPECT_EQ(plat::atan2Deg(-1, 0), -90.0);
    EXPECT_TRUE(std::isnan(plat::sinDeg(INFINITY)) && std::isnan(plat::atan2Deg(NAN, 1)));

    std::mt19937_64 dice(7);
    std::uniform_real_distribution<double> angle(-1000, 1000), coordinate(-500, 500);
    for (int i = 0; i < 100000; ++i) {
        // The C library turns degrees into radians by a rounded pi first, which puts its own
        // answer up to some 2e-15 off for angles of some turns.
        double d = angle(dice);
        ASSERT_NEAR(plat::sinDeg(d), std::sin(d * std::numbers::pi / 180), 4e-15) << d;
        ASSERT_NEAR(plat::cosDeg(d), std::cos(d * std::numbers::pi / 180), 4e-15) << d;
        double y = coordinate(dice), x = coordinate(dice);
        ASSERT_LE(ulpsApart(plat::atan2Deg(y, x), std::atan2(y, x) * 180 / std::numbers::pi), 4) << y << " " << x;
    }
}
