// The ground cache. The ground depends only on the grid and the camera, so its picture is
// drawn once, in chunks of cells, into canvases of the backend, and a frame copies the few
// chunks in view instead of blending three tinted tiles per cell. A chunk is drawn with
// exactly the calls of the tile-by-tile path, in its column-then-row order, over its own
// cells plus the column to its right and the row below it, whose squeezed copies reach 33 to
// 48 pixels into it (the cell diagonally below and right reaches neither it nor the chunk);
// chunk -1 holds the copies of column or row 0 that fall outside the grid.
// The canvas is copied opaque onto whole pixels, so no filtering happens at chunk edges.
//
// The grid is fixed once loading ends, but each chunk keeps the cells it was drawn from and
// is drawn again when they differ (tests build many worlds), so it never shows an old grid.
//
// Stamps (the blood decals) are as permanent as the ground and are drawn right on it, added
// onto it, so a chunk holds them too: a chunk is drawn with the stamps filed under it after
// its tiles, and a stamp filed later is drawn into the chunks already made at the start of
// the next frame. Adding is the same sum in a canvas as on the screen, in any order.
#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "state/state.h"
#include "world.h"

namespace {

constexpr int sourceSide = ChunkCells + 1;  // the square of the cells whose calls reach into a chunk
constexpr int lastChunk = (MapSize - 1) / ChunkCells;
constexpr int spareChunk = INT_MIN;  // the place of a canvas made ahead, before any chunk has it

struct Chunk {
    plat::Canvas* canvas = nullptr;
    int i = 0, j = 0;
    bool ready = false;  // the canvas holds the picture of `cells`
    uint32_t used = 0;   // the frame that last wanted it
    uint8_t cells[sourceSide * sourceSide] = {};
};

struct Cache {
    uint64_t epoch = 0;  // the backend's canvases these chunks belong to
    bool off = false;    // a canvas failed: tile by tile until the canvases are new
    std::array<const plat::Image*, 5> tiles{};
    std::vector<Chunk> chunks;
    uint32_t frame = 0;
    bool drewOne = false;  // a chunk was drawn into during this frame
} cache;

// Chunks i0..i1 by j0..j1; empty when i0 > i1 or j0 > j1.
struct Span {
    int i0, i1, j0, j1;
    bool holds(int i, int j) const { return i >= i0 && i <= i1 && j >= j0 && j <= j1; }
};

int floorDiv(int a, int b) { return a / b - (a % b < 0); }

// The chunk holding world pixel p, on either axis.
int chunkOf(int p) { return floorDiv(p + 32, ChunkPixels); }

struct Stamp {
    GroundPainter paint;
    uint32_t id;
};

// Outlives the canvases: a stamp belongs to the world, not to the chunks drawn so far.
struct Stamps {
    std::unordered_map<uint32_t, std::vector<Stamp>> byChunk;
    std::vector<std::pair<Span, Stamp>> pending;  // filed since the chunks made were last drawn into
} stamps;

uint32_t chunkKey(int i, int j) { return uint32_t(i + 1) << 16 | uint32_t(j + 1); }

// The latest ground drawn from the chunks; `held` is cleared by the tile-by-tile path.
struct Shown {
    bool held = false;
    int cx = 0, cy = 0, w = 0, h = 0;
} shown;

// The chunks that meet the world pixels x0..x1 by y0..y1 and hold anything.
Span chunksMeeting(int x0, int x1, int y0, int y1) {
    auto first = [](int p) { return std::max(-1, chunkOf(p)); };
    auto last = [](int p) { return std::min(lastChunk, chunkOf(p)); };
    return Span{first(x0), last(x1), first(y0), last(y1)};
}

// Whether cell (dx, dy) of a chunk's source square reaches into the chunk.
bool reaches(int dx, int dy) { return dx < ChunkCells || dy < ChunkCells; }

void readCells(int i, int j, uint8_t* out) {
    for (int dx = 0; dx < sourceSide; ++dx)
        for (int dy = 0; dy < sourceSide; ++dy) {
            int x = i * ChunkCells + dx, y = j * ChunkCells + dy;
            bool inside = TMap::getpos(x, y) != 0 && reaches(dx, dy);
            *out++ = inside ? cellAt(x, y) : 0;
        }
}

bool fresh(const Chunk& c) {
    uint8_t now[sourceSide * sourceSide];
    readCells(c.i, c.j, now);
    return c.ready && std::memcmp(now, c.cells, sizeof now) == 0;
}

Chunk* find(int i, int j) {
    for (Chunk& c : cache.chunks)
        if (c.i == i && c.j == j && c.canvas) return &c;
    return nullptr;
}

// The chunk not wanted this frame that was wanted longest ago.
Chunk* leastRecent() {
    Chunk* best = nullptr;
    for (Chunk& c : cache.chunks)
        if (c.used != cache.frame && (!best || c.used < best->used)) best = &c;
    return best;
}

void dropAll() {
    for (Chunk& c : cache.chunks) plat::releaseCanvas(c.canvas);
    cache.chunks.clear();
}

void giveUp() {
    plat::reportWarning("cannot make an off-screen canvas for the ground (out of video memory?); "
                        "it is drawn tile by tile from now on");
    dropAll();
    stamps.pending.clear();
    cache.off = true;
}

// A slot for chunk (i, j): a canvas made ahead for no chunk yet, a new canvas while the pool
// is below `limit`, else the least recently wanted one. Null when a canvas cannot be made.
Chunk* slotFor(int i, int j, size_t limit) {
    auto spare = std::find_if(cache.chunks.begin(), cache.chunks.end(), [](const Chunk& k) { return k.i == spareChunk; });
    Chunk* c = spare != cache.chunks.end() ? &*spare : nullptr;
    if (!c && (cache.chunks.size() < limit || !(c = leastRecent()))) {
        plat::Canvas* canvas = plat::createCanvas(ChunkPixels, ChunkPixels);
        if (!canvas) return nullptr;
        cache.chunks.push_back(Chunk{canvas});
        c = &cache.chunks.back();
    }
    c->i = i, c->j = j, c->ready = false, c->used = cache.frame;
    return c;
}

// Draws the chunk's picture into its canvas, starting from black like the cleared screen.
bool paint(Chunk& c) {
    if (!plat::drawInto(c.canvas)) return false;
    cache.drewOne = true;
    plat::clear();
    int x0 = c.i * ChunkCells, y0 = c.j * ChunkCells;
    int ox = x0 * 64 - 32, oy = y0 * 64 - 32;
    for (int x = std::max(x0, 0); x <= std::min(x0 + ChunkCells, MapSize - 1); ++x)
        for (int y = std::max(y0, 0); y <= std::min(y0 + ChunkCells, MapSize - 1); ++y)
            if (reaches(x - x0, y - y0)) drawGroundCell(x, y, ox, oy);
    auto filed = stamps.byChunk.find(chunkKey(c.i, c.j));
    if (filed != stamps.byChunk.end())
        for (const Stamp& st : filed->second) st.paint(st.id, ox, oy);
    readCells(c.i, c.j, c.cells);
    c.ready = true;
    return plat::drawInto(nullptr);
}

// Chunk (i, j) ready to show; null when a canvas failed.
Chunk* prepared(int i, int j, size_t limit) {
    Chunk* c = find(i, j);
    if (c && fresh(*c)) return c;
    if (!c) c = slotFor(i, j, limit);
    return c && paint(*c) ? c : nullptr;
}

// The next chunk ahead that is not ready, nearest to the middle of the view first.
bool nextAhead(const Span& ahead, const Span& view, int& bi, int& bj) {
    int best = INT_MAX;
    for (int i = ahead.i0; i <= ahead.i1; ++i)
        for (int j = ahead.j0; j <= ahead.j1; ++j) {
            int d = std::abs(2 * i - view.i0 - view.i1) + std::abs(2 * j - view.j0 - view.j1);
            const Chunk* c = d < best ? find(i, j) : nullptr;
            if (d < best && !(c && c->ready)) best = d, bi = i, bj = j;
        }
    return best != INT_MAX;
}

void markWanted(const Span& s) {
    for (Chunk& c : cache.chunks)
        if (s.holds(c.i, c.j)) c.used = cache.frame;
}

// Draws the stamps filed since the last frame into the chunks made before them (a chunk made
// after a stamp drew it with its tiles); each chunk is drawn into once for all of them.
bool drawPendingStamps() {
    for (Chunk& c : cache.chunks) {
        bool into = false;
        for (const auto& [span, st] : stamps.pending) {
            if (!c.ready || !span.holds(c.i, c.j)) continue;
            if (!into && !(into = plat::drawInto(c.canvas))) return false;
            st.paint(st.id, c.i * ChunkPixels - 32, c.j * ChunkPixels - 32);
        }
        if (into && !plat::drawInto(nullptr)) return false;
    }
    stamps.pending.clear();
    return true;
}

// Starts the frame: forgets canvases that went with their graphics and pictures drawn with
// other tile images, and brings the chunks' stamps up to date. False when the cache is off.
bool startFrame() {
    // Without canvases, or with the cache off, no chunk waits for the stamps filed: chunks
    // drawn later draw every stamp filed under them.
    uint64_t epoch = plat::canvasEpoch();
    if (epoch == 0) {
        if (!stamps.pending.empty())
            for (Chunk& c : cache.chunks) c.ready = false;
        return stamps.pending.clear(), false;
    }
    if (epoch != cache.epoch) cache = Cache{}, cache.epoch = epoch;
    if (cache.off) return stamps.pending.clear(), false;
    std::array<const plat::Image*, 5> tiles{TileImages[0], TileImages[1], TileImages[2], TileImages[3], TileImages[4]};
    if (tiles != cache.tiles)
        for (Chunk& c : cache.chunks) c.ready = false;
    cache.tiles = tiles;
    ++cache.frame, cache.drewOne = false;
    if (!drawPendingStamps()) return giveUp(), false;
    return true;
}

// The pool holds the chunks that can meet the view and its margin, and one more column and
// row of them, so that turning back at a chunk edge finds its chunks still there.
size_t poolLimit(int w, int h) {
    int across = (w + 2 * ChunkMargin - 1) / ChunkPixels + 2, down = (h + 2 * ChunkMargin - 1) / ChunkPixels + 2;
    return size_t((across + 1) * (down + 1));
}

void trimTo(size_t limit) {
    while (cache.chunks.size() > limit) {
        Chunk* c = leastRecent();
        if (!c) return;
        plat::releaseCanvas(c->canvas);
        cache.chunks.erase(cache.chunks.begin() + (c - cache.chunks.data()));
    }
}

}  // namespace

