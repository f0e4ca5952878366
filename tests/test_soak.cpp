// A long game on the recording backend with a scripted player, checking at every frame
// what must always hold. The test command also runs it under the sanitizers.
#include <algorithm>
#include <iostream>
#include <unordered_set>

#include "app_fixture.h"
#include "world/world.h"

struct Soak : AppFixture {
    // Held as shared handles: a figure that leaves the registry may have no other owner left.
    std::vector<FigurRef> before;
    std::unordered_set<FigurRef> gone;
    int deaths = 0, pickups = 0;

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

    void checkFrame() {
        checkDepartures();
        EXPECT_EQ(Player->EP, 10 * deaths + pickups);
        int32_t walkedAt = rec.clock - rec.clockStepPerPresent;  // the clock moves on at present
        for (auto& s : Shots.items) EXPECT_LE(walkedAt - s->t, 2000);
        int cx = int((Player->X + 32) / 64), cy = int((Player->Y + 32) / 64);
        EXPECT_NE(TMap::getpos(cx, cy), -1) << "the player stands in a blocked cell";
        EXPECT_EQ(Figures.items.back(), Player);
    }
};

TEST_F(Soak, ThirtyThousandFramesKeepTheRules) {
    useShippedMap();
    rec.logging = false;
    rec.clockStepPerPresent = 17;
    ASSERT_EQ(Tapp::laden(), 0);
    startPlay();
    for (int frame = 0; frame < 30000 && !HasFailure(); ++frame) {
        script(frame);
        help(frame);
        before.clear();
        before.assign(Figures.items.begin(), Figures.items.end());
        size_t items = Items.size();
        playFrame();
        pickups += int(items - Items.size());
        checkFrame();
    }
    EXPECT_GT(deaths, 0);
    EXPECT_GT(pickups, 0);
    std::cout << "soak: " << deaths << " enemy deaths, " << pickups << " pick-ups, " << BloodDecals.size()
              << " decals, score " << Player->EP << "\n";
    rec.held.clear();
    rec.hits[plat::KeyEscape] = 1;
    playFrame();
    EXPECT_EQ(GameOver, 2);
    rec.hits[plat::KeyEnter] = 1;
    EXPECT_TRUE(scoreFrame());
}
