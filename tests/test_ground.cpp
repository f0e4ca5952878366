// The ground cache: which chunks it prepares, shows, keeps and forgets, on the recording
// backend with canvases switched on; and on the SDL backend, that the picture it shows is the
// picture drawn tile by tile.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "tests/sdl_renderers.h"
#include "app/app.h"
#include "platform/recorder.h"
#include "platform/replay.h"
#include "platform/sdl/sdl_state.h"
#include "world/world.h"

namespace {

using plat::Call;

constexpr int W = 1024, H = 768;

// Every cell differs from its neighbours, so a misplaced or missing call shows.
uint8_t patternCell(int x, int y) { return uint8_t((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 11); }

void paintGrid() {
    for (int x = 0; x < MapSize; ++x)
        for (int y = 0; y < MapSize; ++y) cellAt(x, y) = patternCell(x, y);
}

// The world pixel at the top-left corner of chunk i's canvas, on either axis.
int chunkCorner(int i) { return i * ChunkPixels - 32; }

// Views that meet the cache's edges: the origin, cell boundaries, negative offsets (column and
// row -1 hold the copies of 0; further out, chunk -1), the grid's far edge, a chunk edge
// half-way across the screen, and odd offsets anywhere.
struct View {
    const char* name;
    int cx, cy;
};
const View views[] = {
    {"origin", 0, 0},
    {"cell boundaries", 64 * 40 - 32, 64 * 30 - 32},
    {"negative offsets", -100, -300},
    {"negative, chunk -1 in view", -600, -700},
    {"the grid's far edge", 2047 * 64 - 500, 2047 * 64 - 300},
    {"a chunk edge half-way across", chunkCorner(7) - W / 2, chunkCorner(9) - H / 2},
    {"odd offsets", 12345, 6789},
};

struct Ground : ::testing::Test {
    plat::Recorder rec;

    void SetUp() override {
        plat::use(&rec);
        rec.canvases = true;
        const char* files[] = {"erde.png", "wasser.png", "gras.png", "sand.png", "baum.png", "blatt.png"};
        for (int k = 0; k < 6; ++k) TileImages[size_t(k)] = rec.loadImage(files[k]);
        paintGrid();
    }
    void TearDown() override {
        groundRelease();
        std::memset(worldgrid, 0, sizeof worldgrid);
        TileImages.fill(nullptr);
        CameraX = CameraY = 0;
    }

    // One frame of the ground with the camera at (cx, cy); the log holds its calls alone.
    void frame(int cx, int cy) {
        CameraX = cx, CameraY = cy;
        rec.clearLog();
        TMap::draw(cx, cy, W, H);
    }
    std::vector<int> painted() const {
        std::vector<int> out;
        for (const Call& c : rec.calls(Call::DrawInto))
            if (c.a != 0) out.push_back(int(c.a));
        return out;
    }
    // The chunk each canvas shown this frame holds, found from where it was drawn.
    std::map<int, std::pair<int, int>> shown() const {
        std::map<int, std::pair<int, int>> out;
        for (const Call& c : rec.calls(Call::CanvasDraw))
            out[int(c.c)] = {(int(c.a) + CameraX + 32) / ChunkPixels, (int(c.b) + CameraY + 32) / ChunkPixels};
        return out;
    }
    std::set<std::pair<int, int>> paintedChunks() const {
        std::set<std::pair<int, int>> out;
        auto where = shown();
        for (int n : painted()) out.insert(where.at(n));
        return out;
    }
    // The calls that reached the screen: none drawn into a canvas, no canvas bookkeeping.
    std::vector<Call> screenCalls() const {
        std::vector<Call> out;
        int target = 0;
        for (const Call& c : rec.log) {
            if (c.op == Call::DrawInto) target = int(c.a);
            bool canvasOp = c.op == Call::CanvasNew || c.op == Call::DrawInto || c.op == Call::CanvasFree;
            if (target == 0 && !canvasOp) out.push_back(c);
        }
        return out;
    }
    // Frames with the camera moving by (dx, dy) each; after the first, a frame draws into one
    // canvas at most and shows no chunk drawn in the same frame. Returns the canvases made.
    int walk(int& cx, int& cy, int dx, int dy, int frames) {
        int made = 0;
        for (int f = 0; f < frames; ++f) {
            cx += dx, cy += dy;
            frame(cx, cy);
            std::vector<int> now = painted();
            EXPECT_LE(now.size(), 1u) << "at " << cx << ", " << cy;
            for (auto& [n, ij] : shown())
                EXPECT_EQ(std::count(now.begin(), now.end(), n), 0) << "chunk " << ij.first << ", " << ij.second << " was drawn as it came into view";
            made += int(rec.calls(Call::CanvasNew).size());
            EXPECT_LE(rec.liveCanvases(), 20);  // 20 MiB: 512 x 512 pixels of 4 bytes each
            if (testing::Test::HasFailure()) break;
        }
        return made;
    }
    // The same frame drawn tile by tile, on a recorder without canvases.
    std::vector<Call> tileByTile(int cx, int cy) {
        plat::Recorder plain;
        plat::use(&plain);
        CameraX = cx, CameraY = cy;
        TMap::draw(cx, cy, W, H);
        plat::use(&rec);
        return plain.log;
    }
};

bool sameCalls(const std::vector<Call>& a, const std::vector<Call>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Call& x, const Call& y) {
        return x.op == y.op && x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.text == y.text;
    });
}