bool drawGroundCached(int cx, int cy, int w, int h) {
    shown.held = false;
    int x1 = std::min((cx + w) / 64 + 2, MapSize - 1), y1 = std::min((cy + h) / 64 + 2, MapSize - 1);
    bool anyCell = x1 >= 0 && y1 >= 0 && cx / 64 - 2 < MapSize && cy / 64 - 2 < MapSize;
    if (cx != CameraX || cy != CameraY || w <= 0 || h <= 0 || !anyCell || !startFrame()) return false;
    Span view = chunksMeeting(cx, cx + w - 1, cy, cy + h - 1);
    Span ahead = chunksMeeting(cx - ChunkMargin, cx + w - 1 + ChunkMargin, cy - ChunkMargin, cy + h - 1 + ChunkMargin);
    size_t limit = poolLimit(w, h);
    markWanted(ahead);
    trimTo(limit);
    // Every chunk in view is made ready before any is shown, so a failure leaves the screen
    // untouched for the tile-by-tile path.
    for (int i = view.i0; i <= view.i1; ++i)
        for (int j = view.j0; j <= view.j1; ++j)
            if (!prepared(i, j, limit)) return giveUp(), false;
    for (int i = view.i0; i <= view.i1; ++i)
        for (int j = view.j0; j <= view.j1; ++j) plat::drawCanvas(find(i, j)->canvas, i * ChunkPixels - 32 - cx, j * ChunkPixels - 32 - cy);
    int i, j;
    if (!cache.drewOne && nextAhead(ahead, view, i, j) && !prepared(i, j, limit)) giveUp();
    // The tile-by-tile path leaves the colour at the grey of the last cell it drew.
    int grey = groundGrey(x1, y1);
    plat::setColor(grey, grey, grey);
    shown = Shown{true, cx, cy, w, h};
    return true;
}

