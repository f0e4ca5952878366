// Pick-up items: reach, effects, several in one frame, drawing.
#include <array>

#include "test_actors.h"

using plat::Call;

// Checks the item pass, TItem::all, which draws the items on the ground, gives those close to the
// player to it and takes them out of Items. The tests set up the player first, since the pass
// measures from it and makePlayer also centres the camera. They then lay items with TItem::neu,
// run one pass and read the player's life, ammunition and points next to the recorder's log.
struct Items_ : ActorsFixture {};

TEST_F(Items_, PickUpReachIsUnderTheRootOfFourThousand) {
    // The squared distance must be under 4000. From (160, 120) it is 60 * 60 + 20 * 20 = 4000,
    // just too far; from (159, 120) it is 3881. Straight below, 64 pixels give 4096 and 63 give
    // 3969.
    struct Case {
        int px, py;
        bool taken;
    } cases[] = {{160, 120, false}, {159, 120, true}, {40, 80, false}, {41, 80, true}, {100, 164, false}, {100, 163, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.px) + "," + std::to_string(c.py));
        resetActors();
        makePlayer(c.px, c.py);
        TItem::neu(100, 100, 2);
        TItem::all();
        EXPECT_EQ(Items.size(), c.taken ? 0u : 1u);
        EXPECT_EQ(Player->EP, c.taken ? 1 : 0);
        EXPECT_EQ(Player->weapons[0], c.taken ? 1500 : 1000);
    }
}

TEST_F(Items_, EachKindGivesItsShareToThePlayer) {
    struct Case {
        int kind;
        float hp;
        // Kinds 2 to 6 feed weapons 0 to 4. The share is added to the count as it stands, and an
        // empty weapon stands at -1, so 250 rounds make 249.
        std::array<int32_t, 5> weapons;
    } cases[] = {
        {0, 1050, {1000, -1, -1, -1, -1}}, {1, 1250, {1000, -1, -1, -1, -1}}, {2, 1000, {1500, -1, -1, -1, -1}},
        {3, 1000, {1000, 249, -1, -1, -1}}, {4, 1000, {1000, -1, 165, -1, -1}}, {5, 1000, {1000, -1, -1, 124, -1}},
        {6, 1000, {1000, -1, -1, -1, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        resetActors();
        makePlayer(2000, 2000);
        TItem::neu(2010, 2010, c.kind);
        TItem::all();
        EXPECT_EQ(Player->HP, c.hp);
        EXPECT_EQ(Player->weapons, c.weapons);
        EXPECT_EQ(Player->EP, 1);
    }
}

TEST_F(Items_, EveryItemInReachGoesInOneFrameAndIsDrawnOnceMore) {
    makePlayer(2000, 2000);
    Player->HP = -5;  // items act on the player whatever its life
    TItem::neu(2000, 2030, 0);
    TItem::neu(2500, 2000, 1);  // out of reach
    TItem::neu(1980, 2000, 0);
    TItem::neu(2000, 1960, 4);
    TItem::all();
    ASSERT_EQ(Items.size(), 1u);
    EXPECT_EQ(Items.items[0].Art, 1);
    // Two items of kind 0 give 50 each: -5 + 100 = 95.
    EXPECT_EQ(Player->HP, 95);
    EXPECT_EQ(Player->weapons[2], 165);
    EXPECT_EQ(Player->EP, 3);
    EXPECT_EQ(images("firstaid.png").size(), 2u);
    EXPECT_EQ(images("shell4.png").size(), 1u);
    // A second pass shows that the taken items are neither drawn nor counted again.
    rec.clearLog();
    TItem::all();
    EXPECT_EQ(rec.calls(Call::Image).size(), 1u);
    EXPECT_EQ(Player->EP, 3);
}

TEST_F(Items_, EnemiesNeverTakeItems) {
    ground(10, 10, 50, 50);
    // Kind 0 stands still, so the enemy is still right on the item when the item pass runs.
    makeEnemy(2000, 2000, 0);
    makePlayer(2500, 2500);
    TItem::neu(2000, 2000, 0);
    Tfigur::all();
    TItem::all();
    EXPECT_EQ(Items.size(), 1u);
}

TEST_F(Items_, EveryItemIsDrawnAtItsRotationWhereverItLies) {
    makePlayer(2000, 2000);
    TItem::neu(2100, 1800, 5);
    TItem::neu(90000, -4000, 3);  // far off screen, still drawn
    ASSERT_EQ(Items.size(), 2u);
    for (const TItem& item : Items.items) {
        EXPECT_GE(item.r, 1);
        EXPECT_LE(item.r, 360);
    }
    rec.clearLog();
    TItem::all();
    // The screen's corner is at (1600, 1700), so (2100, 1800) is drawn at (500, 100) and (90000,
    // -4000) at (88400, -5700).
    std::vector<Call> want = {{Call::Rotation, double(Items.items[0].r), 0, 0, 0, ""},
                              {Call::Image, 500, 100, 0, 0, "shell5.png"},
                              {Call::Rotation, double(Items.items[1].r), 0, 0, 0, ""},
                              {Call::Image, 88400, -5700, 0, 0, "shell3.png"}};
    // Four calls are all there is: the pass does not turn the rotation back, so the last item's
    // stays set.
    ASSERT_EQ(rec.log.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(rec.log[i].op, want[i].op);
        EXPECT_EQ(std::make_pair(rec.log[i].a, rec.log[i].b), std::make_pair(want[i].a, want[i].b));
        EXPECT_EQ(rec.log[i].text, want[i].text);
    }
}

TEST_F(Items_, NeuReturnsZeroAndDrawsTheRotationFromTheDice) {
    plat::seed(4);
    EXPECT_EQ(TItem::neu(1, 2, 6), 0);
    // The same seed again: the rotation must be the first number neu drew.
    plat::seed(4);
    EXPECT_EQ(Items.items[0].r, plat::rnd(1, 360));
    EXPECT_EQ(std::make_tuple(Items.items[0].X, Items.items[0].Y, Items.items[0].Art), std::make_tuple(1, 2, 6));
}
