// The progress screen and the loading sequence, on the recording backend.
#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <tuple>

#include "app_fixture.h"
#include "world/world.h"

using plat::Call;

// --- the progress screen ------------------------------------------------------------------

TEST_F(AppFixture, ProgressScreenLayoutFor1024x768) {
    Tapp::ladeb(20, "Erstelle Map");
    auto rects = rec.calls(Call::Rect);
    ASSERT_EQ(rects.size(), 2u);
    // Frame x 20..1003, y 364..403; bar x 21..1006, y 365..402.
    EXPECT_EQ(std::vector<double>({rects[0].a, rects[0].b, rects[0].c, rects[0].d}), std::vector<double>({20, 364, 984, 40}));
    EXPECT_EQ(std::vector<double>({rects[1].a, rects[1].b, rects[1].c, rects[1].d}), std::vector<double>({21, 365, 986, 38}));
    auto colors = rec.calls(Call::Color);
    ASSERT_EQ(colors.size(), 3u);
    EXPECT_EQ(std::vector<double>({colors[1].a, colors[1].b, colors[1].c}), std::vector<double>({205, 50, 0}));
    auto t = texts();
    ASSERT_EQ(t.size(), 12u);
    EXPECT_EQ(t[0].text, "Loading Tervana");
    EXPECT_EQ(std::make_pair(t[0].a, t[0].b), std::make_pair(5.0, 5.0));
    EXPECT_EQ(std::make_pair(t[1].a, t[1].b), std::make_pair(5.0, 25.0));
    EXPECT_EQ(t[2].text, "Lade: Erstelle Map");
    EXPECT_EQ(std::make_pair(t[2].a, t[2].b), std::make_pair(412.0, 409.0));
    EXPECT_EQ(t[3].b, 434);
    EXPECT_EQ(t[11].b, 614);
    EXPECT_EQ(t[10].b, 574);  // the last help line stands 40 below the one before it
    EXPECT_EQ(t[5].text, "Maus zum drehen und schießen");
    EXPECT_EQ(rec.presents, 1);
}

TEST_F(AppFixture, ProgressBarColourUsesTheSinglePrecisionFactor) {
    const int table[][2] = {{0, 0},    {3, 7},    {6, 15},   {9, 22},   {13, 33},  {20, 50},  {25, 63},  {35, 89},
                            {40, 101}, {55, 140}, {70, 178}, {80, 203}, {85, 216}, {88, 224}, {90, 229}};
    for (auto [percent, green] : table) {
        rec.clearLog();
        Tapp::ladeb(percent, "x");
        auto c = rec.calls(Call::Color)[1];
        EXPECT_EQ(c.b, green) << percent << " %";
        EXPECT_EQ(c.a, 255 - green) << percent << " %";
    }
}

// --- the loading sequence -----------------------------------------------------------------

// The ground's canvases are made between the loading screens, and what their first copies
// leave on the screen is cleared before any loading screen shows (play clears first, too).
TEST_F(AppFixture, LoadingMakesTheGroundsCanvasesUnseen) {
    writeText("map.txt", smallIsland);
    rec.canvases = true;
    ASSERT_EQ(Tapp::laden(), 0);
    EXPECT_EQ(rec.liveCanvases(), 10);  // the chunks a first 1024 x 768 view can meet, and one ahead
    bool copied = false;
    for (const Call& c : rec.log) {
        if (c.op == Call::CanvasDraw) copied = true;
        if (c.op == Call::Clear) copied = false;
        EXPECT_FALSE(c.op == Call::Present && copied) << "a canvas's copy reached a loading screen";
    }
}

// The calls of each loading screen that reach the screen, from its clear to its present.
static std::vector<std::vector<Call>> loadingScreens(const plat::Recorder& rec) {
    std::vector<std::vector<Call>> screens(1);
    bool onScreen = true;
    for (const Call& c : rec.log) {
        if (c.op == Call::DrawInto) onScreen = c.a == 0;
        if (!onScreen || c.op == Call::DrawInto || c.op == Call::CanvasNew) continue;
        if (c.op == Call::Clear) screens.back().clear();
        screens.back().push_back(c);
        if (c.op == Call::Present) screens.emplace_back();
    }
    screens.pop_back();
    return screens;
}

