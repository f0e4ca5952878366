// The figure registry and the figures' step: walk order, death, range, turning, movement,
// firing and drawing.
#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <tuple>

#include "test_actors.h"

using plat::Call;

// --- the registry walk ------------------------------------------------------------------------

TEST(RegistryWalk, EntriesRemovingThemselvesOrOthersNeitherSkipNorRepeat) {
    // Removing an entry behind the visitor must not make the walk skip one: when 3 removes 1,
    // entry 4 is still visited. Removing one ahead takes it out of the same walk: when 1 removes
    // 3, the visits go from 2 to 4.
    struct Case {
        const char* name;
        std::vector<int> selfRemoving;  // entries that remove themselves when visited
        int visitor = -1, victim = -1;  // when `visitor` is visited it removes `victim`
        std::vector<int> visited, left;
    } cases[] = {
        {"the first", {0}, -1, -1, {0, 1, 2, 3, 4, 10}, {1, 2, 3, 4, 10}},
        {"the last", {4}, -1, -1, {0, 1, 2, 3, 4, 10}, {0, 1, 2, 3, 10}},
        {"two in a row", {1, 2}, -1, -1, {0, 1, 2, 3, 4, 10}, {0, 3, 4, 10}},
        {"all", {0, 1, 2, 3, 4, 10}, -1, -1, {0, 1, 2, 3, 4, 10}, {}},
        {"an appended one", {10}, -1, -1, {0, 1, 2, 3, 4, 10}, {0, 1, 2, 3, 4}},
        {"one behind", {}, 3, 1, {0, 1, 2, 3, 4, 10}, {0, 2, 3, 4, 10}},
        {"one ahead", {}, 1, 3, {0, 1, 2, 4, 10}, {0, 1, 2, 4, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Registry<int> reg;
        for (int v = 0; v < 5; ++v) reg.add(v);
        std::vector<int> visited;
        reg.walk([&](int& v) {
            // Copied first, because adding to or removing from the registry can change what the
            // reference v refers to.
            int me = v;
            visited.push_back(me);
            if (me == 2) reg.add(10);  // appended during the walk: reached by the same walk
            if (std::count(c.selfRemoving.begin(), c.selfRemoving.end(), me)) reg.removeFirst([me](int e) { return e == me; });
            if (me == c.visitor) reg.removeFirst([&c](int e) { return e == c.victim; });
        });
        EXPECT_EQ(visited, c.visited);
        EXPECT_EQ(reg.items, c.left);
        // The walk has to clear its flag again, even when its entries changed the registry or
        // emptied it.
        EXPECT_FALSE(reg.walking);
    }
}

// --- creation ---------------------------------------------------------------------------------

struct Figures_ : ActorsFixture {};

TEST_F(Figures_, NeuAppendsAFigureWithOneLoadedWeapon) {
    FigurRef first = Tfigur::neu(0, 0, 0);
    FigurRef f = Tfigur::neu(96, 160, 3);
    ASSERT_EQ(Figures.size(), 2u);
    EXPECT_EQ(Figures.items.back(), f);
    EXPECT_EQ(f->X, 96);
    EXPECT_EQ(f->Y, 160);
    EXPECT_EQ(f->Art, 3);
    EXPECT_EQ(f->HP, 100);
    EXPECT_EQ(f->Side, 0);
    EXPECT_EQ(f->Time, 0);
    EXPECT_EQ(f->EP, 0);
    EXPECT_EQ(f->T, 0);
    ASSERT_GE(f->weapon, 0);
    ASSERT_LE(f->weapon, 4);
    // The other four counts are 0, not -1. A count of 0 still allows one shot, since ammunition
    // runs down to -1.
    for (int k = 0; k < 5; ++k) EXPECT_EQ(f->weapons[size_t(k)], k == f->weapon ? 100000 : 0);
}

TEST_F(Figures_, NeuPicksEveryWeaponKind) {
    int seen[5] = {};
    // With five kinds equally likely, 200 figures give about 40 of each, so a floor of 20 leaves
    // wide room for chance.
    for (int n = 0; n < 200; ++n) ++seen[Tfigur::neu(0, 0, 1)->weapon];
    for (int k = 0; k < 5; ++k) EXPECT_GT(seen[k], 20) << k;
}

// --- death --------------------------------------------------------------------------------------

TEST_F(Figures_, AnEnemyDyingMidWalkLeavesOnceAndTheNextIsStillUpdatedOnce) {
    // A cell is 64 pixels wide, so cells 10 to 50 are ground from about 640 to 3200 both ways.
    // That covers the places and steps used here; without ground an enemy could not step.
    ground(10, 10, 50, 50);
    FigurRef a = makeEnemy(2000, 2200, 3);
    FigurRef dying = makeEnemy(2100, 2200, 3);
    FigurRef c = makeEnemy(2200, 2200, 3);
    makePlayer(2000, 2000);
    // Death needs life below zero. The dying enemy stands between two others, so a walk that lost
    // its place on removal would show in c, the one after it.
    dying->HP = -1;
    float cx = c->X, cy = c->Y;
    Tfigur::all();
    // The order of the survivors is kept, which matters because hits and drawing follow it.
    EXPECT_EQ(Figures.items, (std::vector<FigurRef>{a, c, Player}));
    EXPECT_NEAR(std::hypot(c->X - cx, c->Y - cy), 1.0, 1e-3);  // one step backward, not two
    EXPECT_EQ(images("figur4.png").size(), 3u);                 // the dying one is drawn once more
    EXPECT_EQ(rec.calls(Call::Rect).size(), 6u);                // ... with its life bar
    EXPECT_EQ(Shots.size(), 3u);                                // ... and still fires
    EXPECT_EQ(plays("t.ogg"), 1);
    EXPECT_EQ(Player->EP, 10);
    // The second walk shows that the death is paid for once: no further sound, no further points
    // and one image fewer.
    rec.clearLog();
    Tfigur::all();
    EXPECT_EQ(Figures.size(), 3u);
    EXPECT_EQ(images("figur4.png").size(), 2u);
    EXPECT_EQ(plays("t.ogg"), 0);
    EXPECT_EQ(Player->EP, 10);
}

TEST_F(Figures_, AFarEnemyDiesWithFiftyOneBloodRequestsTheSoundAndTenPoints) {
    ground(10, 10, 50, 50);
    makePlayer(2000, 2000);
    FigurRef dying = makeEnemy(2000, 3500, 3);  // 1500 pixels away
    dying->HP = -0.5f;
    // The step is run from a known seed and the 51 requests are then repeated from the same seed.
    // If the decals and the next number agree, the step asked for blood just as often, at the same
    // place, and drew no other numbers.
    plat::seed(5);
    Tfigur::all();
    // Has to be read right after the walk, before anything else draws from the generator.
    int after = nextDraw();
    // A copy, since the list is cleared for the replay.
    std::vector<Tblood> made = BloodDecals;

    BloodDecals.clear();
    plat::seed(5);
    for (int n = 0; n < 51; ++n) Tblood::neu(2000, 3500);
    EXPECT_EQ(nextDraw(), after);  // the same number of random requests
    ASSERT_EQ(BloodDecals.size(), made.size());
    for (size_t i = 0; i < made.size(); ++i) {
        const Tblood &want = BloodDecals[i], &got = made[i];
        EXPECT_EQ(std::make_tuple(got.X, got.Y, got.R, got.s), std::make_tuple(want.X, want.Y, want.R, want.s));
    }

    EXPECT_EQ(Figures.items, std::vector<FigurRef>{Player});
    EXPECT_EQ(plays("t.ogg"), 1);
    EXPECT_EQ(Player->EP, 10);
    EXPECT_TRUE(images("figur4.png").empty());  // out of range: not drawn
    // Out of range the enemy neither fires nor is drawn, yet its death is still handled, so a
    // figure killed far away does not linger in the registry.
    EXPECT_EQ(Shots.size(), 0u);
    EXPECT_EQ(dying->Y, 3500);
}

TEST_F(Figures_, LifeAtExactlyZeroIsStillLife) {
    ground(10, 10, 50, 50);
    FigurRef enemy = makeEnemy(2100, 2000, 0);
    makePlayer(2000, 2000);
    // Zero is the edge of the rule: -0.5 kills in the neighbouring tests, 0 does not, for enemy
    // and player alike.
    enemy->HP = 0;
    Player->HP = 0;
    Tfigur::all();
    EXPECT_EQ(Figures.size(), 2u);
    EXPECT_EQ(GameOver, 0);
    EXPECT_EQ(plays("t.ogg"), 0);
}

TEST_F(Figures_, ThePlayersDeathEndsTheGameButKeepsItInPlaceAndDrawn) {
    ground(10, 10, 50, 50);
    makePlayer(2000, 2000);
    Player->HP = -0.5f;
    Tfigur::all();
    EXPECT_EQ(GameOver, 1);
    // The player stays registered after death, unlike an enemy, so code that goes through Player
    // or the registry still finds it in the frames after GameOver is set.
    EXPECT_EQ(Figures.items, std::vector<FigurRef>{Player});
    auto drawn = images("figur1.png");
    ASSERT_EQ(drawn.size(), 1u);
    // The camera is centred on the player, which puts it in the middle of the 800 x 600 screen.
    EXPECT_EQ(std::make_pair(drawn[0].a, drawn[0].b), std::make_pair(400.0, 300.0));
    EXPECT_TRUE(rec.calls(Call::Rect).empty());  // the player has no life bar
    EXPECT_EQ(Player->EP, 0);
}

// --- range ----------------------------------------------------------------------------------------

TEST_F(Figures_, AnEnemyAtExactlyOneThousandPixelsSleeps) {
    ground(0, 0, 80, 80);
    // Range means a straight distance strictly under 1000. From (1400, 1200) the player is 600 and
    // 800 away, exactly 1000, so the enemy sleeps; from (1401, 1200) it is 599 and 800, about
    // 999.2, and it wakes.
    struct Case {
        int x, y;
        bool awake;
    } cases[] = {{3000, 2000, false}, {2999, 2000, true}, {2000, 1000, false}, {2000, 1001, true}, {1400, 1200, false}, {1401, 1200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        resetActors();
        rec.clearLog();
        FigurRef enemy = makeEnemy(c.x, c.y, 3);
        makePlayer(2000, 2000);
        Tfigur::all();
        // Side starts at 0, so a turn shows as a nonzero value. This holds because no waking row
        // has the player straight above, where the new facing would be 0 as well.
        EXPECT_EQ(enemy->Side != 0, c.awake);
        EXPECT_EQ(enemy->X != c.x || enemy->Y != c.y, c.awake);
        EXPECT_EQ(images("figur4.png").size(), c.awake ? 1u : 0u);
    }
}

// --- turning and moving by kind ----------------------------------------------------------------

TEST_F(Figures_, KindOneEasesHalfwayAndStopsOneDegreeShort) {
    ground(10, 10, 50, 50);
    FigurRef enemy = makeEnemy(2000, 2000, 1);
    makePlayer(2500, 2000);  // straight to its right: aim 90
    std::vector<int> sides;
    for (int n = 0; n < 8; ++n) Tfigur::all(), sides.push_back(enemy->Side);
    // Each turn is the mean of facing and aim, cut to a whole number: (0 + 90) / 2 = 45, (45 + 90)
    // / 2 = 67.5, so 67. At 89 the mean is 89.5, which is cut back to 89, so the aim itself is not
    // reached.
    EXPECT_EQ(sides, (std::vector<int>{45, 67, 78, 84, 87, 88, 89, 89}));
    EXPECT_EQ(enemy->X, 2000);  // kind 1 stands
}

TEST_F(Figures_, HalfwayTurnsCrossTheSeamTheLongWay) {
    ground(10, 10, 50, 50);
    for (int art : {1, 2}) {
        SCOPED_TRACE(art);
        resetActors();
        FigurRef enemy = makeEnemy(2000, 2000, art);
        enemy->Side = 260;
        makePlayer(1900, 1999);  // aim just past the seam: -89.4
        Tfigur::all();
        // (260 - 89.4) / 2 = 85.3, cut to 85. The raw angles are averaged without wrapping, so
        // although the aim is only some 11 degrees from 260, the enemy swings away from it.
        EXPECT_EQ(enemy->Side, 85);
    }
}

// The halfway rule truncates toward zero: a sum of -101 turns to -50, not -51.
TEST_F(Figures_, HalfwayTurnsTruncateTowardZero) {
    ground(10, 10, 50, 50);
    struct Case {
        int side, px, py, expected;  // the enemy stands at (2000, 2000)
    } cases[] = {
        {-101, 2000, 1500, -50},  // aim 0: (-101 + 0) / 2 = -50.5
        {-301, 2500, 2000, -105},  // aim 90: -105.5
        {-150, 2300, 1700, -52},   // aim 45: -52.5
        {-7, 1500, 2000, 131},     // aim 270: 131.5
    };
    // Kinds 1 and 2 share the turning rule and differ in their steps, so the same rows serve both.
    for (int art : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("kind " + std::to_string(art) + " from " + std::to_string(c.side));
            resetActors();
            FigurRef enemy = makeEnemy(2000, 2000, art);
            enemy->Side = c.side;
            makePlayer(c.px, c.py);
            Tfigur::all();
            EXPECT_EQ(enemy->Side, c.expected);
        }
    }
}

TEST_F(Figures_, EachKindTurnsAndStepsItsOwnWay) {
    ground(10, 10, 50, 50);
    // With the player straight below, the aim is 180. Kind 0 keeps its facing, kinds 1 and 2 turn
    // halfway to 90, the rest face the player at once. Seen from that facing, kinds 2 and 3 step
    // back and kind 4 steps to its left. The kind 5 rows lie at remainders 0, 1000, 2999 and 0 of
    // a 3000 ms cycle, so they cover both ends of its phases.
    struct Case {
        int art;
        int32_t clock;
        int side;
        float dx, dy;  // the step, with the player straight below
    } cases[] = {
        {0, plat::clockStart, 0, 0, 0},     {1, plat::clockStart, 90, 0, 0},   {2, plat::clockStart, 90, -1, 0},
        {3, plat::clockStart, 180, 0, -1},  {4, plat::clockStart, 180, 1, 0},  {5, 999000, 180, 3, 0},
        {5, 1000000, 180, -2, -2},          {5, 1001999, 180, -3, 1},          {5, 1002000, 180, 3, 0},
        {5, -1000, 180, 0, 0},  // past the 32-bit clock the phase is negative: no step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.art) + " at " + std::to_string(c.clock));
        resetActors();
        // Set for each row, because the step of kind 5 depends on the clock.
        Input.clock = c.clock;
        FigurRef enemy = makeEnemy(2000, 2000, c.art);
        makePlayer(2000, 2600);
        Tfigur::all();
        EXPECT_EQ(enemy->Side, c.side);
        EXPECT_NEAR(enemy->X - 2000, c.dx, 1e-3);
        EXPECT_NEAR(enemy->Y - 2000, c.dy, 1e-3);
    }
}

TEST_F(Figures_, FacingFollowsThePlayerExactly) {
    ground(10, 10, 50, 50);
    // Angles run clockwise from 0 straight up. Straight left is 270, but left and a little up is
    // counted from the other end, near -90, so the aim lies above -90 and up to 270. The last row
    // is -45.1 and becomes -45.
    struct Case {
        int px, py, side;
    } cases[] = {{2000, 2500, 180}, {1500, 2000, 270}, {2000, 1500, 0}, {2500, 2000, 90}, {2300, 2300, 135}, {1700, 1701, -45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
        resetActors();
        FigurRef enemy = makeEnemy(2000, 2000, 3);
        makePlayer(c.px, c.py);
        Tfigur::all();
        EXPECT_EQ(enemy->Side, c.side);
    }
}

// --- move -----------------------------------------------------------------------------------------

TEST_F(Figures_, MoveStepsSlidesOrStands) {
    // From cell (10, 10) at (640, 640), move(40, 40) facing up aims at (680, 600), cell (11, 9).
    struct Case {
        const char* name;
        float x, y;
        // The cells laid as ground. (680, 600) is 10.6 by 9.4 cells, which rounds to (11, 9). In
        // the horizontal slide both (11, 10) and (10, 9) are ground and the figure ends at (680,
        // 640), so the sideways slide is tried before the vertical one.
        std::vector<std::pair<int, int>> land;
        float ex, ey;
    } cases[] = {
        {"full step", 640, 640, {{10, 10}, {11, 9}}, 680, 600},
        {"full step onto land only", 640, 640, {{11, 9}}, 680, 600},
        {"horizontal slide", 640, 640, {{10, 10}, {11, 10}, {10, 9}}, 680, 640},
        {"vertical slide", 640, 640, {{10, 10}, {10, 9}}, 640, 600},
        {"standstill", 640, 640, {{10, 10}}, 640, 640},
        {"out of the grid counts as free", 131008, 640, {}, 131048, 600},
        {"a slide needs land, not the outside", 640, -130, {{10, 0}}, 640, -90},
        {"no slide into the outside", 640, -130, {}, 640, -130},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ground of the row before has to go as well, which is why this is not resetActors:
        // with (11, 9) left over, the horizontal slide would become a full step.
        resetGame();
        for (auto [x, y] : c.land) cellAt(x, y) = 1;
        FigurRef f = Tfigur::neu(0, 0, 0);
        f->X = c.x, f->Y = c.y;
        // The rows that start above the grid move down instead, from y -130 to y -90. That still
        // counts as row 0, while -130 lies outside, so one slide ends on a cell and the other
        // outside the grid.
        f->move(40, c.y < 0 ? -40 : 40);
        EXPECT_NEAR(f->X, c.ex, 1e-3);
        EXPECT_NEAR(f->Y, c.ey, 1e-3);
    }
}

TEST_F(Figures_, MoveIsRelativeToTheFacing) {
    ground(0, 0, 60, 60);
    // The first number of move goes to the figure's right, the second forward. Facing 90, forward
    // is +x and left is up the screen, so move(-3, 0) changes y by -3.
    struct Case {
        int side, a, b;
        float dx, dy;
    } cases[] = {{0, 0, 3, 0, -3}, {0, 0, -2, 0, 2}, {0, 3, 0, 3, 0}, {90, 0, 3, 3, 0}, {90, -3, 0, 0, -3}, {180, 0, 3, 0, 3}, {-90, 0, 3, -3, 0}};
    for (const Case& c : cases) {
        FigurRef f = Tfigur::neu(2000, 2000, 0);
        f->Side = c.side;
        f->move(c.a, c.b);
        EXPECT_NEAR(f->X - 2000, c.dx, 1e-4) << c.side << " " << c.a << " " << c.b;
        EXPECT_NEAR(f->Y - 2000, c.dy, 1e-4) << c.side << " " << c.a << " " << c.b;
    }
}

// --- firing -------------------------------------------------------------------------------------

TEST_F(Figures_, EnemiesFireOnlyWithinThirtyTwoPixelsOfTheScreen) {
    ground(10, 10, 50, 50);
    // The player at (2000, 2000) puts the screen's corner at (1600, 1700).
    struct Case {
        // The other two limits are 1600 + 800 + 32 = 2432 and 1700 + 600 + 32 = 2332. A place
        // right on a limit does not fire, one pixel inside does.
        int x, y;
        bool fires;
    } cases[] = {{1568, 2000, false}, {1569, 2000, true}, {2432, 2000, false}, {2431, 2000, true},
                 {2000, 1668, false}, {2000, 1669, true}, {2000, 2332, false}, {2000, 2331, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        resetActors();
        // Kind 0 takes no step, so the place in the row is the place the test for firing sees.
        FigurRef enemy = makeEnemy(c.x, c.y, 0);
        makePlayer(2000, 2000);
        Tfigur::all();
        ASSERT_EQ(Shots.size(), c.fires ? 1u : 0u);
        EXPECT_EQ(enemy->weapons[0], c.fires ? 99999 : 100000);
        if (!c.fires) continue;
        EXPECT_EQ(Shots.items[0]->f, enemy);
        EXPECT_EQ(Shots.items[0]->r, 180);  // kind 0 faces up: -Side + 180
    }
}

// The on-screen test for firing looks at where this frame's step took the enemy, and the shot
// leaves from there. With the player at (2000, 2000) firing needs x above 1568, y above 1668.
TEST_F(Figures_, AnEnemyFiresFromWhereItsStepTookIt) {
    ground(10, 10, 50, 50);
    struct Case {
        const char* name;
        int art;
        int32_t clock;
        // Where the enemy stands before its step. Facing right, a kind 5 enemy has its right hand
        // down the screen, so two back and two right take (1571, 2000) to (1569, 2002). Facing
        // down, its right hand is at smaller x, so one forward and three right take (2000, 1668)
        // to (1997, 1669).
        float x, y;
        bool fires;
        float muzzleX, muzzleY;
    } cases[] = {
        {"kind 3 backs out of reach", 3, plat::clockStart, 1569, 2000, false, 0, 0},
        {"kind 3 backs to the edge", 3, plat::clockStart, 1570, 2000, true, 1569, 2000},
        {"kind 5 steps back and right, out of reach", 5, 1000000, 1570, 2000, false, 0, 0},
        {"kind 5 steps back and right, to the edge", 5, 1000000, 1571, 2000, true, 1569, 2002},
        {"kind 5 steps forward and right, into reach", 5, 1001000, 2000, 1668, true, 1997, 1669},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetActors();
        Input.clock = c.clock;
        FigurRef enemy = makeEnemy(0, 0, c.art);
        enemy->X = c.x, enemy->Y = c.y;
        makePlayer(2000, 2000);
        Tfigur::all();
        ASSERT_EQ(Shots.size(), c.fires ? 1u : 0u);
        if (c.fires) {
            EXPECT_EQ(std::make_pair(Shots.items[0]->x, Shots.items[0]->y), std::make_pair(c.muzzleX, c.muzzleY));
        }
    }
}

// --- drawing --------------------------------------------------------------------------------------

TEST_F(Figures_, AnEnemyIsDrawnRotatedWithItsLifeBar) {
    ground(10, 10, 50, 50);
    FigurRef enemy = makeEnemy(2100, 2050, 0);
    enemy->HP = 37.5f;
    enemy->Side = 30;         // kind 0 never turns
    enemy->weapons[0] = -1;  // nor fires here, so nothing sounds between the draws
    makePlayer(2000, 2000);
    Tfigur::all();
    // The rotation goes back to 0 before the life bar, so the bar stays upright. The green part is
    // as wide as the life, one pixel a point: 37.5 here. The red part behind it is 102 x 16, one
    // pixel larger on each side than a full bar of 100 x 14.
    std::vector<Call> want = {
        {Call::Rotation, 30, 0, 0, 0, ""},     {Call::Color, 255, 255, 255, 0, ""}, {Call::Image, 500, 350, 0, 0, "figur1.png"},
        {Call::Rotation, 0, 0, 0, 0, ""},      {Call::Color, 255, 0, 0, 0, ""},     {Call::Rect, 449, 302, 102, 16, ""},
        {Call::Color, 0, 255, 0, 0, ""},       {Call::Rect, 450, 303, 37.5, 14, ""},
    };
    ASSERT_GE(rec.log.size(), want.size() + 1);
    for (size_t i = 0; i < want.size(); ++i) {
        SCOPED_TRACE(i);
        const Call& got = rec.log[i + 1];  // after the walk's white
        EXPECT_EQ(got.op, want[i].op);
        EXPECT_EQ(std::vector<double>({got.a, got.b, got.c, got.d}), std::vector<double>({want[i].a, want[i].b, want[i].c, want[i].d}));
        EXPECT_EQ(got.text, want[i].text);
    }
}

TEST_F(Figures_, ThePointerStandsOnARingAroundThePlayerTowardTheEnemy) {
    ground(10, 10, 50, 50);
    struct Case {
        int x, y;
        // The line starts 70 pixels from the player's place on the screen and ends 100 pixels
        // away, whatever the enemy's distance. For an enemy at 45 degrees both lengths are split
        // evenly between x and y, hence the root of one half.
        double x1, y1, x2, y2;
    } cases[] = {
        {2200, 2000, 470, 300, 500, 300},  // right of the player, who stands at screen (400, 300)
        {2000, 1800, 400, 230, 400, 200},  // above
        {1900, 2100, 400 - 70 * M_SQRT1_2, 300 + 70 * M_SQRT1_2, 400 - 100 * M_SQRT1_2, 300 + 100 * M_SQRT1_2},
        {1100, 2000, 330, 300, 300, 300},  // off screen but in range: the pointer still shows it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        resetActors();
        rec.clearLog();
        makeEnemy(c.x, c.y, 0);
        makePlayer(2000, 2000);
        Tfigur::all();
        auto lines = rec.calls(Call::Line);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NEAR(lines[0].a, c.x1, 1e-9);
        EXPECT_NEAR(lines[0].b, c.y1, 1e-9);
        EXPECT_NEAR(lines[0].c, c.x2, 1e-9);
        EXPECT_NEAR(lines[0].d, c.y2, 1e-9);
        // Drawn after the life bar: still green, not rotated.
        auto line = std::find_if(rec.log.begin(), rec.log.end(), [](const Call& k) { return k.op == Call::Line; });
        // A reverse iterator made from the line's position begins at the call just before it, so
        // the search finds the setting in force when the line was drawn.
        auto colour = std::find_if(std::make_reverse_iterator(line), rec.log.rend(), [](const Call& k) { return k.op == Call::Color; });
        auto rotation = std::find_if(std::make_reverse_iterator(line), rec.log.rend(), [](const Call& k) { return k.op == Call::Rotation; });
        EXPECT_EQ(std::make_tuple(colour->a, colour->b, colour->c), std::make_tuple(0.0, 255.0, 0.0));
        EXPECT_EQ(rotation->a, 0);
    }
}
