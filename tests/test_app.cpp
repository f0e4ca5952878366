// Start-up, the progress screen, the loading sequence, the display and the main loop's
// frame, all on the recording backend.
#include <algorithm>

#include "app_fixture.h"
#include "world/world.h"

using plat::Call;

// --- start-up ---------------------------------------------------------------------------

TEST_F(AppFixture, InitReadsConfigAndOpensTheWindow) {
    writeText("config.txt", "1024\r\n768\r\n0\r\n60\r\n");
    ASSERT_EQ(Tapp::init(), 0);
    EXPECT_EQ(rec.width, 1024);
    EXPECT_EQ(rec.height, 768);
    EXPECT_EQ(rec.depth, 0);
    EXPECT_EQ(rec.rate, 60);
    EXPECT_EQ(rec.blend, plat::BlendAlpha);
    EXPECT_TRUE(rec.pointerHidden);
}

TEST_F(AppFixture, InitWithThreeLinesRunsUnpaced) {
    writeText("config.txt", "  800\n$258\n0");
    ASSERT_EQ(Tapp::init(), 0);
    EXPECT_EQ(ScreenWidth, 800);
    EXPECT_EQ(ScreenHeight, 600);
    EXPECT_EQ(ScreenHertz, 0);
}

TEST_F(AppFixture, InitFailuresNameTheFileAndTheValues) {
    struct Case {
        const char* config;  // null: no config.txt at all
        const char* mentions;
    } cases[] = {
        {nullptr, "config.txt"},
        {"0\n0\n0\n60\n", "0 x 0"},
        {"-5\n768\n0\n60\n", "-5 x 768"},
        {"99999\n768\n0\n60\n", "99999 x 768"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        std::remove("config.txt");
        if (c.config) writeText("config.txt", c.config);
        rec.errors.clear();
        EXPECT_EQ(Tapp::init(), 1);
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_NE(rec.errors[0].find(c.mentions), std::string::npos) << rec.errors[0];
        EXPECT_NE(rec.errors[0].find("config.txt"), std::string::npos) << rec.errors[0];
    }
}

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

static const char* smallIsland = "200\n8\n20\n2\n4\n8\n6\n";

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
    } cases[] = {
        {smallIsland, "blood.png", "\"blood.png\""},
        {smallIsland, "s3.ogg", "\"s3.ogg\""},
        {nullptr, "", "map.txt"},
        {"-1\n8\n20\n2\n4\n8\n6\n", "", "only 0 walkable cells"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mentions);
        resetGame();
        ScreenWidth = 1024, ScreenHeight = 768;
        std::remove("map.txt");
        if (c.map) writeText("map.txt", c.map);
        rec.missing = {c.missing};
        rec.errors.clear();
        EXPECT_EQ(Tapp::laden(), 1);
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_NE(rec.errors[0].find(c.mentions), std::string::npos) << rec.errors[0];
        EXPECT_TRUE(Figures.empty());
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

// --- the heads-up display -------------------------------------------------------------------

struct PlayFixture : AppFixture {
    void SetUp() override {
        AppFixture::SetUp();
        allLand();
        startPlay();
        rec.clearLog();
    }
    void press(int vk) { rec.hits[vk]++; }
};

TEST_F(PlayFixture, DisplayAtTheStartOfPlay) {
    Tapp::drawhub();
    auto rects = rec.calls(Call::Rect);
    auto colors = rec.calls(Call::Color);
    ASSERT_EQ(rects.size(), 6u);
    ASSERT_EQ(colors.size(), 6u);
    EXPECT_EQ(std::vector<double>({rects[0].a, rects[0].b, rects[0].c, rects[0].d}), std::vector<double>({20, 1, 255, 18}));
    EXPECT_EQ(std::vector<double>({colors[0].a, colors[0].b, colors[0].c}), std::vector<double>({255, 0, 128}));
    EXPECT_EQ(rects[1].b, 21);
    EXPECT_EQ(rects[1].c, 255);
    EXPECT_EQ(std::vector<double>({colors[1].a, colors[1].b, colors[1].c}), std::vector<double>({255, 0, 128}));
    for (int i = 2; i < 6; ++i) {
        EXPECT_NEAR(rects[size_t(i)].c, -0.255, 1e-6);
        EXPECT_EQ(std::vector<double>({colors[size_t(i)].a, colors[size_t(i)].b}), std::vector<double>({0, 255}));
    }
    auto t = texts();
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[0].text, "W1:");
    EXPECT_EQ(t[0].b, 22);
    EXPECT_EQ(t[4].text, "W5:");
    EXPECT_EQ(t[5].text, "HP:");
    EXPECT_EQ(std::make_pair(t[5].a, t[5].b), std::make_pair(0.0, 0.0));
    EXPECT_EQ(std::make_pair(rec.r, rec.g), std::make_pair(0, 255));  // "HP:" in the fifth bar's colour
}

