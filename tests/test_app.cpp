// Start-up, the display and the main loop's frame, on the recording backend (the progress
// screen and the loading sequence: test_laden.cpp).
#include <algorithm>
#include <cmath>
#include <set>
#include <thread>
#include <tuple>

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

// Without any display no setting of config.txt would help: the message leaves it out. A
// display that refuses the window does mention it.
TEST_F(AppFixture, InitWithoutADisplayDoesNotBlameTheSettings) {
    writeText("config.txt", "1024\n768\n0\n60\n");
    for (bool absent : {true, false}) {
        SCOPED_TRACE(absent);
        rec.displayAbsent = absent, rec.graphicsFail = !absent;
        rec.errors.clear();
        EXPECT_EQ(Tapp::init(), 1);
        ASSERT_EQ(rec.errors.size(), 1u);
        EXPECT_EQ(rec.errors[0].find("config.txt") != std::string::npos, !absent) << rec.errors[0];
    }
    rec.displayAbsent = rec.graphicsFail = false;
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
    // The player of a new game at world pixel (x, y), every weapon loaded; it comes after the
    // figures made since resetActors, as in play.
    void placePlayer(float x, float y) {
        startPlay();
        Player->X = x, Player->Y = y;
        Player->weapons = {1000, 1000, 1000, 1000, 1000};
        rec.clearLog();
    }
    // An enemy that never turns on its own (kind 0) unless another kind is asked for.
    static FigurRef enemy(float x, float y, int weapon, int art = 0) {
        FigurRef f = Tfigur::neu(0, 0, art);
        f->X = x, f->Y = y;
        f->weapons = {0, 0, 0, 0, 0};
        f->weapons[size_t(weapon)] = 100000;
        f->weapon = weapon;
        return f;
    }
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

// The three requesters of a shot: the left button fires the selected weapon for the player, Enter
// fires kind 0 for the player whatever is selected, an enemy fires its own weapon. Each shot
// starts at its owner and its first step, taken in the same frame, goes along the owner's facing.
TEST_F(PlayFixture, EveryRequesterFiresItsKindAlongItsFacing) {
    enum Requester { Button, Enter, Enemy };
    struct Case {
        const char* name;
        Requester who;
        int side, weapon;  // the player's facing and selected weapon; for Enemy the enemy's weapon
        float ex, ey;      // Enemy: where it stands, from the player
        int art;
        double dx, dy;  // the first step's direction
    } cases[] = {
        {"button facing right", Button, 90, 0, 0, 0, 0, 1, 0},
        {"button facing left", Button, -90, 1, 0, 0, 1, -1, 0},
        {"button facing down", Button, 180, 2, 0, 0, 2, 0, 1},
        {"button facing up and right", Button, 45, 3, 0, 0, 3, 1, -1},
        {"Enter facing right, weapon kind 3 selected", Enter, 90, 3, 0, 0, 0, 1, 0},
        {"Enter facing down and left, weapon kind 2 selected", Enter, 225, 2, 0, 0, 0, -1, 1},
        {"enemy left of the player", Enemy, 0, 1, -300, 0, 1, 1, 0},
        {"enemy right of the player", Enemy, 0, 2, 300, 0, 2, -1, 0},
        {"enemy below the player", Enemy, 0, 0, 0, 250, 0, 0, -1},
    };
    const double speed[] = {8, 3, 7, 3, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetActors();
        rec.held.clear(), rec.buttons.clear();
        // An enemy of kind 3, which faces the player exactly.
        FigurRef owner = c.who == Enemy ? enemy(64000 + c.ex, 64000 + c.ey, c.weapon, 3) : nullptr;
        placePlayer(64000, 64000);
        if (!owner) {
            owner = Player;
            Player->Side = c.side;
            Player->weapon = c.weapon;
            if (c.who == Button) rec.buttons.insert(1);
            if (c.who == Enter) rec.held.insert(plat::KeyEnter);
        }
        playFrame();
        ASSERT_EQ(Shots.size(), 1u);
        const tshot& shot = *Shots.items[0];
        EXPECT_EQ(shot.f, owner);
        EXPECT_EQ(shot.art, c.art);
        // The owner has not moved since it fired: the muzzle is its truncated position.
        double stepX = shot.x - std::trunc(owner->X), stepY = shot.y - std::trunc(owner->Y);
        EXPECT_NEAR(std::hypot(stepX, stepY), speed[c.art], 1e-3);
        double off = std::abs(std::atan2(stepX * c.dy - stepY * c.dx, stepX * c.dx + stepY * c.dy)) * 180 / M_PI;
        EXPECT_LE(off, (c.art == 0 ? 5 : 0) + 1.01) << "step (" << stepX << ", " << stepY << ")";
    }
}

// The frame's six layers bottom to top: world, blood, items, figures, shots, display. Each pass
// draws in the state it sets itself or that the pass before it restored; a rotation and colour
// left over from before the frame must not reach any layer.
TEST_F(PlayFixture, SixLayersStackInOrderEachInItsOwnDrawingState) {
    for (auto& slot : TileImages) slot = rec.loadImage("tile");
    for (auto& slot : FigureImages) slot = rec.loadImage("figure");
    for (auto& slot : ItemImages) slot = rec.loadImage("item");
    for (auto& slot : ShotImages) slot = rec.loadImage("shot");
    BloodImage = rec.loadImage("blood");
    resetActors();
    enemy(64300, 64000, 0)->Side = 15;  // kind 0 keeps its facing and fires along it
    placePlayer(64000, 64000);
    Player->Side = 77;
    rec.pointerX = 512 + 3;  // turns the player to 80 after it fired
    rec.buttons.insert(1);
    BloodDecals.push_back(Tblood{64050, 64000, 40, 0.5f});
    TItem::neu(64200, 64000, 2);
    Items.items[0].r = 21;
    plat::setRotation(33);
    plat::setColor(1, 2, 3);
    playFrame();

    auto layerOf = [](const plat::Call& c) {
        if (c.op == Call::Text) return 5;
        if (c.op == Call::Rect) return c.d == 18 ? 5 : 3;  // display bars are 18 high, life bars 16 and 14
        if (c.op == Call::Line) return 3;                  // the enemy's pointer
        const char* names[] = {"tile", "blood", "item", "figure", "shot"};
        return int(std::find(std::begin(names), std::end(names), c.text) - std::begin(names));
    };
    std::vector<int> layers;
    ASSERT_EQ(Shots.size(), 2u);
    for (const Drawn& d : drawn()) {
        const plat::Call& c = d.call;
        int layer = layerOf(c);
        layers.push_back(layer);
        SCOPED_TRACE("layer " + std::to_string(layer) + " at " + std::to_string(layers.size() - 1));
        switch (layer) {
            case 0:
                EXPECT_EQ(d.rotation, 0);
                EXPECT_EQ(d.blend, plat::BlendAlpha);
                EXPECT_TRUE(d.r == d.g && d.g == d.b);
                break;
            case 1:
                EXPECT_EQ(std::make_tuple(d.blend, d.alpha, d.scaleX, d.scaleY, d.rotation), std::make_tuple(4, 0.5, 0.5, 0.5, 40.0));
                EXPECT_EQ(std::make_tuple(d.r, d.g, d.b), std::make_tuple(255, 0, 0));
                break;
            case 2:
                EXPECT_TRUE(d.standing() && d.white());
                EXPECT_EQ(d.rotation, 21);
                break;
            case 3:
                EXPECT_TRUE(d.standing());
                if (c.op != Call::Image) {
                    EXPECT_EQ(d.rotation, 0);
                } else {
                    EXPECT_TRUE(d.white());
                    bool player = c.a == double(Player->X - float(CameraX)) && c.b == double(Player->Y - float(CameraY));
                    EXPECT_EQ(d.rotation, player ? 80 : 15);  // the player by its facing after this frame's turn
                }
                break;
            case 4: {
                EXPECT_TRUE(d.standing() && d.white());
                // Drawn where its first step took it, rotated by -r.
                auto at = std::find_if(Shots.items.begin(), Shots.items.end(), [&](const std::shared_ptr<tshot>& s) {
                    return c.a == double(s->x - float(CameraX)) && c.b == double(s->y - float(CameraY));
                });
                ASSERT_NE(at, Shots.items.end()) << "a shot drawn at (" << c.a << ", " << c.b << "), where no shot is";
                EXPECT_EQ(d.rotation, -(*at)->r);
                break;
            }
            case 5:
                EXPECT_TRUE(d.standing());
                EXPECT_EQ(d.rotation, 0);
                break;
            default: ADD_FAILURE() << "an unknown draw";
        }
    }
    EXPECT_TRUE(std::is_sorted(layers.begin(), layers.end()));
    EXPECT_EQ(std::set<int>(layers.begin(), layers.end()), (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(std::count(layers.begin(), layers.end(), 4), 2);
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

// The score screen alone: "Score: " and the points, white and five times enlarged, from the
// centre; the display's colour of the last frame does not carry over, and no world behind it.
TEST_F(PlayFixture, ScoreScreenShowsThePointsWhiteAtScaleFiveFromTheCentre) {
    Player->EP = 41;
    playFrame();  // the display leaves the colour of its last bar
    ASSERT_NE(std::make_tuple(rec.r, rec.g, rec.b), std::make_tuple(255, 255, 255));
    size_t start = rec.log.size();
    startScore();
    scoreFrame();
    std::vector<Drawn> all = drawn();
    const Drawn& d = all.back();
    EXPECT_EQ(d.call.op, Call::Text);
    EXPECT_EQ(d.call.text, "Score: 41");
    EXPECT_EQ(std::make_pair(d.call.a, d.call.b), std::make_pair(512.0, 384.0));
    EXPECT_TRUE(d.white());
    EXPECT_EQ(std::make_pair(d.scaleX, d.scaleY), std::make_pair(5.0, 5.0));
    std::vector<Call::Op> ops;
    for (size_t i = start; i < rec.log.size(); ++i)
        if (rec.log[i].op != Call::Color && rec.log[i].op != Call::Scale) ops.push_back(rec.log[i].op);
    EXPECT_EQ(ops, (std::vector<Call::Op>{Call::Clear, Call::Text, Call::Present}));
}

// The whole of run: Enter held to fire during play, Escape, then the score screen, which the
// presses made during play must not close; a press made while it shows does.
TEST_F(PlayFixture, RunHandsOverToAScoreScreenThatOnlyItsOwnPressesClose) {
    int frames = 0;
    rec.held.insert(plat::KeyEnter);
    rec.hits[plat::KeyEnter] = 1;
    rec.hits[plat::KeySpace] = 1;
    auto scoreFramesShown = [&] {
        auto t = texts();
        return std::count_if(t.begin(), t.end(), [](const Call& c) { return c.text == "Score: 0"; });
    };
    // Asked once a frame, after it is presented: scripts the input and bounds the test.
    rec.quitWhen = [&] {
        if (++frames == 5) rec.hits[plat::KeyEscape] = 1;
        if (scoreFramesShown() == 3) rec.hits[plat::KeyEnter] = 1;
        return frames > 100;
    };
    EXPECT_EQ(Tapp::run(), 0);
    EXPECT_FALSE(rec.quit) << "run did not end by Enter on the score screen";
    EXPECT_EQ(GameOver, 2);
    EXPECT_EQ(scoreFramesShown(), 4) << "three score frames, then the one that saw Enter";
    EXPECT_EQ(rec.presents, 6 + 4) << "six frames of play: the sixth saw Escape";
    EXPECT_EQ(texts().back().text, "Score: 0");
    EXPECT_GT(Shots.size(), 0u) << "Enter did not fire during play";
    rec.quitWhen = nullptr;
}

TEST_F(PlayFixture, ClosingTheWindowEndsRunAtOnce) {
    resetGame();
    allLand();
    ScreenWidth = 1024, ScreenHeight = 768;
    rec.quit = true;
    EXPECT_EQ(Tapp::run(), 0);
    EXPECT_EQ(rec.presents, 1);
}

// A screen of odd size: every centre is the integer half, as written (1025 x 769 gives 512, 384),
// for the camera, the pointer, the turn, the score and the progress screen.
TEST_F(AppFixture, OddScreenSizesUseTheIntegerHalf) {
    ScreenWidth = 1025, ScreenHeight = 769;
    allLand();
    startPlay();
    EXPECT_EQ(std::make_pair(rec.pointerX, rec.pointerY), std::make_pair(512, 384));
    Player->X = 64000, Player->Y = 64000;
    rec.pointerX = 512 + 3;
    playFrame();
    EXPECT_EQ(Player->Side, 3);
    EXPECT_EQ(std::make_pair(CameraX, CameraY), std::make_pair(64000 - 512, 64000 - 384));
    EXPECT_EQ(std::make_pair(rec.pointerX, rec.pointerY), std::make_pair(512, 384));
    rec.clearLog();
    scoreFrame();
    Tapp::ladeb(0, "Tiles");
    auto t = texts();
    ASSERT_EQ(t.size(), 13u);
    EXPECT_EQ(std::make_pair(t[0].a, t[0].b), std::make_pair(512.0, 384.0));  // the score
    EXPECT_EQ(std::make_pair(t[3].a, t[3].b), std::make_pair(412.0, 409.0));  // the caption
    EXPECT_EQ(rec.calls(Call::Rect)[0].b, 364);                              // the bar's frame
}
