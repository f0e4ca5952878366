// textToInt and LineReader, from memory and from a file, against a plain reading of the
// rules. An input that starts with a byte of 0xF0 or more grows a run of one byte of about
// LineReader::longestLine in its middle, so that lines near the longest allowed are tried.
#include <string>

#include "fuzz/fuzz_support.h"
#include "fuzz/plain_text.h"
#include "platform/platform.h"

namespace {

std::string source(const uint8_t* data, size_t size) {
    std::string s(reinterpret_cast<const char*>(data), size);
    if (size < 4 || data[0] < 0xF0) return s;
    size_t run = plat::LineReader::longestLine - 128 + data[1], at = data[3] * (size - 4) / 255;
    std::string body = s.substr(4);
    return body.substr(0, at) + std::string(run, char(data[2])) + body.substr(at);
}

// Reads every line the plain split holds and a few beyond, comparing each.
void compareLines(plat::LineReader& r, const plain::Lines& want, const char* how) {
    for (size_t i = 0; i < want.lines.size() + 3; ++i) {
        std::string got = r.readLine();
        bool failed = want.error && i >= want.lines.size();
        fuzz::expectEqual(!r.error.empty(), failed, how);
        if (failed && i == want.lines.size()) continue;  // what the overlong line gives is not told
        const std::string& line = i < want.lines.size() ? want.lines[i] : std::string();
        if (got == line) continue;
        std::fprintf(stderr, "%s: line %zu is \"%s\", the plain reading gives \"%s\"\n", how, i + 1, got.c_str(), line.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string s = source(data, size);
    fuzz::expectEqual(plat::textToInt(s), plain::textToInt(s), "textToInt of the whole source");
    plain::Lines want = plain::splitLines(s, plat::LineReader::keptChars, plat::LineReader::longestLine);
    for (const std::string& line : want.lines) fuzz::expectEqual(plat::textToInt(line), plain::textToInt(line), "textToInt");
    plat::LineReader r;
    r.openText(s);
    compareLines(r, want, "openText");
    fuzz::writeScratch("lines.txt", s);
    plat::LineReader f;
    if (!f.open((fuzz::scratch() / "lines.txt").string())) fuzz::expectEqual(0, 1, f.error.c_str());
    compareLines(f, want, "open");
    return 0;
}