TEST_F(Ground, ChunksCoverTheGroundOnScreenOnceAndOnlyWhatMeetsIt) {
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        frame(v.cx, v.cy);
        std::vector<Call> draws = rec.calls(Call::CanvasDraw);
        ASSERT_FALSE(draws.empty());
        for (const Call& d : draws) {
            EXPECT_LT(d.a, W);
            EXPECT_LT(d.b, H);
            EXPECT_GT(d.a + ChunkPixels, 0);
            EXPECT_GT(d.b + ChunkPixels, 0);
        }
        // Every screen pixel showing cells -1 .. 2047 lies in exactly one canvas.
        for (int sx = 0; sx < W; sx += 7)
            for (int sy = 0; sy < H; sy += 7) {
                int wx = sx + v.cx, wy = sy + v.cy;
                if (wx < -96 || wy < -96 || wx > 2047 * 64 + 31 || wy > 2047 * 64 + 31) continue;
                int covering = 0;
                for (const Call& d : draws)
                    covering += sx >= d.a && sx < d.a + ChunkPixels && sy >= d.b && sy < d.b + ChunkPixels;
                ASSERT_EQ(covering, 1) << "screen " << sx << ", " << sy;
            }
    }
}

// Cells 8i .. 8i + 8 by 8j .. 8j + 8 but the last, as the tile-by-tile path draws them with
// the camera on the chunk's corner: its own cells and the column and row whose copies reach
// into it.
TEST_F(Ground, AChunkIsDrawnWithTheTileCallsOfItsCellsAndTheirRightAndLowerNeighbours) {
    struct Case {
        int i, j;
    } cases[] = {{5, 7}, {0, 0}, {-1, 3}, {255, 255}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.i) + ", " + std::to_string(k.j));
        int ox = chunkCorner(k.i), oy = chunkCorner(k.j);
        frame(ox, oy);  // the chunk at the screen's corner
        int number = 0;
        for (auto& [n, ij] : shown())
            if (ij == std::make_pair(k.i, k.j)) number = n;
        ASSERT_NE(number, 0);
        std::vector<Call> into;
        bool inside = false;
        for (const Call& c : rec.log) {
            if (c.op == Call::DrawInto) inside = int(c.a) == number;
            else if (inside) into.push_back(c);
        }
        ASSERT_FALSE(into.empty());
        EXPECT_EQ(into[0].op, Call::Clear);
        into.erase(into.begin());
        // Each cell of the tile path makes nine calls, its whole tile at (64 x - ox, 64 y - oy).
        std::vector<Call> tiles = tileByTile(ox, oy), want;
        for (size_t at = 0; at + 8 < tiles.size(); at += 9) {
            const Call& whole = tiles[at + 1];
            bool column = whole.a >= 32 && whole.a <= 32 + ChunkPixels, row = whole.b >= 32 && whole.b <= 32 + ChunkPixels;
            bool corner = whole.a == 32 + ChunkPixels && whole.b == 32 + ChunkPixels;
            if (column && row && !corner)
                want.insert(want.end(), tiles.begin() + long(at), tiles.begin() + long(at + 9));
        }
        EXPECT_TRUE(sameCalls(into, want)) << into.size() << " calls, want " << want.size();
    }
}

// Faster than the player ever walks (4.3 pixels a frame at most, walking and strafing).
TEST_F(Ground, WalkingFindsEveryChunkPreparedBeforeItIsSeenOneAFrame) {
    struct Leg {
        int dx, dy, frames;
    } legs[] = {{5, 0, 400}, {4, 4, 300}, {0, 5, 200}, {-4, 4, 300}, {-5, 0, 500}, {-4, -4, 200}, {0, -5, 400}, {4, -4, 300}};
    int cx = 900 * 64, cy = 900 * 64, made = 0;
    frame(cx, cy);
    made += int(rec.calls(Call::CanvasNew).size());
    for (const Leg& leg : legs) made += walk(cx, cy, leg.dx, leg.dy, leg.frames);
    EXPECT_LE(made, 20);  // the walk crossed far more chunks than that
}

