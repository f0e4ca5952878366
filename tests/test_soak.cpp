// A long game on the recording backend with a scripted player, checking at every frame
// what must always hold. The test command also runs it under the sanitizers.
#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <unordered_set>

#include "app_fixture.h"
#include "world/world.h"

struct Soak : AppFixture {
    // Held as shared handles: a figure that leaves the registry may have no other owner left.
    std::vector<FigurRef> before;
    std::unordered_set<FigurRef> gone;
    int deaths = 0, pickups = 0;
    // The shots before the frame, held so that none of their memory is reused for a new one;
    // the player's facing and Enter as the frame's requests saw them.
    std::vector<std::shared_ptr<tshot>> shotsBefore;
    int sideBefore = 0;
    bool buttonHeld = false, enterHeld = false;
    int launched[5] = {}, fragments = 0;

    void useShippedMap() {
        std::string text;
        ASSERT_TRUE(plat::readFile(std::string(TERVANA_SOURCE_DIR) + "/data/map.txt", text));
        writeText("map.txt", text);
    }

    // A land cell with ocean to its right, where walking right leads off the island.
    static bool coastCell(int& cx, int& cy) {
        for (int i = 0; i < 100000; ++i) {
            int x = plat::rnd(1, 2046), y = plat::rnd(1, 2046);
            if (TMap::getpos(x, y) == 1 && cellAt(x + 1, y) == 2) return cx = x, cy = y, true;
        }
        return false;
    }

    // Walks, turns and fires in phases of 300 frames, trying every weapon.
    void script(int frame) {
        int phase = frame / 300;
        rec.held.clear();
        rec.buttons.clear();
        static const int moves[][2] = {{'W', 0}, {'A', 'W'}, {plat::KeyDown, 'D'}, {plat::KeyUp, plat::KeyLeft}, {'S', 0}};
        for (int key : moves[phase % 5])
            if (key) rec.held.insert(key);
        rec.held.insert('1' + phase % 5);
        if (frame % 7 < 5) rec.buttons.insert(1);
        if (phase % 4 == 3 && frame % 11 == 0) rec.held.insert(plat::KeyEnter);
        rec.pointerX = ScreenWidth / 2 + (phase % 3 == 0 ? 2 : phase % 3 == 1 ? -3 : 0);
    }

    // Refills ammunition and life now and then, sometimes moves the player to the coast facing
    // the ocean, so the walk also meets the island's edge, and sometimes right next to an
    // enemy (where enemies stand the ground is free), so that fights and deaths happen often.
    void help(int frame) {
        if (frame % 250 == 0)
            for (auto& w : Player->weapons) w = std::max(w, 300);
        if (Player->HP < 300) Player->HP = 1000;
        GameOver = 0;
        int cx, cy;
        if (frame % 3000 == 1500 && coastCell(cx, cy)) {
            Player->X = float(cx * 64), Player->Y = float(cy * 64);
            Player->Side = 90;
        } else if (frame % 200 == 100 && Figures.size() > 1) {
            const Tfigur& enemy = *Figures.items[size_t(plat::rnd(0, int(Figures.size()) - 2))];
            Player->X = enemy.X, Player->Y = enemy.Y;
        }
    }

    void checkDepartures() {
        if (Figures.size() == before.size()) return;
        std::unordered_set<Tfigur*> now;
        for (auto& f : Figures.items) now.insert(f.get());
        for (const FigurRef& f : before) {
            if (now.count(f.get())) continue;
            EXPECT_LT(f->HP, 0) << "a figure left without dying";
            EXPECT_TRUE(gone.insert(f).second) << "a figure left twice";
            ++deaths;
        }
    }