TEST_F(PlayFixture, DisplayBarsFollowTheValues) {
    Player->HP = 100;
    Player->weapons[4] = 2000;
    Tapp::drawhub();
    auto rects = rec.calls(Call::Rect);
    auto colors = rec.calls(Call::Color);
    EXPECT_DOUBLE_EQ(rects[0].c, 25.5);
    EXPECT_EQ(std::vector<double>({colors[0].a, colors[0].b}), std::vector<double>({25, 229}));
    EXPECT_DOUBLE_EQ(rects[5].c, 510);  // not clamped
    EXPECT_EQ(std::make_pair(rec.r, rec.g), std::make_pair(255, 0));
}

// --- the main loop -------------------------------------------------------------------------

TEST_F(PlayFixture, PlayerStartsAsTheLastFigureWithItsWeapons) {
    EXPECT_EQ(Figures.items.back(), Player);
    EXPECT_EQ(Player->HP, 1000);
    EXPECT_EQ(Player->weapons, (std::array<int32_t, 5>{1000, -1, -1, -1, -1}));
    EXPECT_EQ(Player->weapon, 0);
    EXPECT_EQ(Player->Side, 0);
    EXPECT_EQ(std::make_pair(rec.pointerX, rec.pointerY), std::make_pair(512, 384));
}

TEST_F(PlayFixture, HeldKeysMoveSelectAndTurn) {
    float y0 = Player->Y;
    rec.held = {'W', plat::KeyDown, '2', '4'};
    rec.pointerX = 512 + 30;
    playFrame();
    EXPECT_FLOAT_EQ(Player->Y, y0 - 1);  // 3 forward, then 2 back
    EXPECT_EQ(Player->weapon, 3);
    EXPECT_EQ(Player->Side, 30);
    EXPECT_EQ(rec.pointerX, 512);
    EXPECT_EQ(GameOver, 0);
}

TEST_F(PlayFixture, CameraCentresThePlayerTruncatingTowardZero) {
    Player->X = 10.5f;
    Player->Y = 1000.75f;
    playFrame();
    EXPECT_EQ(CameraX, -501);
    EXPECT_EQ(CameraY, 616);
}

TEST_F(PlayFixture, FrameDrawsInStackingOrder) {
    for (size_t i = 0; i < TileImages.size(); ++i) TileImages[i] = rec.loadImage("tile" + std::to_string(i));
    for (auto& slot : FigureImages) slot = rec.loadImage("figure");
    for (auto& slot : ItemImages) slot = rec.loadImage("item");
    TItem::neu(int(Player->X) + 200, int(Player->Y), 0);
    Tfigur::neu(int(Player->X) + 300, int(Player->Y), 0);
    playFrame();
    ASSERT_FALSE(rec.log.empty());
    EXPECT_EQ(rec.log.front().op, Call::Clear);
    EXPECT_EQ(rec.log.back().op, Call::Present);
    auto first = [&](Call::Op op, const std::string& text) {
        auto it = std::find_if(rec.log.begin(), rec.log.end(), [&](const Call& c) { return c.op == op && c.text == text; });
        return it - rec.log.begin();
    };
    auto ground = first(Call::Image, "tile0"), items = first(Call::Image, "item"),
         figures = first(Call::Image, "figure"), display = first(Call::Text, "W1:");
    EXPECT_LT(ground, items);
    EXPECT_LT(items, figures);
    EXPECT_LT(figures, display);
    EXPECT_LT(display, std::ptrdiff_t(rec.log.size()));
    EXPECT_EQ(texts().back().text, "HP:");
}

TEST_F(PlayFixture, EscapeEndsAfterTheFrameAndEnterClosesTheScoreScreen) {
    press(plat::KeyEscape);
    press(plat::KeyEnter);  // fired during play: must not close the score screen unseen
    press(plat::KeySpace);
    playFrame();
    EXPECT_EQ(GameOver, 2);
    EXPECT_EQ(rec.presents, 1);
    startScore();
    EXPECT_FALSE(scoreFrame());
    press(plat::KeyEnter);
    EXPECT_TRUE(scoreFrame());
    auto t = texts();
    EXPECT_EQ(t.back().text, "Score: 0");
    EXPECT_EQ(std::make_pair(t.back().a, t.back().b), std::make_pair(512.0, 384.0));
    EXPECT_EQ(std::make_pair(rec.scaleX, rec.scaleY), std::make_pair(5.0, 5.0));
}

TEST_F(PlayFixture, ScoreScreenWaitsForEnterOrSpace) {
    Player->EP = 23;
    EXPECT_FALSE(scoreFrame());
    press(plat::KeyEscape);
    EXPECT_FALSE(scoreFrame());
    press(plat::KeySpace);
    EXPECT_TRUE(scoreFrame());
    EXPECT_EQ(texts().back().text, "Score: 23");
}

TEST_F(PlayFixture, ClosingTheWindowEndsRunAtOnce) {
    resetGame();
    allLand();
    ScreenWidth = 1024, ScreenHeight = 768;
    rec.quit = true;
    EXPECT_EQ(Tapp::run(), 0);
    EXPECT_EQ(rec.presents, 1);
}