TEST_F(Ground, TurningBackFindsTheChunksItLeftLastStillThere) {
    int cx = chunkCorner(100), cy = chunkCorner(100);
    frame(cx, cy);
    for (int f = 0; f < 1000; ++f) frame(cx += 4, cy);  // eight chunk columns to the right
    size_t again = 0;
    for (int f = 0; f < 225; ++f) {  // back across the two columns left last
        frame(cx -= 4, cy);
        again += painted().size();
    }
    EXPECT_EQ(again, 0u);
}

TEST_F(Ground, ChangedCellsHaveTheirChunksDrawnAgain) {
    using Chunks = std::set<std::pair<int, int>>;
    struct Case {
        const char* name;
        int x, y;
        Chunks redrawn;
    } cases[] = {
        {"inside a chunk", 8 * 4 + 3, 8 * 3 + 5, {{4, 3}}},
        {"first column of the next chunk: its copy reaches left", 8 * 4, 8 * 3 + 5, {{3, 3}, {4, 3}}},
        {"first row of the chunk below: its copy reaches up", 8 * 3 + 2, 8 * 4, {{3, 3}, {3, 4}}},
        {"a chunk's corner cell: copies reach left and up, not up-left", 8 * 4, 8 * 4, {{4, 3}, {3, 4}, {4, 4}}},
    };
    int cx = chunkCorner(3) + 100, cy = chunkCorner(3) + 100;  // chunks 3..5 by 3..4 in view
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int f = 0; f < 30; ++f) frame(cx, cy);  // everything in view and ahead ready
        ASSERT_TRUE(painted().empty());
        cellAt(c.x, c.y) ^= 0x59;  // another kind, height and walkability
        frame(cx, cy);
        EXPECT_EQ(paintedChunks(), c.redrawn);
    }
    // A new world after resetGame: every chunk in view shows the new grid at once.
    std::array<plat::Image*, 6> tiles = TileImages;
    resetGame();
    TileImages = tiles;
    frame(cx, cy);
    EXPECT_EQ(paintedChunks().size(), 6u);
    EXPECT_EQ(shown().size(), 6u);
}

TEST_F(Ground, NewTileImagesHaveEveryChunkDrawnAgain) {
    int cx = 70000, cy = 50000;
    for (int f = 0; f < 30; ++f) frame(cx, cy);
    TileImages[2] = rec.loadImage("gras.png");  // the same file loaded again: another image
    frame(cx, cy);
    EXPECT_EQ(paintedChunks().size(), shown().size());
    for (int f = 0; f < 20; ++f) frame(cx, cy);  // those ahead are drawn again too, one a frame
    walk(cx, cy, 4, 3, 200);
}

// Before the graphics close every canvas is released; the graphics opened again, the chunks
// are made anew, with the decals filed before.
TEST_F(Ground, CanvasesAreReleasedForTheGraphicsToCloseAndMadeAnewAfter) {
    BloodImage = rec.loadImage("blood.png");
    ScreenWidth = W, ScreenHeight = H;
    Tblood d;
    d.X = 30000 + 500, d.Y = 30000 + 400, d.R = 10, d.s = 0.5f;
    BloodDecals.push_back(d);
    frame(30000, 30000);
    Tblood::draw();
    frame(30000, 30000);
    int made = rec.liveCanvases();
    ASSERT_GT(made, 0);
    rec.clearLog();
    groundRelease();
    EXPECT_EQ(rec.liveCanvases(), 0);
    EXPECT_EQ(int(rec.calls(Call::CanvasFree).size()), made);
    frame(30000, 30000);
    EXPECT_EQ(int(rec.calls(Call::CanvasNew).size()), int(shown().size()));
    for (auto& [n, ij] : shown()) EXPECT_GT(n, made);
    auto images = rec.calls(Call::Image);
    EXPECT_EQ(std::count_if(images.begin(), images.end(), [](const Call& c) { return c.text == "blood.png"; }), 1)
        << "the decal filed before, drawn into its new chunk";
    resetActors();
    ScreenWidth = ScreenHeight = 0;
}

TEST_F(Ground, AFailedCanvasWarnsOnceAndTheGroundIsDrawnTileByTile) {
    struct Case {
        const char* name;
        int limit;       // canvases that can exist
        int goodFrames;  // frames shown from chunks before one fails
    } cases[] = {{"among the first frame's chunks", 2, 0}, {"for a chunk ahead", 6, 1}};
    int cx = chunkCorner(3) + 100, cy = chunkCorner(3) + 100;  // six chunks in view
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        groundRelease();  // as between two openings of the graphics: the cache starts anew
        rec.canvasLimit = c.limit;
        testing::internal::CaptureStderr();
        for (int f = 0; f < c.goodFrames; ++f) {
            frame(cx, cy);
            EXPECT_EQ(shown().size(), 6u);
        }
        frame(cx, cy);  // the frame that fails
        std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("canvas"), std::string::npos) << err;
        EXPECT_EQ(rec.liveCanvases(), 0);
        if (c.goodFrames == 0) {
            EXPECT_TRUE(sameCalls(screenCalls(), tileByTile(cx, cy)));  // no chunk reached the screen
        }
        testing::internal::CaptureStderr();
        for (int f = 1; f <= 3; ++f) {
            frame(cx + 3 * f, cy);
            EXPECT_TRUE(sameCalls(rec.log, tileByTile(cx + 3 * f, cy)));
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    }
}

