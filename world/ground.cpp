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
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "state/state.h"
#include "world.h"

namespace {

constexpr int sourceSide = ChunkCells + 1;  // the square of the cells whose calls reach into a chunk
constexpr int lastChunk = (MapSize - 1) / ChunkCells;
// What a canvas of the pool holds.
enum class Picture : uint8_t {
    Spare,  // made ahead: no chunk has it yet, and `i`, `j` and `cells` mean nothing
    Stale,  // chunk (i, j), whose picture is still to be drawn, or drawn again
    Ready,  // chunk (i, j), drawn from `cells`
};

struct Chunk {
    plat::Canvas* canvas = nullptr;
    int i = 0, j = 0;
    Picture picture = Picture::Spare;
    uint32_t used = 0;  // the frame that last wanted it
    uint8_t cells[sourceSide * sourceSide] = {};
    bool isChunk(int ci, int cj) const { return picture != Picture::Spare && i == ci && j == cj; }
};

struct Cache {
    bool off = false;  // a canvas failed: tile by tile until the canvases are released
    std::array<const plat::Image*, 5> tiles{};
    std::vector<Chunk> chunks;
    uint32_t frame = 0;
    bool paintedThisFrame = false;  // a chunk was drawn into during this frame: enough for one
    size_t paintLimit = 0;          // the most chunks in view a frame draws; 0: all it needs
} cache;

// Chunks i0..i1 by j0..j1; empty when i0 > i1 or j0 > j1.
struct Span {
    int i0, i1, j0, j1;
    bool holds(int i, int j) const { return i >= i0 && i <= i1 && j >= j0 && j <= j1; }
};

int floorDiv(int a, int b) { return a / b - (a % b < 0); }

// The chunk holding world pixel p, on either axis.
int chunkOf(int p) { return floorDiv(p + 32, ChunkPixels); }

// Outlives the canvases: a stamp belongs to the world, not to the chunks drawn so far.
struct Stamps {
    std::vector<GroundSprite> sprites;  // in the order filed
    std::unordered_map<uint32_t, std::vector<uint32_t>> byChunk;  // indices into `sprites`
    std::vector<std::pair<Span, uint32_t>> pending;  // filed since the chunks made were last drawn into
} stamps;

uint32_t chunkKey(int i, int j) { return uint32_t(i + 1) << 16 | uint32_t(j + 1); }

// The latest ground TMap::draw showed: from the chunks (and so with every stamp filed before
// it) for camera (cx, cy) and w x h pixels, or tile by tile.
struct LatestGround {
    bool fromChunks = false;
    int cx = 0, cy = 0, w = 0, h = 0;
} latest;

// The chunks that meet the world pixels x0..x1 by y0..y1 and hold anything.
Span chunksMeeting(int x0, int x1, int y0, int y1) {
    auto first = [](int p) { return std::max(-1, chunkOf(p)); };
    auto last = [](int p) { return std::min(lastChunk, chunkOf(p)); };
    return Span{first(x0), last(x1), first(y0), last(y1)};
}

// The sprite as drawn with the world pixel (ox, oy) at the corner of the target, then the
// state the ground is drawn in again: blend mode 3, alpha 1, scale 1 and rotation 0. The
// colour stays the sprite's; the tiles set their own.
void drawSprite(const GroundSprite& s, int ox, int oy) {
    plat::setBlend(s.blend);
    plat::setColor(s.r, s.g, s.b);
    plat::setAlpha(s.alpha);
    plat::setScale(s.scale, s.scale);
    plat::setRotation(s.rotation);
    plat::drawImage(s.image, s.x - double(ox), s.y - double(oy));
    plat::setBlend(plat::BlendAlpha);
    plat::setAlpha(1);
    plat::setScale(1, 1);
    plat::setRotation(0);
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

// Whether the chunk's canvas shows its cells as the grid holds them now.
bool showsTheGridNow(const Chunk& c) {
    uint8_t now[sourceSide * sourceSide];
    readCells(c.i, c.j, now);
    return c.picture == Picture::Ready && std::memcmp(now, c.cells, sizeof now) == 0;
}

Chunk* find(int i, int j) {
    for (Chunk& c : cache.chunks)
        if (c.isChunk(i, j)) return &c;
    return nullptr;
}

// Every chunk drawn so far is to be drawn again before it shows.
void markAllStale() {
    for (Chunk& c : cache.chunks)
        if (c.picture == Picture::Ready) c.picture = Picture::Stale;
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
    auto spare = std::find_if(cache.chunks.begin(), cache.chunks.end(), [](const Chunk& k) { return k.picture == Picture::Spare; });
    Chunk* c = spare != cache.chunks.end() ? &*spare : nullptr;
    if (!c && (cache.chunks.size() < limit || !(c = leastRecent()))) {
        plat::Canvas* canvas = plat::createCanvas(ChunkPixels, ChunkPixels);
        if (!canvas) return nullptr;
        cache.chunks.push_back(Chunk{canvas});
        c = &cache.chunks.back();
    }
    c->i = i, c->j = j, c->picture = Picture::Stale, c->used = cache.frame;
    return c;
}

// Draws the chunk's picture into its canvas, starting from black like the cleared screen.
bool paint(Chunk& c) {
    if (!plat::drawInto(c.canvas)) return false;
    cache.paintedThisFrame = true;
    plat::clear();
    int x0 = c.i * ChunkCells, y0 = c.j * ChunkCells;
    int ox = cellCorner(x0), oy = cellCorner(y0);
    for (int x = std::max(x0, 0); x <= std::min(x0 + ChunkCells, MapSize - 1); ++x)
        for (int y = std::max(y0, 0); y <= std::min(y0 + ChunkCells, MapSize - 1); ++y)
            if (reaches(x - x0, y - y0)) drawGroundCell(x, y, ox, oy);
    auto filed = stamps.byChunk.find(chunkKey(c.i, c.j));
    if (filed != stamps.byChunk.end())
        for (uint32_t n : filed->second) drawSprite(stamps.sprites[n], ox, oy);
    readCells(c.i, c.j, c.cells);
    c.picture = Picture::Ready;
    return plat::drawInto(nullptr);
}

// Chunk (i, j), drawn now if it must be, ready to show; null when a canvas failed.
Chunk* readyToShow(int i, int j, size_t limit) {
    Chunk* c = find(i, j);
    if (c && showsTheGridNow(*c)) return c;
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
            if (d < best && !(c && c->picture == Picture::Ready)) best = d, bi = i, bj = j;
        }
    return best != INT_MAX;
}

void markWanted(const Span& s) {
    for (Chunk& c : cache.chunks)
        if (c.picture != Picture::Spare && s.holds(c.i, c.j)) c.used = cache.frame;
}

// Draws the stamps filed since the last frame into the chunks made before them (a chunk made
// after a stamp drew it with its tiles); each chunk is drawn into once for all of them.
bool drawPendingStamps() {
    for (Chunk& c : cache.chunks) {
        bool into = false;
        for (const auto& [span, n] : stamps.pending) {
            if (c.picture != Picture::Ready || !span.holds(c.i, c.j)) continue;
            if (!into && !(into = plat::drawInto(c.canvas))) return false;
            drawSprite(stamps.sprites[n], c.i * ChunkPixels - 32, c.j * ChunkPixels - 32);
        }
        if (into && !plat::drawInto(nullptr)) return false;
    }
    stamps.pending.clear();
    return true;
}

// Forgets the pictures drawn with other tile images than the loaded ones.
void noteTiles() {
    std::array<const plat::Image*, 5> tiles{TileImages[0], TileImages[1], TileImages[2], TileImages[3], TileImages[4]};
    if (tiles != cache.tiles) markAllStale();
    cache.tiles = tiles;
}

// Starts the frame: forgets pictures drawn with other tile images, and brings the chunks'
// stamps up to date. False when the cache is off.
bool startFrame() {
    // Without canvases, or with the cache off, no chunk waits for the stamps filed: chunks
    // drawn later draw every stamp filed under them.
    if (!plat::canvasesOffered() || cache.off) {
        if (!stamps.pending.empty()) markAllStale();
        stamps.pending.clear();
        return false;
    }
    noteTiles();
    ++cache.frame;
    cache.paintedThisFrame = false;
    if (drawPendingStamps()) return true;
    giveUp();
    return false;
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

// Whether more chunks in view want drawing than a frame may draw. Then that many of them are
// drawn, nearest the middle first, and the frame shows the tiles: the first frame of play
// costs a few frames of tiles instead of one long frame.
bool tooManyToDraw(const Span& view, size_t limit) {
    if (cache.paintLimit == 0) return false;
    std::vector<std::pair<int, std::pair<int, int>>> wanting;  // distance from the middle, chunk
    for (int i = view.i0; i <= view.i1; ++i)
        for (int j = view.j0; j <= view.j1; ++j) {
            const Chunk* c = find(i, j);
            int d = std::abs(2 * i - view.i0 - view.i1) + std::abs(2 * j - view.j0 - view.j1);
            if (!(c && showsTheGridNow(*c))) wanting.push_back({d, {i, j}});
        }
    if (wanting.size() <= cache.paintLimit) return false;
    std::stable_sort(wanting.begin(), wanting.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t n = 0; n < cache.paintLimit; ++n)
        if (!readyToShow(wanting[n].second.first, wanting[n].second.second, limit)) {
            giveUp();
            break;
        }
    return true;
}

// Draws TMap::draw's picture from the chunks and returns true; false, having drawn nothing,
// when they cannot show it.
bool drawGroundCached(int cx, int cy, int w, int h) {
    CellRange cells = cellsInView(cx, cy, w, h);
    if (cx != CameraX || cy != CameraY || w <= 0 || h <= 0 || cells.empty() || !startFrame()) return false;
    Span view = chunksMeeting(cx, cx + w - 1, cy, cy + h - 1);
    Span ahead = chunksMeeting(cx - ChunkMargin, cx + w - 1 + ChunkMargin, cy - ChunkMargin, cy + h - 1 + ChunkMargin);
    size_t limit = poolLimit(w, h);
    markWanted(ahead);
    trimTo(limit);
    if (tooManyToDraw(view, limit)) return false;
    // Every chunk in view is made ready before any is shown, so a failure leaves the screen
    // untouched for the tile-by-tile path.
    for (int i = view.i0; i <= view.i1; ++i)
        for (int j = view.j0; j <= view.j1; ++j)
            if (!readyToShow(i, j, limit)) {
                giveUp();
                return false;
            }
    for (int i = view.i0; i <= view.i1; ++i)
        for (int j = view.j0; j <= view.j1; ++j) plat::drawCanvas(find(i, j)->canvas, i * ChunkPixels - 32 - cx, j * ChunkPixels - 32 - cy);
    int i, j;
    if (!cache.paintedThisFrame && nextAhead(ahead, view, i, j) && !readyToShow(i, j, limit)) giveUp();
    // The tile-by-tile path leaves the colour at the grey of the last cell it drew.
    int grey = groundGrey(cells.x1, cells.y1);
    plat::setColor(grey, grey, grey);
    latest = LatestGround{true, cx, cy, w, h};
    return true;
}

}  // namespace

// From the chunks where they can show it, else tile by tile: the same picture.
int TMap::draw(int cx, int cy, int w, int h) {
    latest.fromChunks = false;
    if (!drawGroundCached(cx, cy, w, h)) drawGroundTiles(cx, cy, w, h);
    return 0;
}

double spriteReach(const GroundSprite& s) {
    return s.image ? 0.5 * std::fabs(s.scale) * std::hypot(s.image->w, s.image->h) : 0;
}

bool groundStamp(const GroundSprite& sprite) {
    // A pixel more than the reach, for the rounding of the drawn corners.
    constexpr double far = 1 << 24;  // well beyond the island, and no overflow below
    double r = std::ceil(spriteReach(sprite)) + 1;
    if (!sprite.image || !(std::fabs(sprite.x) <= far && std::fabs(sprite.y) <= far && r <= far)) return false;
    int x = int(std::floor(sprite.x)), y = int(std::floor(sprite.y));
    Span s{chunkOf(x - int(r)), chunkOf(x + int(r)), chunkOf(y - int(r)), chunkOf(y + int(r))};
    if (s.i0 < -1 || s.j0 < -1 || s.i1 > lastChunk || s.j1 > lastChunk) return false;
    auto n = uint32_t(stamps.sprites.size());
    stamps.sprites.push_back(sprite);
    for (int i = s.i0; i <= s.i1; ++i)
        for (int j = s.j0; j <= s.j1; ++j) stamps.byChunk[chunkKey(i, j)].push_back(n);
    stamps.pending.push_back({s, n});
    return true;
}

void groundClearStamps() {
    stamps = Stamps{};
    markAllStale();
    latest.fromChunks = false;
}

bool groundHoldsStamps(int cx, int cy, int w, int h) {
    return latest.fromChunks && latest.cx == cx && latest.cy == cy && latest.w >= w && latest.h >= h;
}

int groundReserve(int w, int h, int count) {
    if (!plat::canvasesOffered() || w <= 0 || h <= 0) return 0;
    // As many as the chunks a first view can meet and the one it prepares ahead; the pool's
    // others are made one a frame as the player walks, and one who stays put never needs them.
    size_t first = size_t((w + ChunkPixels - 1) / ChunkPixels + 1) * size_t((h + ChunkPixels - 1) / ChunkPixels + 1) + 1;
    int made = 0;
    for (; !cache.off && made < count && cache.chunks.size() < std::min(first, poolLimit(w, h)); ++made) {
        plat::Canvas* canvas = plat::createCanvas(ChunkPixels, ChunkPixels);
        if (!canvas) break;  // the first frame of play tries again, and says so if it must
        cache.chunks.push_back(Chunk{canvas});
    }
    return made;
}

bool groundPaintAhead(int cx, int cy, int w, int h) {
    if (!plat::canvasesOffered() || cache.off || w <= 0 || h <= 0 || cellsInView(cx, cy, w, h).empty()) return false;
    noteTiles();
    Span view = chunksMeeting(cx, cx + w - 1, cy, cy + h - 1);
    Span ahead = chunksMeeting(cx - ChunkMargin, cx + w - 1 + ChunkMargin, cy - ChunkMargin, cy + h - 1 + ChunkMargin);
    auto next = [&](int& i, int& j) { return nextAhead(view, view, i, j) || nextAhead(ahead, view, i, j); };
    int i, j;
    if (!next(i, j)) return false;
    if (!readyToShow(i, j, poolLimit(w, h))) {
        giveUp();
        return false;
    }
    return next(i, j);
}

void groundRelease() {
    dropAll();
    cache = Cache{};
    stamps.pending.clear();
    latest.fromChunks = false;
}

void groundPaintLimit(int chunksPerFrame) { cache.paintLimit = size_t(std::max(chunksPerFrame, 0)); }
