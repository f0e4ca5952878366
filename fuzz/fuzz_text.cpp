// textToInt and LineReader, from memory and from a file, against a plain reading of the
// rules. An input that starts with a byte of 0xF0 or more grows a run of one byte of about
// LineReader::longestLine in its middle (byte 1: the run's length past longestLine - 128,
// byte 2: the byte, byte 3: where), so that lines near the longest allowed are tried.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/plain_text.h"
#include "platform/platform.h"

namespace {

// The source: the input itself, or with a run of one byte of about longestLine bytes put in.
// The run is never a line end: a million empty lines would only cost time.
std::string source(const uint8_t* data, size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    if (size < 4 || data[0] < 0xF0) return s;
    size_t run = plat::LineReader::longestLine - 128 + data[1], at = data[3] * (size - 4) / 255;
    char fill = data[2] == '\n' || data[2] == 0 ? '7' : char(data[2]);
    std::string body = s.substr(4);
    return body.substr(0, at) + std::string(run, fill) + body.substr(at);
}

// Reads the source line by line with both readers, to the end and a few lines beyond; the
// lines, the error state and textToInt of every line must agree.
void compareLines(plat::LineReader& r, std::string_view s, const char* how) {
    plain::Lines want{s, plat::LineReader::keptChars, plat::LineReader::longestLine};
    std::string line;
    for (int beyond = 0, n = 1; beyond < 3; ++n) {
        plain::Lines::Result result = want.next(line);
        std::string got = r.readLine();
        beyond += result != plain::Lines::Line;
        fuzz::expectEqual(!r.error.empty(), result == plain::Lines::TooLong, how);
        if (result == plain::Lines::TooLong && beyond == 1) continue;  // what the overlong line gives is not told
        fuzz::expectEqual(plat::textToInt(got), plain::textToInt(line), "textToInt of a line");
        if (got == line) continue;
        std::fprintf(stderr, "%s: line %d is \"%s\", the plain reading gives \"%s\"\n", how, n, got.c_str(), line.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string s = source(data, size);
    fuzz::expectEqual(plat::textToInt(s), plain::textToInt(s), "textToInt of the whole source");
    plat::LineReader r;
    r.openText(s);
    compareLines(r, s, "openText");
    fuzz::writeScratch("lines.txt", s);
    plat::LineReader f;
    if (!f.open((fuzz::scratch() / "lines.txt").string())) fuzz::expectEqual(0, 1, f.error.c_str());
    compareLines(f, s, "open");
    return 0;
}