// The whole drawing state after the ground is what the tile-by-tile path leaves: also when
// decals made since the last frame are drawn into the chunks first, in their own colour, blend,
// alpha, rotation and scale. The ground starts from what the main loop hands it: the colour
// the frame before left, the standing blend, alpha and scale, and rotation 0, set just before.
TEST_F(Ground, LeavesTheDrawingStateAsTheTilePathDoes) {
    BloodImage = rec.loadImage("blood.png");
    ScreenWidth = W, ScreenHeight = H;
    struct View {
        int cx, cy;
    } views[] = {{0, 0}, {-600, -700}, {2047 * 64 - 500, 2047 * 64 - 300}, {12345, 6789}};
    auto leftOver = [](plat::Recorder& r) { r.setColor(0, 255, 128), r.setRotation(0); };
    auto state = [](const plat::Recorder& r) {
        return std::vector<double>{double(r.r), double(r.g), double(r.b), r.alpha, double(r.blend), r.rotation, r.scaleX, r.scaleY};
    };
    for (bool pending : {false, true})
        for (const View& v : views) {
            SCOPED_TRACE(std::string(pending ? "decals pending, " : "") + std::to_string(v.cx) + ", " + std::to_string(v.cy));
            resetActors();
            plat::Recorder plain;
            plat::use(&plain);
            leftOver(plain);
            CameraX = v.cx, CameraY = v.cy;
            TMap::draw(v.cx, v.cy, W, H);
            plat::use(&rec);
            frame(v.cx, v.cy);
            if (pending) {
                for (int n = 0; n < 5; ++n) {
                    Tblood d;
                    d.X = std::clamp(v.cx + 400 + 50 * n, 100, 130800), d.Y = std::clamp(v.cy + 300, 40, 130800);
                    d.R = 40 * n, d.s = 0.8f;
                    BloodDecals.push_back(d);
                }
                Tblood::draw();  // filed with the chunks, to be drawn into them next frame
            }
            leftOver(rec);
            frame(v.cx, v.cy);
            ASSERT_FALSE(rec.calls(Call::CanvasDraw).empty());
            auto images = rec.calls(Call::Image);
            if (pending) {
                ASSERT_TRUE(std::any_of(images.begin(), images.end(), [](const Call& c) { return c.text == "blood.png"; }))
                    << "no decal drawn into a chunk";
            }
            EXPECT_EQ(state(rec), state(plain));
        }
    resetActors();
}