bool groundStamp(GroundPainter paint, uint32_t id, int x0, int y0, int x1, int y1) {
    Span s{chunkOf(x0), chunkOf(x1), chunkOf(y0), chunkOf(y1)};
    if (s.i0 < -1 || s.j0 < -1 || s.i1 > lastChunk || s.j1 > lastChunk || s.i0 > s.i1 || s.j0 > s.j1) return false;
    for (int i = s.i0; i <= s.i1; ++i)
        for (int j = s.j0; j <= s.j1; ++j) stamps.byChunk[chunkKey(i, j)].push_back(Stamp{paint, id});
    stamps.pending.push_back({s, Stamp{paint, id}});
    return true;
}

void groundClearStamps() {
    stamps = Stamps{};
    for (Chunk& c : cache.chunks) c.ready = false;
    shown.held = false;
}

bool groundHoldsStamps(int cx, int cy, int w, int h) {
    return shown.held && shown.cx == cx && shown.cy == cy && shown.w >= w && shown.h >= h;
}

void groundDrawnTileByTile() { shown.held = false; }

int groundReserve(int w, int h, int count) {
    uint64_t epoch = plat::canvasEpoch();
    if (epoch == 0 || w <= 0 || h <= 0) return 0;
    if (epoch != cache.epoch) cache = Cache{}, cache.epoch = epoch;
    // As many as the chunks a first view can meet and the one it prepares ahead; the pool's
    // others are made one a frame as the player walks, and one who stays put never needs them.
    size_t first = size_t((w + ChunkPixels - 1) / ChunkPixels + 1) * size_t((h + ChunkPixels - 1) / ChunkPixels + 1) + 1;
    int made = 0;
    for (; !cache.off && made < count && cache.chunks.size() < std::min(first, poolLimit(w, h)); ++made) {
        plat::Canvas* canvas = plat::createCanvas(ChunkPixels, ChunkPixels);
        if (!canvas) break;  // the first frame of play tries again, and says so if it must
        cache.chunks.push_back(Chunk{canvas, spareChunk, spareChunk});
        // Its first copy to the screen, one pixel of it in the corner, sets up the copy; the
        // next loading screen, or the first frame of play, clears the screen before it shows.
        plat::drawCanvas(canvas, 1 - ChunkPixels, 1 - ChunkPixels);
    }
    return made;
}
