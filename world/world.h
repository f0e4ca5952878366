// The island: the 2048 x 2048 cell grid, its generation passes, the export files and
// drawing the visible part of it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/platform.h"

constexpr int MapSize = 2048;
// A cell's side in world pixels. Cell c's tile is centred on pixel c * CellPixels, so it
// starts half a cell before.
constexpr int CellPixels = 64;
constexpr int cellCorner(int c) { return c * CellPixels - CellPixels / 2; }

// One byte per cell, x-major: cell [x, y] lives at x * MapSize + y.
// Bit 0 walk, bits 1-2 kind (bit 2 doubles as the flood fills' mark), bits 3-7 height.
extern uint8_t worldgrid[MapSize * MapSize];

inline uint8_t& cellAt(int x, int y) { return worldgrid[x * MapSize + y]; }

// Keeps the bits first..last of value, counted from the most significant bit (0) to the
// least significant (7), in place; the field is not shifted down.
uint8_t getbits(uint8_t value, int first, int last);

// A cell position in the flood fill's queue.
struct Tpoint {
    int32_t x = 0;
    int32_t y = 0;
};

// The world's own state beside the grid, one record, which resetWorld puts back as a whole so
// that no field can be left out. TMap's members below stand for its fields.
struct MapState {
    int32_t segments = 0, lengthmin = 0, lengthmax = 0, widthmin = 0, widthmax = 0, roomsize = 0, roomchance = 0;
    bool paramsFixed = false;
    std::string lastError;
    bool operator==(const MapState&) const = default;
};
extern MapState mapState;
// The grid cleared and the world's state back to its start, for tests that make a world twice.
void resetWorld();

// The world's operations; never instantiated.
struct TMap {
    static constexpr int CDungeon = 0;  // the one map kind
    static constexpr int CMapWand = 0;  // wall while carving
    static constexpr int CMapWeg = 1;   // way while carving

    // The seven lines of map.txt, read by Loadtype.
    static inline int32_t &segments = mapState.segments, &lengthmin = mapState.lengthmin, &lengthmax = mapState.lengthmax,
                          &widthmin = mapState.widthmin, &widthmax = mapState.widthmax, &roomsize = mapState.roomsize,
                          &roomchance = mapState.roomchance;
    // Set when the seven values were given from elsewhere (a replay): Loadtype keeps them.
    static inline bool& paramsFixed = mapState.paramsFixed;

    // Set when Loadtype or Savemap fails, naming the file; empty otherwise.
    static inline std::string& lastError = mapState.lastError;

    static int Create(int kind);  // clear, read map.txt, carve; -1 when map.txt cannot be read
    // Carves on map.txt's segments until they are done or StopGeneration is set.
    static int Createdungeon();
    // One walk of the carve from (cx, cy) to (tx, ty) with the current parameters, painted
    // onto the grid as Createdungeon paints each of its segments; lets tests watch a walk.
    static int carvewalk(int cx, int cy, int tx, int ty);
    static int dekoratemap(int r);
    static int bereichmap(int unused);
    static int smoothmap(int r, int passes);
    static int checkmap();
    static int Checkpoint(int x, int y, int walk);
    static int fillwatermap();
    // 0 outside the grid, 1 walkable, -1 blocked.
    static int getpos(int x, int y) {
        if (unsigned(x) >= unsigned(MapSize) || unsigned(y) >= unsigned(MapSize)) return 0;
        return (worldgrid[x * MapSize + y] & 1) ? 1 : -1;
    }
    // Writes one field of every cell; -1 (and lastError) when the file cannot be written.
    static int Savemap(const std::string& file, int first, int last);
    static int Loadtype(int kind);  // -1 (and lastError) when map.txt cannot be read
    static int draw(int cx, int cy, int w, int h);
};

// --- the generation, shared by the game's loading and the map tool (generate.cpp) ----------
// Set by another thread to end a generation that runs on a thread of its own soon: the carve
// stops carving, and whoever runs the passes stops running them. Whoever sets it clears it.
extern std::atomic<bool> StopGeneration;
// The segments the carve under way has walked, updated every few thousand, for a progress
// report from another thread; 0 at the start of every carve.
extern std::atomic<int64_t> CarvedSegments;
// A carve worth a word before it starts takes about a minute per this many segments
// (measured: 2^31 segments took 75 minutes).
constexpr int32_t SegmentsPerMinute = 30000000;
// "asks for N path segments; carving them takes about M minutes" for a carve of a minute or
// more, to follow the name of what asks; empty for a shorter one.
std::string longCarveNote(int32_t segments);
// One pass of the island's generation: its name in the map tool's report, its caption on the
// game's loading screen, and the pass itself (non-zero, with TMap::lastError, when it fails).
struct GenerationPass {
    const char* name;
    const char* caption;
    int (*run)();
};
extern const std::array<GenerationPass, 6> GenerationPasses;  // in the order they must run

// One export file: the bits first..last of every cell (TMap::Savemap).
struct ExportFile {
    const char* file;
    int first, last;
};
extern const std::array<ExportFile, 4> ExportFiles;

