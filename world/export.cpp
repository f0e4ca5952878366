// The export files: one field of every cell as decimal text, one line per x.
//
// Lines are assembled in a buffer that is reused from call to call and written in large
// pieces. Most cells are ocean or blocked land whose field has one digit, so eight cells
// are usually turned into eight digits at once; cells with longer numbers take their text
// from a table of the 256 possible values.
#include <cstring>

#include "platform/platform.h"
#include "world.h"

namespace {

constexpr uint64_t Ones = 0x0101010101010101ull;
constexpr size_t LongestLine = MapSize * 3 + 2;
constexpr size_t Piece = size_t(1) << 18;  // written once this much has gathered

struct Digits {
    char text[4];
    int length;
};

char buffer[Piece + LongestLine + 8];  // + 8: eight digits are always stored at once

// How the field of one call is read from a cell byte: (cell >> shift) & mask.
struct Field {
    int shift = 0;
    uint8_t mask = 0;  // 0 when first > last or the positions lie outside 0..7: every value 0
    Digits digits[256];
};

void prepareField(Field& f, int first, int last) {
    if (first >= 0 && last <= 7 && first <= last) {
        f.shift = 7 - last;
        f.mask = uint8_t((1u << (last - first + 1)) - 1);
    }
    for (int v = 0; v < 256; ++v) {
        int value = (v >> f.shift) & f.mask;  // getbits(v, first, last) >> (7 - last)
        Digits& d = f.digits[v];
        std::memset(d.text, 0, sizeof d.text);
        d.length = 0;
        if (value >= 100) d.text[d.length++] = char('0' + value / 100);
        if (value >= 10) d.text[d.length++] = char('0' + value / 10 % 10);
        d.text[d.length++] = char('0' + value % 10);
    }
}

// Formats the cells y0 .. y1 - 1 (multiples of 8) of one column at `out`; returns the end.
char* formatCells(const Field& f, const uint8_t* col, int y0, int y1, char* out) {
    for (int y = y0; y < y1; y += 8) {
        uint64_t cells;
        std::memcpy(&cells, col + y, 8);
        uint64_t values = (cells >> f.shift) & (f.mask * Ones);
        // Bit 7 of a byte ends up set when its value is 10 or more.
        uint64_t wide = (((values & (0x7F * Ones)) + 0x76 * Ones) | values) & (0x80 * Ones);
        if (!wide) {
            uint64_t text = values + 0x30 * Ones;
            std::memcpy(out, &text, 8);
            out += 8;
            continue;
        }
        for (int i = 0; i < 8; ++i) {
            const Digits& d = f.digits[col[y + i]];
            std::memcpy(out, d.text, 4);
            out += d.length;
        }
    }
    return out;
}

// Cells from `from` on (a multiple of 8) that equal `cells` eight at a time, counted in
// cells; `step` -8 counts downward from the group at `from`.
int sameRun(const uint8_t* col, int from, int step, uint64_t cells) {
    int y = from;
    for (; y >= 0 && y < MapSize; y += step) {
        uint64_t group;
        std::memcpy(&group, col + y, 8);
        if (group != cells) break;
    }
    return step > 0 ? y - from : from - y;
}

// Appends line x (the cells (x, 0) .. (x, 2047) and CR LF) at `out`; returns its end.
// Ocean fills most of every line and the whole of most lines: the runs of the border
// cell's value at both ends are written as repeated digits.
char* formatLine(const Field& f, int x, char* out) {
    const uint8_t* col = &cellAt(x, 0);
    const Digits& fill = f.digits[col[0]];
    int head = 0, tail = 0;
    if (fill.length == 1) {
        uint64_t cells = col[0] * Ones;
        head = sameRun(col, 0, 8, cells);
        if (head < MapSize) tail = sameRun(col, MapSize - 8, -8, cells);
    }
    std::memset(out, fill.text[0], size_t(head));
    out = formatCells(f, col, head, MapSize - tail, out + head);
    std::memset(out, fill.text[0], size_t(tail));
    out += tail;
    *out++ = '\r';
    *out++ = '\n';
    return out;
}

}  // namespace

int TMap::Savemap(const std::string& file, int first, int last) {
    lastError.clear();
    static Field field;
    field = Field{};
    prepareField(field, first, last);
    plat::FileWriter out;
    if (out.replace(file)) {
        char* end = buffer;
        for (int x = 0; x < MapSize; ++x) {
            end = formatLine(field, x, end);
            if (size_t(end - buffer) >= Piece || x == MapSize - 1) {
                if (!out.write(buffer, size_t(end - buffer))) break;
                end = buffer;
            }
        }
    }
    if (!out.close()) {
        lastError = "map export failed: " + out.error;
        return -1;
    }
    return 0;
}