TEST_F(Ground, WithoutCanvasesOrForAnotherCameraTheTilesAreDrawnOneByOne) {
    struct Case {
        const char* name;
        bool canvases;
        int cameraShift;
    } cases[] = {{"no canvases", false, 0}, {"a camera other than CameraX, CameraY", true, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.canvases = c.canvases;
        CameraX = 5000 + c.cameraShift, CameraY = 7000;
        rec.clearLog();
        TMap::draw(5000, 7000, W, H);
        std::vector<Call> log = rec.log;
        plat::Recorder plain;
        plat::use(&plain);
        TMap::draw(5000, 7000, W, H);
        plat::use(&rec);
        EXPECT_TRUE(sameCalls(log, plain.log));
    }
    frame(-5000, -5000);  // nothing of the grid in view: nothing drawn at all
    EXPECT_TRUE(rec.log.empty());
}

// --- the picture, on the SDL backend ------------------------------------------------------

// Files the tests write, removed when the test program ends.
struct TempFiles {
    std::vector<std::string> names;
    ~TempFiles() {
        for (const std::string& n : names) std::remove(n.c_str());
    }
} tempFiles;

// Canvases made while loading, two at a time up to the nine chunks a 1024 x 768 view can
// meet and one ahead, none of them shown; the first frame of play, even one meeting nine
// chunks, then makes none, and walking grows the pool as before.
TEST_F(Ground, CanvasesMadeAheadOfPlayServeItsFirstFrame) {
    int made = 0;
    for (int stage = 0; stage < 16; ++stage) {
        int now = groundReserve(W, H, 2);
        EXPECT_EQ(now, std::min(2, 10 - made));
        made += now;
    }
    EXPECT_EQ(rec.liveCanvases(), 10);
    EXPECT_TRUE(rec.calls(Call::CanvasDraw).empty());

    int cx = chunkCorner(3) + 300, cy = chunkCorner(3) + 300;  // chunks 3..5 by 3..5 in view
    frame(cx, cy);
    EXPECT_TRUE(rec.calls(Call::CanvasNew).empty());
    EXPECT_EQ(paintedChunks().size(), 9u);
    EXPECT_EQ(shown().size(), 9u);
    walk(cx, cy, 4, 3, 300);
}

// With a limit of one chunk a frame, a view of nine new chunks shows the tiles, exactly as the
// tile-by-tile path draws them, while its chunks are drawn one a frame; the ninth frame shows
// them all, and walking on finds its chunks prepared ahead as before.
TEST_F(Ground, WithAPaintLimitTheTilesShowUntilTheViewsChunksAreDrawn) {
    for (int stage = 0; stage < 16; ++stage) groundReserve(W, H, 2);
    groundPaintLimit(1);
    int cx = chunkCorner(3) + 300, cy = chunkCorner(3) + 300;  // chunks 3..5 by 3..5 in view
    std::set<int> drawnInto;
    for (int f = 1; f <= 8; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        frame(cx, cy);
        EXPECT_TRUE(rec.calls(Call::CanvasDraw).empty());
        EXPECT_TRUE(sameCalls(screenCalls(), tileByTile(cx, cy)));
        EXPECT_FALSE(groundHoldsStamps(cx, cy, W, H));
        std::vector<int> now = painted();
        ASSERT_EQ(now.size(), 1u);
        EXPECT_TRUE(drawnInto.insert(now[0]).second) << "a chunk drawn twice";
    }
    frame(cx, cy);
    EXPECT_EQ(painted().size(), 1u);
    EXPECT_EQ(shown().size(), 9u);
    EXPECT_TRUE(groundHoldsStamps(cx, cy, W, H));
    EXPECT_TRUE(rec.calls(Call::CanvasNew).empty());
    walk(cx, cy, 4, 3, 300);
}

// Decals go into the chunks under them; the pass leaves out those the chunks on screen hold
// and draws the rest: decals made since the ground was drawn, and decals too large for the
// pass's 64-pixel bound to stand for the pixels they cover.
TEST_F(Ground, DecalsAreDrawnIntoTheChunksUnderThemAndLeftOutOfThePassThatShowsThem) {
    BloodImage = rec.loadImage("blood.png");
    ScreenWidth = W, ScreenHeight = H;
    int cx = chunkCorner(3) + 100, cy = chunkCorner(3) + 100;  // chunks 3..5 by 3..4 in view
    auto decal = [](int x, int y, float s) {
        Tblood d;
        d.X = x, d.Y = y, d.R = 30, d.s = s;
        BloodDecals.push_back(d);
    };
    // The decals drawn this frame, on the screen and into each chunk, as world positions.
    using Drawn = std::map<std::pair<int, int>, std::set<std::pair<int, int>>>;
    auto drawn = [this](int cx, int cy) {
        Drawn out;
        std::pair<int, int> chunk{-9, -9};
        std::map<int, std::pair<int, int>> where = shown();
        for (const Call& c : rec.log) {
            if (c.op == Call::DrawInto) chunk = c.a == 0 ? std::pair{-9, -9} : where.count(int(c.a)) ? where[int(c.a)] : std::pair{-8, -8};  // -8: a chunk not in view
            bool screen = chunk.first == -9;
            int ox = screen ? cx : chunkCorner(chunk.first), oy = screen ? cy : chunkCorner(chunk.second);
            if (c.op == Call::Image && c.text == "blood.png") out[chunk].insert({int(c.a) + ox, int(c.b) + oy});
        }
        return out;
    };
    auto frameAndDecals = [&](int cx, int cy) {
        frame(cx, cy);
        Tblood::draw();
        return drawn(cx, cy);
    };
    for (int f = 0; f < 30; ++f) frameAndDecals(cx, cy);  // everything in view and ahead ready
    std::pair<int, int> corner{chunkCorner(5), chunkCorner(4)}, inside{chunkCorner(4) + 200, chunkCorner(3) + 300};
    decal(corner.first, corner.second, 0.5f);  // on the corner of chunks 4..5 by 3..4
    decal(inside.first, inside.second, 0.9f);  // inside chunk (4, 3)
    const std::pair<int, int> screen{-9, -9};
    EXPECT_EQ(frameAndDecals(cx, cy), (Drawn{{screen, {corner, inside}}})) << "made after the ground: drawn by the pass";
    EXPECT_EQ(frameAndDecals(cx, cy), (Drawn{{{4, 3}, {corner, inside}}, {{5, 3}, {corner}}, {{4, 4}, {corner}}, {{5, 4}, {corner}}}))
        << "then into the chunks made, each drawn into once, and no more by the pass";
    EXPECT_EQ(painted().size(), 4u);
    EXPECT_EQ(frameAndDecals(cx, cy), Drawn{});
    frame(cx, cy + 1);  // a ground for another camera holds no decal for this one
    CameraY = cy;
    rec.clearLog();
    Tblood::draw();
    EXPECT_EQ(drawn(cx, cy), (Drawn{{screen, {corner, inside}}}));

    // Twice the size: a decal reaching 64 pixels or more from its centre could show while the
    // pass leaves it out, so the pass draws it every frame and no chunk holds it.
    resetActors();
    BloodImage->w = BloodImage->h = 128;  // reaches 45 pixels at scale 0.5, 81 at 0.9
    decal(corner.first, corner.second, 0.5f);
    decal(inside.first, inside.second, 0.9f);
    frameAndDecals(cx, cy);
    EXPECT_EQ(frameAndDecals(cx, cy), (Drawn{{{4, 3}, {corner}}, {{5, 3}, {corner}}, {{4, 4}, {corner}}, {{5, 4}, {corner}}, {screen, {inside}}}));
    EXPECT_EQ(frameAndDecals(cx, cy), (Drawn{{screen, {inside}}}));

    // Forgetting the decals draws the chunks again without them.
    resetActors();
    EXPECT_EQ(frameAndDecals(cx, cy), Drawn{});
    EXPECT_EQ(paintedChunks().size(), 6u);
    ScreenWidth = ScreenHeight = 0;
}

// A tile of noise in its own hue; the tree's has soft transparent corners, so the black
// that a chunk starts from must be the black the screen is cleared to.
uint32_t tileTexel(int kind, int x, int y) {
    uint32_t n = (uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(kind) * 83492791u) >> 7;
    uint32_t r = 90 + (n & 63) + 40 * uint32_t(kind == 0 || kind == 3), g = 90 + (n >> 6 & 63) + 50 * uint32_t(kind == 2),
             b = 90 + (n >> 12 & 63) + 60 * uint32_t(kind == 1);
    int dx = 2 * x - 63, dy = 2 * y - 63;
    uint32_t a = kind == 4 ? uint32_t(std::clamp(255 - (dx * dx + dy * dy - 2500) / 10, 0, 255)) : 255;
    return r << 24 | g << 16 | b << 8 | a;
}

// The SDL backend as one that offers no canvases, for the picture drawn tile by tile: every
// call the ground's drawing makes goes on to it; the canvases keep Backend's "none".
struct WithoutCanvases : plat::Backend {
    plat::Backend& inner;
    explicit WithoutCanvases(plat::Backend& b) : inner(b) {}
    bool openGraphics(int w, int h, int d, int r, std::string& e) override { return inner.openGraphics(w, h, d, r, e); }
    void closeGraphics() override { inner.closeGraphics(); }
    void present() override { inner.present(); }
    void clear() override { inner.clear(); }
    void setColor(int r, int g, int b) override { inner.setColor(r, g, b); }
    void setAlpha(double a) override { inner.setAlpha(a); }
    void setBlend(int m) override { inner.setBlend(m); }
    void setRotation(double d) override { inner.setRotation(d); }
    void setScale(double sx, double sy) override { inner.setScale(sx, sy); }
    void drawImage(const plat::Image* i, double x, double y) override { inner.drawImage(i, x, y); }
    void drawRect(double x, double y, double w, double h) override { inner.drawRect(x, y, w, h); }
    void drawLine(double x1, double y1, double x2, double y2) override { inner.drawLine(x1, y1, x2, y2); }
    void drawText(std::string_view s, double x, double y) override { inner.drawText(s, x, y); }
    plat::Image* loadImage(const std::string& f) override { return inner.loadImage(f); }
    plat::Sound* loadSound(const std::string& f) override { return inner.loadSound(f); }
    void playSound(const plat::Sound* s) override { inner.playSound(s); }
    void readDevices(plat::Devices& d) override { inner.readDevices(d); }
    void movePointer(int x, int y) override { inner.movePointer(x, y); }
    void hidePointer() override { inner.hidePointer(); }
    bool quitRequested() override { return inner.quitRequested(); }
    int32_t millis() override { return inner.millis(); }
    void showError(const std::string& t, const std::string& m) override { inner.showError(t, m); }
};

class SdlGround : public testing::TestWithParam<const char*> {
  protected:
    plat::SdlBackend sdl;
    WithoutCanvases tilesOnly{sdl};

    void SetUp() override {
        // Canvases reach the screen by OpenGL's blit where it can; the tests whose name says
        // so take the textured quad that serves everywhere else.
        std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
        if (name.find("TexturedQuad") != std::string::npos) {
            setenv("TERVANA_NO_BLIT", "1", 1);
        } else {
            unsetenv("TERVANA_NO_BLIT");
        }
        std::string error;
        if (!openThrough(sdl, GetParam(), W, H, error)) GTEST_SKIP() << GetParam() << " cannot draw here: " << error;
        plat::use(&sdl);
        ASSERT_TRUE(sdl.canvasesOffered());
        for (int k = 0; k < 6; ++k) {
            std::vector<uint8_t> px;
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                    for (int s = 24; s >= 0; s -= 8) px.push_back(uint8_t(tileTexel(k, x, y) >> s));
            std::string file = testing::TempDir() + "tervana_" + testFileName() + "_tile" + std::to_string(k) + ".png", error;
            tempFiles.names.push_back(file);
            ASSERT_TRUE(plat::savePng(file, 64, 64, px.data(), error)) << error;
            TileImages[size_t(k)] = sdl.loadImage(file);
            ASSERT_NE(TileImages[size_t(k)], nullptr);
        }
        paintGrid();
        // The game's own decal, made by the build: what the player sees added onto the ground.
        BloodImage = sdl.loadImage(std::string(TERVANA_BINARY_DIR) + "/test-assets/blood.png");
        ASSERT_NE(BloodImage, nullptr) << sdl.loadError;
        ScreenWidth = W, ScreenHeight = H;
    }
    void TearDown() override {
        groundRelease();
        forgetRenderer();
        unsetenv("TERVANA_NO_BLIT");
        std::memset(worldgrid, 0, sizeof worldgrid);
        TileImages.fill(nullptr);
        resetActors();
        BloodImage = nullptr;
        CameraX = CameraY = 0;
        ScreenWidth = ScreenHeight = 0;
    }

    // The ground, and the decals' pass over it as the game's frame has it.
    std::vector<uint8_t> shot(bool cached, int cx, int cy) {
        CameraX = cx, CameraY = cy;
        sdl.clear();
        plat::use(cached ? static_cast<plat::Backend*>(&sdl) : &tilesOnly);
        TMap::draw(cx, cy, W, H);
        EXPECT_EQ(groundHoldsStamps(cx, cy, W, H), cached);
        Tblood::draw();
        plat::use(&sdl);
        plat::setColor(255, 255, 255);
        std::vector<uint8_t> px;
        EXPECT_TRUE(sdl.readPixels(px));
        return px;
    }

    // Both ways; no channel of any pixel may differ by more than 1 in 255.
    void expectEveryViewTheSame();
    void expectSamePicture(int cx, int cy) {
        std::vector<uint8_t> tiles = shot(false, cx, cy);
        expectSame(tiles, shot(true, cx, cy), cx, cy);
    }
    void expectSame(const std::vector<uint8_t>& tiles, const std::vector<uint8_t>& cached, int cx, int cy) {
        ASSERT_EQ(tiles.size(), cached.size());
        int worst = 0, bad = 0;
        size_t first = 0;
        for (size_t k = 0; k < tiles.size(); ++k) {
            if (k % 4 == 3) continue;
            int d = std::abs(int(tiles[k]) - int(cached[k]));
            if (d > 1 && bad++ == 0) first = k / 4;
            worst = std::max(worst, d);
        }
        EXPECT_EQ(bad, 0) << "camera " << cx << ", " << cy << ": " << bad << " channels differ, by up to " << worst
                          << "; first at screen " << first % W << ", " << first / W;
    }
};

// The whole window as the player sees it, in the window's own pixels.
std::vector<uint8_t> windowPixels(plat::SdlBackend& sdl, int& w, int& h) {
    std::vector<uint8_t> px;
    SDL_Texture* drawn = SDL_GetRenderTarget(sdl.st->renderer);  // the picture, between frames
    SDL_SetRenderTarget(sdl.st->renderer, nullptr);
    EXPECT_EQ(SDL_GetRendererOutputSize(sdl.st->renderer, &w, &h), 0);
    px.resize(size_t(w) * size_t(h) * 4);
    EXPECT_EQ(SDL_RenderReadPixels(sdl.st->renderer, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4), 0);
    SDL_SetRenderTarget(sdl.st->renderer, drawn);
    return px;
}

// The views both ways: the tiles drawn one by one, and the chunks copied.
void SdlGround::expectEveryViewTheSame() {
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        expectSamePicture(v.cx, v.cy);
    }
}

