// The settings files' reading rules written plainly, as the reference the fuzz targets hold
// platform/common.cpp's textToInt and LineReader to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace plain {

// Leading blanks and tabs are skipped; an optional "+" or "-" follows; "$" brings
// hexadecimal digits of either case, "%" binary ones, anything else decimal ones; reading
// stops at the first character that is no digit of that base; no digits give 0. The value
// is kept modulo 2^32, as a 32-bit register keeps it, and the sign applies to the result.
inline int32_t textToInt(std::string_view s) {
    size_t i = s.find_first_not_of(" \t");
    if (i == std::string_view::npos) return 0;
    bool minus = s[i] == '-';
    if (s[i] == '+' || s[i] == '-') ++i;
    std::string_view digits = "0123456789";
    if (i < s.size() && s[i] == '$') digits = "0123456789abcdef", ++i;
    else if (i < s.size() && s[i] == '%') digits = "01", ++i;
    uint64_t value = 0;
    for (; i < s.size(); ++i) {
        char c = s[i] >= 'A' && s[i] <= 'F' ? char(s[i] - 'A' + 'a') : s[i];
        size_t d = digits.find(c);
        if (d == std::string_view::npos) break;
        value = (value * digits.size() + d) % (uint64_t(1) << 32);
    }
    if (minus) value = ((uint64_t(1) << 32) - value) % (uint64_t(1) << 32);
    return int32_t(uint32_t(value));
}

// The lines of a source as LineReader gives them: a UTF-8 byte order mark at the very start
// is skipped; a line ends at a line feed, a zero byte or the end of the source; carriage
// returns are dropped; the first `kept` characters of a line are kept. A line whose bytes
// before its end number `longest` or more is an error, and no line is read after it; a
// line beyond the end reads as empty.
struct Lines {
    std::string_view rest;
    size_t kept, longest;
    bool started = false, failed = false;

    enum Result { Line, End, TooLong };
    Result next(std::string& line) {
        line.clear();
        if (!started && rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
        started = true;
        if (failed) return TooLong;
        if (rest.empty()) return End;
        size_t end = rest.find_first_of(std::string_view("\n\0", 2));
        std::string_view raw = rest.substr(0, end);
        if (raw.size() >= longest) return failed = true, TooLong;
        for (char c : raw)
            if (c != '\r' && line.size() < kept) line += c;
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        return Line;
    }
};

}  // namespace plain
