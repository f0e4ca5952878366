// Drawing on the SDL backend with the renderer it chooses: tinted alpha-blended tiles,
// rotated sprites, and one game-like frame with its ground drawn tile by tile (/cached:0) or
// by the game from its chunk cache (/cached:1), each presented without pacing. Needs a
// display (run under xvfb-run -s "-screen 0 1024x768x24"); without one the benchmarks report
// an error.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "app/app.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_backend.h"
#include "world/world.h"

namespace {

constexpr int width = 1024, height = 768;

struct Scene {
    plat::SdlBackend sdl;
    bool open = false;
    std::string error;
    std::vector<plat::Image*> tiles, figures, items;
    plat::Image* blood = nullptr;
};

plat::Image* makeImage(plat::SdlBackend& sdl, const std::string& name, int size, const std::function<uint32_t(int, int)>& rgbaAt) {
    std::vector<uint8_t> px;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            for (int k = 3; k >= 0; --k) px.push_back(uint8_t(rgbaAt(x, y) >> (8 * k)));
    std::string file = "/tmp/tervana_bench_" + name + ".png", error;
    plat::savePng(file, size, size, px.data(), error);
    plat::Image* img = sdl.loadImage(file);
    std::remove(file.c_str());
    return img;
}

// A round shape with soft alpha, like the game's figures, items and decals.
uint32_t disc(int x, int y, int size, uint32_t rgb) {
    int dx = 2 * x - size, dy = 2 * y - size;
    int d = dx * dx + dy * dy, r = size * size;
    return d > r ? 0 : rgb << 8 | uint32_t(255 - 200 * d / r);
}

// Opened once for all the benchmarks of a run.
Scene& scene() {
    static Scene s;
    static bool tried = false;
    if (tried) return s;
    tried = true;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("TERVANA_NO_MESSAGEBOX", "1", 1);
    if (std::getenv("DISPLAY") == nullptr && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        s.error = "no display: run under xvfb-run";
        return s;
    }
    s.open = s.sdl.openGraphics(width, height, 0, 0, s.error);
    if (!s.open) return s;
    s.sdl.setBlend(plat::BlendAlpha);
    for (uint32_t k = 0; k < 5; ++k)
        s.tiles.push_back(makeImage(s.sdl, "tile" + std::to_string(k), 64, [k](int x, int y) { return (0x405020u + k * 0x203010u + uint32_t((x ^ y) & 15) * 0x010101u) << 8 | 0xFF; }));
    for (uint32_t k = 0; k < 6; ++k)
        s.figures.push_back(makeImage(s.sdl, "figure" + std::to_string(k), 64, [k](int x, int y) { return disc(x, y, 64, 0x806040u + k * 0x102030u); }));
    for (uint32_t k = 0; k < 7; ++k)
        s.items.push_back(makeImage(s.sdl, "item" + std::to_string(k), 32, [k](int x, int y) { return disc(x, y, 32, 0x30A0F0u - k * 0x101010u); }));
    s.blood = makeImage(s.sdl, "blood", 64, [](int x, int y) { return disc(x, y, 64, 0x900000u); });
    // The game's own ground: the tiles above on a grid where every cell differs from its
    // neighbours in kind, height and walkability.
    plat::use(&s.sdl);
    for (size_t k = 0; k < 5; ++k) TileImages[k] = s.tiles[k];
    for (int x = 0; x < MapSize; ++x)
        for (int y = 0; y < MapSize; ++y) cellAt(x, y) = uint8_t((uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u) >> 11);
    return s;
}

bool ready(benchmark::State& state, Scene& s) {
    if (!s.open) state.SkipWithError(s.error.c_str());
    return s.open;
}

// The process's CPU time per frame, the renderer's threads included: what a frame costs the
// machine, which a busy machine's wall clock hides.
struct ProcessCpu {
    benchmark::State& state;
    std::clock_t start = std::clock();
    ~ProcessCpu() {
        double ms = double(std::clock() - start) * 1000.0 / CLOCKS_PER_SEC;
        state.counters["cpu_ms_per_frame"] = state.iterations() ? ms / double(state.iterations()) : 0;
    }
};

// The ground: every cell drawn whole and twice squeezed at half alpha (21 x 17 cells).
void drawGround(Scene& s, int frame) {
    plat::SdlBackend& g = s.sdl;
    for (int cx = -2; cx <= 18; ++cx)
        for (int cy = -2; cy <= 14; ++cy) {
            int kind = ((cx / 4 + cy / 3 + frame / 60) & 0xFF) % 5, grey = 30 + 8 * ((cx * 7 + cy * 3) % 28);
            int x = 64 * cx - 16, y = 64 * cy - 16;
            plat::Image* tile = s.tiles[size_t(kind)];
            g.setColor(grey, grey, grey);
            g.drawImage(tile, x, y);
            g.setAlpha(0.5);
            g.setScale(0.25, 1);
            g.drawImage(tile, x - 40, y);
            g.setScale(1, 0.25);
            g.drawImage(tile, x, y - 40);
            g.setScale(1, 1);
            g.setAlpha(1);
        }
}

void BM_TintedTiles(benchmark::State& state) {
    Scene& s = scene();
    if (!ready(state, s)) return;
    int frame = 0;
    ProcessCpu cpu{state};
    for (auto _ : state) {
        s.sdl.clear();
        drawGround(s, frame++);
        s.sdl.present();
    }
    state.SetItemsProcessed(state.iterations() * 21 * 17 * 3);
}
BENCHMARK(BM_TintedTiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RotatedSprites(benchmark::State& state) {
    Scene& s = scene();
    if (!ready(state, s)) return;
    constexpr int sprites = 1000;
    int frame = 0;
    ProcessCpu cpu{state};
    for (auto _ : state) {
        s.sdl.clear();
        s.sdl.setColor(255, 255, 255);
        for (int i = 0; i < sprites; ++i) {
            s.sdl.setRotation(i * 37 + frame);
            s.sdl.drawImage(s.figures[size_t(i % 6)], (i * 97) % width, (i * 61) % height);
        }
        s.sdl.setRotation(0);
        s.sdl.present();
        ++frame;
    }
    state.SetItemsProcessed(state.iterations() * sprites);
}
BENCHMARK(BM_RotatedSprites)->Unit(benchmark::kMillisecond)->UseRealTime();

void drawHud(plat::SdlBackend& g) {
    const char* labels[] = {"HP:", "W1:", "W2:", "W3:", "W4:", "W5:"};
    for (int row = 0; row < 6; ++row) {
        g.setColor(128, 128, 128);
        g.drawRect(40, 5 + 20 * row, 202, 12);
        g.setColor(255 - 40 * row, 40 * row, 0);
        g.drawRect(41, 6 + 20 * row, 150 - 10 * row, 10);
        g.setColor(255, 255, 255);
        g.drawText(labels[row], 5, 3 + 20 * row);
    }
    for (int line = 0; line < 9; ++line)  // about 300 glyphs in all
        g.drawText("Munition f\u00fcr die Waffen, Maus zum drehen", 300, 100 + 40 * line);
}

// One frame as the game draws it: ground, some 200 additive decals, 5000 turned items of
// which few are on screen, 50 figures, the display and about 300 glyphs. The camera walks
// like a player walking and strafing (3 pixels a frame on each axis), so the cached ground
// keeps preparing chunks ahead. The decals lie in the world, one every 64 x 61 pixels along
// the whole walk, each 63 pixels across, and go through the game's decal pass: drawn one by
// one over the tiles (/cached:0), held by the chunks (/cached:1).
void BM_GameFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!ready(state, s)) return;
    plat::SdlBackend& g = s.sdl;
    int frame = 0;
    bool cached = state.range(0) != 0;
    auto camera = [&frame] { CameraX = 600 * 64 + 3 * frame, CameraY = 900 * 64 - 3 * frame; };
    resetActors();
    BloodImage = s.blood;
    ScreenWidth = width, ScreenHeight = height;
    for (int x = 600 * 64 - 128; x < 600 * 64 + 3 * 4000 + width + 128; x += 64)
        for (int y = 900 * 64 - 3 * 4000 - 128; y < 900 * 64 + height + 128; y += 61) {
            if (std::abs((x - 600 * 64) + (y - 900 * 64)) > 2 * (width + height)) continue;  // away from the walk
            Tblood d;
            d.X = x, d.Y = y, d.R = (x * 7 + y * 3) % 360 + 1, d.s = 0.99f;
            BloodDecals.push_back(d);
        }
    camera();
    if (cached) TMap::draw(CameraX, CameraY, width, height);  // the chunks of the first view, as at the game's start
    ProcessCpu cpu{state};
    for (auto _ : state) {
        g.clear();
        g.setRotation(0);
        camera();
        if (cached) {
            TMap::draw(CameraX, CameraY, width, height);
        } else {
            drawGroundTiles(CameraX, CameraY, width, height);
        }
        Tblood::draw();
        g.setColor(255, 255, 255);
        for (int i = 0; i < 5000; ++i) {
            g.setRotation(i * 11 + frame);
            g.drawImage(s.items[size_t(i % 7)], (i * 7919) % 40000 - 20000 + 512, (i * 6271) % 40000 - 20000 + 384);
        }
        for (int i = 0; i < 50; ++i) {
            g.setRotation(i * 29 + frame);
            g.drawImage(s.figures[size_t(i % 6)], (i * 211) % width, (i * 127) % height);
            g.setRotation(0);
            g.setColor(0, 255, 0);
            g.drawRect((i * 211) % width - 20, (i * 127) % height - 40, 40, 4);
            g.setColor(255, 255, 255);
        }
        g.setRotation(0);
        drawHud(g);
        g.present();
        ++frame;
    }
}
BENCHMARK(BM_GameFrame)->ArgName("cached")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_EmptyFrame(benchmark::State& state) {
    Scene& s = scene();
    if (!ready(state, s)) return;
    ProcessCpu cpu{state};
    for (auto _ : state) {
        s.sdl.clear();
        s.sdl.present();
    }
}
BENCHMARK(BM_EmptyFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