TEST_P(SdlGround, ChunksShowThePictureOfTheTiles) { expectEveryViewTheSame(); }
TEST_P(SdlGround, ChunksCopiedAsATexturedQuadShowThePictureOfTheTiles) { expectEveryViewTheSame(); }

// Decals lie in the chunks under them, so they must add up there as they do on the screen:
// across chunk edges, half off the screen, in chunk -1 and at the grid's far edge (where they
// reach past the last chunk and the pass draws them itself). The first frame from the chunks
// draws those made since the ground; later frames show them drawn into the chunks.
TEST_P(SdlGround, DecalsInTheChunksShowThePictureOfTheDecalPass) {
    auto scatter = [](int cx, int cy, int shift) {  // about 130 decals over the view and 70 pixels around it
        for (int x = cx - 70 + shift; x < cx + W + 70; x += 97)
            for (int y = cy - 70 + shift; y < cy + H + 70; y += 89) {
                Tblood d;
                d.X = x, d.Y = y, d.R = ((x * 7 + y * 13) % 360 + 360) % 360 + 1, d.s = 0.1f + float(((x + 3 * y) % 90 + 90) % 90) / 100.0f;
                BloodDecals.push_back(d);
            }
    };
    for (const View& v : views) scatter(v.cx, v.cy, 0);
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        std::vector<uint8_t> tiles = shot(false, v.cx, v.cy);
        expectSame(tiles, shot(true, v.cx, v.cy), v.cx, v.cy);  // chunks drawn with the decals filed
        scatter(v.cx, v.cy, 40);
        std::vector<uint8_t> first = shot(true, v.cx, v.cy);  // the new ones drawn by the pass
        tiles = shot(false, v.cx, v.cy);
        expectSame(tiles, first, v.cx, v.cy);
        expectSame(tiles, shot(true, v.cx, v.cy), v.cx, v.cy);  // and then into the chunks made
    }
}