    // Every shot asked for in the frame has taken one step along its direction s at its kind's
    // launch speed. It started at its owner's truncated position, heading along the owner's
    // facing (within kind 0's spread and kind 4's wobble), of the kind its requester fires;
    // only a bomb's fragment starts elsewhere: where that owner's bomb stands after its step.
    void checkNewShots() {
        static const double speed[] = {8, 3, 7, 3, 5}, leeway[] = {5, 0, 0, 0, 2};
        std::unordered_set<const tshot*> old;
        for (auto& s : shotsBefore) old.insert(s.get());
        for (auto& shot : Shots.items) {
            const tshot& s = *shot;
            if (old.count(&s)) continue;
            double x0 = s.x - speed[s.art] * plat::sinDeg(s.s), y0 = s.y - speed[s.art] * plat::cosDeg(s.s);
            auto startsAt = [&](double x, double y) { return std::abs(x0 - std::trunc(x)) < 0.1 && std::abs(y0 - std::trunc(y)) < 0.1; };
            bool fragment = s.art == 0 && std::any_of(shotsBefore.begin(), shotsBefore.end(), [&](const std::shared_ptr<tshot>& b) {
                                return b->art == 3 && b->f == s.f && startsAt(b->x, b->y);
                            });
            if (fragment) {
                ++fragments;
                continue;
            }
            const Tfigur& owner = *s.f;
            ASSERT_TRUE(startsAt(owner.X, owner.Y)) << "a kind " << s.art << " shot starts at (" << x0 << ", " << y0
                                                    << "), its owner stands at (" << owner.X << ", " << owner.Y << ")";
            bool byPlayer = s.f == Player;
            double facing = byPlayer ? sideBefore : owner.Side;
            double fx = plat::sinDeg(facing), fy = -plat::cosDeg(facing), dx = plat::sinDeg(s.s), dy = plat::cosDeg(s.s);
            double off = std::abs(std::atan2(fx * dy - fy * dx, fx * dx + fy * dy)) * 180 / M_PI;
            ASSERT_LE(off, leeway[s.art] + 0.01) << "a kind " << s.art << " shot leaves " << off << " degrees off its owner's facing";
            if (byPlayer) {
                bool asked = (buttonHeld && s.art == Player->weapon) || (enterHeld && s.art == 0);
                ASSERT_TRUE(asked) << "the player fired kind " << s.art << " with weapon " << Player->weapon << " selected";
            } else {
                ASSERT_EQ(s.art, owner.weapon) << "an enemy fired another kind than its weapon";
            }
            ++launched[s.art];
        }
    }

    void checkFrame() {
        checkDepartures();
        checkNewShots();
        EXPECT_EQ(Player->EP, 10 * deaths + pickups);
        int32_t walkedAt = rec.clock - rec.clockStepPerPresent;  // the clock moves on at present
        for (auto& s : Shots.items) EXPECT_LE(walkedAt - s->t, 2000);
        int cx = int((Player->X + 32) / 64), cy = int((Player->Y + 32) / 64);
        EXPECT_NE(TMap::getpos(cx, cy), -1) << "the player stands in a blocked cell";
        EXPECT_EQ(Figures.items.back(), Player);
        EXPECT_LE(rec.liveCanvases(), 20) << "the ground's pool grew";  // the chunks that can meet a 1024 x 768 view
    }
};

TEST_F(Soak, ThirtyThousandFramesKeepTheRules) {
    useShippedMap();
    rec.logging = false;
    rec.clockStepPerPresent = 17;
    rec.canvases = true;  // the ground from its chunks, the decals drawn into them
    ASSERT_EQ(Tapp::laden(), 0);
    std::set<int> figureKinds, itemKinds;
    for (auto& f : Figures.items) figureKinds.insert(f->Art);
    for (auto& i : Items.items) itemKinds.insert(i.Art);
    EXPECT_EQ(figureKinds, (std::set<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(itemKinds, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
    startPlay();
    for (int frame = 0; frame < 30000 && !HasFailure(); ++frame) {
        script(frame);
        help(frame);
        before.clear();
        before.assign(Figures.items.begin(), Figures.items.end());
        size_t items = Items.size();
        shotsBefore.assign(Shots.items.begin(), Shots.items.end());
        sideBefore = Player->Side;
        buttonHeld = rec.buttons.count(1) != 0;
        enterHeld = rec.held.count(plat::KeyEnter) != 0;
        playFrame();
        pickups += int(items - Items.size());
        checkFrame();
    }
    EXPECT_GT(deaths, 0);
    EXPECT_GT(pickups, 0);
    for (int kind = 0; kind < 5; ++kind) EXPECT_GT(launched[kind], 0) << "no shot of kind " << kind;
    EXPECT_GT(fragments, 0);
    std::cout << "soak: " << deaths << " enemy deaths, " << pickups << " pick-ups, " << BloodDecals.size()
              << " decals, score " << Player->EP << ", shots by kind " << launched[0] << " " << launched[1] << " "
              << launched[2] << " " << launched[3] << " " << launched[4] << ", " << fragments << " fragments\n";
    rec.held.clear();
    rec.hits[plat::KeyEscape] = 1;
    playFrame();
    EXPECT_EQ(GameOver, 2);
    rec.hits[plat::KeyEnter] = 1;
    EXPECT_TRUE(scoreFrame());
}