// While the loading screens wait for their frames, the ground of the first view of play is
// drawn into the canvases, so that the first frame of play draws none; no loading screen
// shows any of it, and each is drawn as without canvases.
TEST_F(AppFixture, LoadingDrawsTheFirstViewsGroundBesideItsScreens) {
    writeText("map.txt", smallIsland);
    ASSERT_EQ(Tapp::laden(), 0);
    auto plain = loadingScreens(rec);
    ASSERT_EQ(plain.size(), 16u);

    resetGame();
    ScreenWidth = 1024, ScreenHeight = 768;
    rec.clearLog();
    rec.presents = 0;
    plat::seed(7);
    rec.canvases = true;
    // As in the game, where the screens' waits for their frames leave the world's thread a
    // core: the world is done while the second screen shows.
    rec.onPresent = [](int n) {
        for (int ms = 0; n == 2 && !worldWorkDone() && ms < 60000; ++ms) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    ASSERT_EQ(Tapp::laden(), 0);
    rec.onPresent = nullptr;
    auto screens = loadingScreens(rec);
    ASSERT_EQ(screens.size(), plain.size());
    for (size_t n = 0; n < screens.size(); ++n) {
        ASSERT_EQ(screens[n].size(), plain[n].size()) << "screen " << n + 1;
        for (size_t k = 0; k < screens[n].size(); ++k) {
            const Call &a = screens[n][k], &b = plain[n][k];
            EXPECT_TRUE(std::tie(a.op, a.a, a.b, a.c, a.d, a.text) == std::tie(b.op, b.a, b.b, b.c, b.d, b.text))
                << "screen " << n + 1 << ", call " << k;
        }
    }
    size_t drawnAhead = std::count_if(rec.log.begin(), rec.log.end(), [](const Call& c) { return c.op == Call::DrawInto && c.a != 0; });
    EXPECT_GT(drawnAhead, 0u) << "no chunk was drawn while loading";

    startPlay();
    rec.clearLog();
    playFrame();
    EXPECT_EQ(rec.calls(Call::DrawInto).size(), 0u) << "the first frame of play drew chunks";
    EXPECT_GE(rec.calls(Call::CanvasDraw).size(), 4u) << "the first frame did not show the chunks";
}

// The ground's canvases go before the graphics that made them close.
TEST_F(AppFixture, ClosingTheScreenReleasesTheGroundsCanvasesFirst) {
    writeText("map.txt", smallIsland);
    rec.canvases = true;
    ASSERT_EQ(Tapp::laden(), 0);
    ASSERT_GT(rec.liveCanvases(), 0);
    Tapp::closeScreen();
    EXPECT_EQ(rec.canvasesLeftAtClose, 0);
    EXPECT_EQ(rec.liveCanvases(), 0);
}

TEST_F(AppFixture, LadenShowsTheStagesInOrderAndPopulatesTheWorld) {
    writeText("map.txt", smallIsland);
    ASSERT_EQ(Tapp::laden(), 0);
    std::vector<std::string> captions;
    for (auto& c : texts())
        if (c.text.rfind("Lade: ", 0) == 0) captions.push_back(c.text.substr(6));
    const std::vector<std::string> expected = {
        "Tiles", "Figuren", "Schuesse", "Blut wird abgezapft", "Item", "Erstelle Map", "Runde Ecken", "Begehe Map",
        "Fuelle Ozeane", "Dekoriere Umgebung", "Suche Waelder", "Sounds werden aufgenommen",
        "Leute sterben nicht lautlos!", "Gegner werden geboren", "Items werden verloren", "Maps speichern"};
    EXPECT_EQ(captions, expected);
    EXPECT_EQ(rec.presents, 16);  // no screen at 100 %
    auto colors = rec.calls(Call::Color);
    EXPECT_EQ(colors[colors.size() - 2].b, 229);  // the last screen is at 90 %

    EXPECT_EQ(Figures.size(), 3001u);
    EXPECT_EQ(Items.size(), 5001u);
    auto onLand = [](float x, float y) {
        int cx = int(x + 32) / 64, cy = int(y + 32) / 64;
        return float(cx * 64 - 32) == x && float(cy * 64 - 32) == y && cx >= 1 && cy >= 1 && TMap::getpos(cx, cy) == 1;
    };
    for (auto& f : Figures.items) EXPECT_TRUE(onLand(f->X, f->Y) && f->Art >= 0 && f->Art <= 5);
    for (auto& i : Items.items) EXPECT_TRUE(onLand(float(i.X), float(i.Y)) && i.Art >= 0 && i.Art <= 6);

    // Slots as the tables give them; slot 12 of the shot images stays empty.
    EXPECT_EQ(TileImages[1]->file, "wasser.png");
    EXPECT_EQ(FigureImages[5]->file, "figur1.png");
    EXPECT_EQ(ItemImages[3]->file, "shell3.png");
    EXPECT_EQ(ItemImages[6]->file, "shell2.png");
    EXPECT_EQ(ShotImages[11]->file, "fire7.png");
    EXPECT_EQ(ShotImages[12], nullptr);
    EXPECT_EQ(ShotSounds[4]->file, "s5.ogg");
    EXPECT_EQ(DeathSound->file, "t.ogg");
    for (const char* f : {"mapall.map", "mapcol.map", "maptyp.map", "maphight.map"}) EXPECT_TRUE(plat::fileExists(f)) << f;
}

TEST_F(AppFixture, LadenStopsWithAClearMessage) {
    struct Case {
        const char* map;      // null: no map.txt
        const char* missing;  // a file the backend cannot load
        const char* mentions;
        bool worldFails;  // else the world is made beside the screens and may be populated
        int screen;       // the failing stage's: told after it shows, with no screen after it
    } cases[] = {
        {smallIsland, "blood.png", "\"blood.png\"", false, 4},
        {smallIsland, "s3.ogg", "\"s3.ogg\"", false, 12},
        {nullptr, "", "map.txt", true, 6},
        {"-1\n8\n20\n2\n4\n8\n6\n", "", "only 0 walkable cells", true, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        resetGame();
        ScreenWidth = 1024, ScreenHeight = 768;
        std::remove("map.txt");
        if (c.map) writeText("map.txt", c.map);
        rec.missing = {c.missing};
        rec.errors.clear();
        rec.presents = 0;
        EXPECT_EQ(Tapp::laden(), 1);
        EXPECT_EQ(rec.presents, c.screen);
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_NE(rec.errors[0].find(c.mentions), std::string::npos) << rec.errors[0];
        if (c.worldFails) {
            EXPECT_TRUE(Figures.empty());
        }
        EXPECT_FALSE(plat::fileExists("mapall.map")) << "loading went on after the failure";
    }
}

// The export files are side products for people who tune map.txt: one that cannot be written
// is reported, and the game still starts with the others written.
TEST_F(AppFixture, LadenGoesOnWhenAnExportCannotBeWritten) {
    writeText("map.txt", smallIsland);
    ASSERT_TRUE(plat::makeDirectory("mapcol.map"));  // a folder where the file should go
    EXPECT_EQ(Tapp::laden(), 0);
    EXPECT_TRUE(rec.errors.empty());
    EXPECT_EQ(Figures.size(), 3001u);
    for (const char* f : {"mapall.map", "maptyp.map", "maphight.map"}) EXPECT_TRUE(plat::fileExists(f)) << f;
}

// The loading sequence as written: a world equal to the one the passes make when called by hand
// in their order with their arguments; placements that draw a cell, then a kind, then what `neu`
// draws; and every export file holding its own field of the cells.
TEST_F(AppFixture, LadenWiresThePassesPlacementsAndExportsAsWritten) {
    writeText("map.txt", "200\n8\n30\n0\n2\n10\n5\n");  // thin paths: smoothing cuts some land off
    plat::seed(6);
    ASSERT_EQ(Tapp::laden(), 0);
    std::vector<uint8_t> loaded(worldgrid, worldgrid + MapSize * MapSize);

    auto walkable = [] { return std::count_if(worldgrid, worldgrid + MapSize * MapSize, [](uint8_t c) { return c & 1; }); };
    plat::seed(6);
    ASSERT_EQ(TMap::Create(TMap::CDungeon), 0);
    TMap::smoothmap(1, 1);
    auto smoothed = walkable();
    TMap::checkmap();
    ASSERT_LT(walkable(), smoothed) << "on this map the order of smoothing and reachability must show";
    TMap::fillwatermap();
    TMap::dekoratemap(4);
    TMap::bereichmap(20);
    ASSERT_TRUE(std::equal(loaded.begin(), loaded.end(), worldgrid)) << "not the world of the passes in order";

    // The passes draw no numbers, so the dice go on from here as the placements did.
    auto landCell = [](int& x, int& y) {
        do {
            x = plat::rnd(1, 2048), y = plat::rnd(1, 2048);
        } while (TMap::getpos(x, y) != 1);
    };
    std::set<int> figureKinds, itemKinds;
    for (const FigurRef& f : Figures.items) {
        int x, y;
        landCell(x, y);
        int art = plat::rnd(0, 5);
        int weapon = plat::rnd(0, 4);
        ASSERT_EQ(std::make_tuple(f->X, f->Y, f->Art, f->weapon), std::make_tuple(float(64 * x - 32), float(64 * y - 32), art, weapon));
        figureKinds.insert(f->Art);
    }
    for (const TItem& item : Items.items) {
        int x, y;
        landCell(x, y);
        int art = plat::rnd(0, 6);
        int r = plat::rnd(1, 360);
        ASSERT_EQ(std::make_tuple(item.X, item.Y, item.Art, item.r), std::make_tuple(64 * x - 32, 64 * y - 32, art, r));
        itemKinds.insert(item.Art);
    }
    EXPECT_EQ(figureKinds, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(itemKinds, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    // The player's cell is the next draw, as when play drew it after loading.
    int x, y;
    landCell(x, y);
    startPlay();
    EXPECT_EQ(std::make_pair(Player->X, Player->Y), std::make_pair(float(64 * x - 32), float(64 * y - 32)));

    // The line of the column with the most land, in each file, against the cells' fields.
    int column = 0, most = 0;
    for (int x = 0; x < MapSize; ++x) {
        int land = 0;
        for (int y = 0; y < MapSize; ++y) land += cellAt(x, y) & 1;
        if (land > most) most = land, column = x;
    }
    struct Field {
        const char* file;
        int (*value)(uint8_t cell);
    } fields[] = {
        {"mapall.map", [](uint8_t c) { return int(c); }},
        {"mapcol.map", [](uint8_t c) { return c & 1; }},
        {"maptyp.map", [](uint8_t c) { return (c >> 1) & 3; }},
        {"maphight.map", [](uint8_t c) { return c >> 3; }},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.file);
        std::string text, want;
        ASSERT_TRUE(plat::readFile(f.file, text));
        for (int y = 0; y < MapSize; ++y) want += std::to_string(f.value(cellAt(column, y)));
        size_t start = 0;
        for (int x = 0; x < column; ++x) start = text.find("\r\n", start) + 2;
        EXPECT_TRUE(text.compare(start, want.size() + 2, want + "\r\n") == 0) << "line " << column;
    }
}

// --- the dice while the world is made ------------------------------------------------------

// The world's thread alone draws while it makes the world: one number drawn by a loading
// screen would change every seed's island and break every replay, so such a draw ends the
// program at once instead of passing unseen.
TEST_F(AppFixture, ADrawBesideTheWorldsThreadWhileItMakesTheWorldEndsTheProgram) {
#ifdef _WIN32
    const char* deathWords = "";  // run under Wine, a Windows death test receives none of the child's stderr
#else
    const char* deathWords = "drawn beside the thread that holds the dice";
#endif
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts over, without the parent's threads
    EXPECT_DEATH(
        {
            writeText("map.txt", "2000000000\n8\n20\n2\n4\n8\n6\n");  // a carve far longer than the test
            startWorldWork();
            while (CarvedSegments.load() == 0) std::this_thread::yield();
            plat::rnd(1, 6);
        },
        deathWords);
}