// A walk across some 30 chunks: chunks prepared ahead as the camera comes, and canvases
// taken over from chunks left behind, which must not keep anything of their old picture.
TEST_P(SdlGround, ChunksPreparedAheadAndCanvasesReusedShowTheSamePicture) {
    int cx = chunkCorner(20) - W + 37, cy = chunkCorner(30) - H + 53;
    for (int f = 1; f <= 160; ++f) {
        cx += 16, cy += 12;
        if (f % 16 == 0) {
            expectSamePicture(cx, cy);
        } else {
            shot(true, cx, cy);
        }
    }
}

// A picture scaled to a window of another size (a full screen without a mode of its size):
// OpenGL filters each tile as it scales it, which copies of unfiltered chunks would not, so
// there the ground is drawn tile by tile, with every decal by the pass, also after frames
// from the chunks. The software renderer draws the frame at its own size and scales it once,
// so the chunks serve there as in a window of the picture's size.
// The window shrinks rather than grows: SDL's offscreen driver keeps the OpenGL surface it
// made with the window, so the pixels of a larger window beyond it are undefined (whatever an
// earlier test left in that memory), while a smaller one lies wholly on it.
TEST_P(SdlGround, AScaledPictureShowsTheGroundOfItsTiles) {
    constexpr int shownW = W / 2, shownH = H / 2;
    bool software = std::string(GetParam()) == "software";
    int cx = chunkCorner(20) + 77, cy = chunkCorner(30) + 41;
    for (int x = cx + 40; x < cx + W; x += 150)
        for (int y = cy + 30; y < cy + H; y += 130) {
            Tblood d;
            d.X = x, d.Y = y, d.R = (x + y) % 360 + 1, d.s = 0.6f;
            BloodDecals.push_back(d);
        }
    for (int f = 0; f < 3; ++f) shot(true, cx, cy);  // the chunks made, the decals in them
    SDL_SetWindowSize(sdl.st->window, shownW, shownH);
    sdl.present();
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl.st->window, &w, &h);
    if (w != shownW) GTEST_SKIP() << "this video driver keeps its window's size";
    ASSERT_EQ(sdl.canvasesOffered(), software);
    auto picture = [&](plat::Backend& b) {
        plat::use(&b);
        CameraX = cx, CameraY = cy;
        sdl.clear();
        TMap::draw(cx, cy, W, H);
        EXPECT_EQ(groundHoldsStamps(cx, cy, W, H), software && &b == &sdl);
        Tblood::draw();
        plat::setColor(255, 255, 255);
        plat::use(&sdl);
        if (software) sdl.present();  // its frame reaches the window at the present
        int w = 0, h = 0;
        std::vector<uint8_t> px = windowPixels(sdl, w, h);
        EXPECT_EQ(std::make_pair(w, h), std::make_pair(shownW, shownH));
        return px;
    };
    std::vector<uint8_t> game = picture(sdl), tiles = picture(tilesOnly);
    EXPECT_TRUE(game == tiles) << "the scaled ground differs from its tiles drawn one by one";
}

SDL_TESTS_FOR_EVERY_RENDERER(SdlGround);

}  // namespace