// The fewest walkable cells an island may have: placing 3001 enemies and 5001 items by
// random draws over the whole grid must end quickly, and crowding them onto a handful of
// cells makes no game.
constexpr long smallestIsland = 8192;
// The walkable cells the placements can draw: x and y in 1..2047.
long landCells();
// Which 8 x 8 blocks of the grid hold a walkable cell: one bit a block, 8 KiB, so a random
// draw over the whole grid is turned down in the first-level cache when it lands at sea
// instead of waiting for the 4 MiB grid. Made from the grid as it is; the grid must not change
// while it is used.
struct LandBlocks {
    static constexpr int shift = 3, side = MapSize >> shift;
    std::array<uint64_t, side * side / 64> bits{};
    bool anyLand(int x, int y) const {
        unsigned b = unsigned(x >> shift) * side + unsigned(y >> shift);
        return (bits[b >> 6] >> (b & 63)) & 1;
    }
};
LandBlocks landBlocks();
// Empty when an island of `cells` land cells is large enough; else what is wrong and how
// map.txt (in the current folder) gives more land.
std::string islandTooSmall(long cells);

// Draws one cell's tile and its two softening copies; never instantiated.
struct TTiles {
    static int draw(int x, int y, int kind, int height, int p);
};

// --- the ground: tiles (render.cpp) and the chunk cache (ground.cpp) --------------------------
// The cells whose tiles reach a w x h view with the world pixel (cx, cy) at its corner, within
// the grid: x0..x1 by y0..y1, empty when x0 > x1 or y0 > y1. Both ways of drawing the ground
// draw exactly these.
struct CellRange {
    int x0, x1, y0, y1;
    bool empty() const { return x0 > x1 || y0 > y1; }
};
CellRange cellsInView(int cx, int cy, int w, int h);
// TMap::draw's picture drawn tile by tile, each visible cell by TTiles::draw.
void drawGroundTiles(int cx, int cy, int w, int h);
// Cell (x, y), inside the grid, drawn with TTiles's calls, the world pixel (ox, oy) at the
// top-left corner of what is drawn into (render.cpp); and the grey its tile is tinted with.
void drawGroundCell(int x, int y, int ox, int oy);
int groundGrey(int x, int y);

// The ground cache (ground.cpp): chunks of ChunkCells x ChunkCells cells drawn into canvases
// of the backend and copied to the screen whole. A chunk's canvas has the world pixel
// (ChunkPixels * i - 32, ChunkPixels * j - 32) at its corner, chunk (0, 0) holding cell (0, 0).
constexpr int ChunkCells = 8;
constexpr int ChunkPixels = CellPixels * ChunkCells;
// Chunks are prepared this far ahead of the screen, one a frame, before they are seen.
constexpr int ChunkMargin = 128;
// TMap::draw (ground.cpp) shows the ground from the chunks where it can, and tile by tile
// where it cannot: no canvases, a canvas that failed (reported once), no cell in view, or a
// camera other than CameraX, CameraY (TTiles places tiles by those).
// A picture that lies on the ground for good once made (a blood decal): an image centred on
// the world pixel (x, y), turned clockwise by `rotation` degrees and scaled by `scale` about
// its centre, drawn in its colour, alpha and blend mode.
struct GroundSprite {
    const plat::Image* image = nullptr;
    double x = 0, y = 0;
    double rotation = 0, scale = 1;
    int r = 255, g = 255, b = 255;
    double alpha = 1;
    int blend = plat::BlendAlpha;
};
// How far from (x, y) the sprite's pixels reach, at any rotation.
double spriteReach(const GroundSprite& s);
// Files a sprite with the ground (a stamp): every chunk under it shows it from the next frame
// on, drawn after the chunk's tiles in the order filed. Sprites add onto the ground, so a
// chunk holds them as the screen would. False, filing nothing, when it has no image or
// reaches where no chunk is (beyond the cells' tiles); its maker must then go on drawing it.
bool groundStamp(const GroundSprite& s);
// Forgets every stamp; the chunks are drawn again without them.
void groundClearStamps();
// True when the latest TMap::draw showed the chunks for camera (cx, cy) and at least w x h
// pixels: that ground holds every stamp filed before it.
bool groundHoldsStamps(int cx, int cy, int w, int h);
// Makes up to `count` more of the canvases the chunks of a first w x h view need, so that the
// first frame of play does not: for the loading screens, whose frames wait for their time
// anyway. Returns the number made; a canvas that cannot be made is left for the first frame
// to find out again.
int groundReserve(int w, int h, int count);
// Draws one more chunk that the first frame of a w x h view with the camera at (cx, cy) will
// show, or prepare ahead of it, into its canvas, nearest the middle first; nothing on the
// screen. For the loading screens, whose frames wait for their time anyway, once the grid is
// final. Returns whether chunks of that view remain to be drawn; false where canvases are
// not offered (nothing to draw) or one failed (reported; the frames draw tile by tile).
bool groundPaintAhead(int cx, int cy, int w, int h);
// The most chunks in view one frame draws: while more want drawing (the first frame of play),
// frames show the tiles and draw that many, nearest the middle first. 0, as after
// groundRelease, draws all a frame needs.
void groundPaintLimit(int chunksPerFrame);
// Releases every canvas of the chunks, for the graphics that made them to close; the stamps
// stay, for the chunks made later.
void groundRelease();
