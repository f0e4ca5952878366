// resetGame against a fresh program: every piece of state a test can reach, dirtied, then put
// back. The shell's and the world's own state are records put back whole; the names the
// shared state and the actors are known by are put back one by one, which this test watches.
#include <algorithm>
#include <array>
#include <vector>

#include "app_fixture.h"

namespace {

// What resetGame is to put back, as far as a test can see it.
struct Seen {
    ShellState shell;
    MapState map;
    std::array<int32_t, 7> screen{};  // ScreenWidth, ScreenHeight, ScreenDepth, ScreenHertz, CameraX, CameraY, GameOver
    std::vector<const void*> assets;  // every slot of every asset table, BloodImage and DeathSound last
    size_t figures = 0, shots = 0, items = 0, decals = 0;
    bool player = false;
    bool gridClear = true;
};

Seen seen() {
    Seen s{shell, mapState, {ScreenWidth, ScreenHeight, ScreenDepth, ScreenHertz, CameraX, CameraY, GameOver}, {}};
    for (auto* slot : TileImages) s.assets.push_back(slot);
    for (auto* slot : FigureImages) s.assets.push_back(slot);
    for (auto* slot : ItemImages) s.assets.push_back(slot);
    for (auto* slot : ShotImages) s.assets.push_back(slot);
    for (auto* slot : ShotSounds) s.assets.push_back(slot);
    s.assets.push_back(BloodImage);
    s.assets.push_back(DeathSound);
    s.figures = Figures.size(), s.shots = Shots.size(), s.items = Items.size(), s.decals = BloodDecals.size();
    s.player = Player != nullptr;
    s.gridClear = std::all_of(worldgrid, worldgrid + MapSize * MapSize, [](uint8_t c) { return c == 0; });
    return s;
}

}  // namespace

TEST_F(AppFixture, ResetGamePutsBackEveryPieceOfStateAsAFreshProgramHasIt) {
    Settings chosen{50, 70, true, Language::English, true, true};
    bind(chosen.controls, false, Action::Fire, 0, 'F');
    shell = ShellState{42, true, "x.replay", rec.loadSound("klick.ogg"), StartCell{3, 4}, chosen,
                       InputCarry{plat::TurnScale{2, 0.5}, {true, true}}, true, true, true, true, 3};
    mapState = MapState{1, 2, 3, 4, 5, 6, 7, true, "map.txt is missing"};
    ScreenWidth = 640, ScreenHeight = 480, ScreenDepth = 32, ScreenHertz = 75, CameraX = -5, CameraY = 9, GameOver = 2;
    for (auto& slot : TileImages) slot = rec.loadImage("tile");
    for (auto& slot : FigureImages) slot = rec.loadImage("figure");
    for (auto& slot : ItemImages) slot = rec.loadImage("item");
    for (auto& slot : ShotImages) slot = rec.loadImage("shot");
    for (auto& slot : ShotSounds) slot = rec.loadSound("shot");
    BloodImage = rec.loadImage("blood");
    DeathSound = rec.loadSound("death");
    allLand();
    Player = Tfigur::neu(100, 100, 0);
    tshot::neu(100, 100, 0, 0, Player);
    TItem::neu(200, 200, 0);
    BloodDecals.push_back(Tblood{});
    const Seen dirty = seen();

    resetGame();

    const Seen now = seen(), fresh{ShellState{}, MapState{}, {}, std::vector<const void*>(dirty.assets.size(), nullptr)};
    // Each piece was dirtied, so a reset that leaves one out shows below.
    EXPECT_NE(dirty.shell, fresh.shell);
    EXPECT_TRUE(now.shell == fresh.shell) << "the shell's own state";
    EXPECT_TRUE(now.map == fresh.map) << "the world's parameters, paramsFixed or lastError";
    for (size_t i = 0; i < fresh.screen.size(); ++i) {
        EXPECT_NE(dirty.screen[i], fresh.screen[i]) << "screen value " << i;
        EXPECT_EQ(now.screen[i], fresh.screen[i]) << "screen value " << i;
    }
    for (size_t i = 0; i < fresh.assets.size(); ++i) {
        EXPECT_NE(dirty.assets[i], nullptr) << "asset slot " << i;
        EXPECT_EQ(now.assets[i], nullptr) << "asset slot " << i;
    }
    EXPECT_GT(dirty.figures * dirty.shots * dirty.items * dirty.decals, 0u);
    EXPECT_EQ(std::make_tuple(now.figures, now.shots, now.items, now.decals), std::make_tuple(0ul, 0ul, 0ul, 0ul));
    EXPECT_TRUE(dirty.player && !dirty.gridClear);
    EXPECT_FALSE(now.player);
    EXPECT_TRUE(now.gridClear);
}
