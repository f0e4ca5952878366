// Shots: firing gates, ammunition, the ownerless request, flight by kind, hits, expiry and the
// owner's lifetime.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <tuple>

#include "drawn.h"
#include "test_actors.h"

using plat::Call;

struct Shots_ : ActorsFixture {
    // A shot of `kind` flying from (x, y) in direction s, launched now by `owner`.
    static std::shared_ptr<tshot> launch(const FigurRef& owner, int kind, float x, float y, float s) {
        owner->weapons[size_t(owner->weapon)] = std::max(owner->weapons[size_t(owner->weapon)], 1000);
        owner->Time = 0;
        std::shared_ptr<tshot> shot;
        while (!(shot = tshot::neu(int(x), int(y), 0, kind, owner))) {}  // kind 4 fires by chance
        shot->x = x, shot->y = y, shot->s = s;
        return shot;
    }
    static std::vector<Tblood> decals() { return BloodDecals; }
    static bool sameDecals(const std::vector<Tblood>& a, const std::vector<Tblood>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Tblood& p, const Tblood& q) {
            return std::tie(p.X, p.Y, p.R, p.s) == std::tie(q.X, q.Y, q.R, q.s);
        });
    }
    // The plain rule written out: each shot, stepped straight down by 3 pixels from (x, y),
    // hits every figure but `owner` closer than 32 pixels, in registry order; a kill bleeds 51
    // decals at the figure, every hit one at the shot. Lowers `hp` and lays the decals.
    static int plainHits(const std::vector<std::pair<float, float>>& shotsAt, const Tfigur* owner, std::vector<float>& hp) {
        int hits = 0;
        for (auto [x, y] : shotsAt) {
            float fx = float(x + 3 * plat::sinDeg(0)), fy = float(y + 3 * plat::cosDeg(0));
            for (size_t i = 0; i < Figures.size(); ++i) {
                const Tfigur& f = *Figures.items[i];
                double dx = double(fx) - f.X, dy = double(fy) - f.Y;
                if (&f == owner || !(dx * dx + dy * dy < 1024)) continue;
                ++hits;
                hp[i] -= 6;
                if (hp[i] < 0)
                    for (int n = 0; n < 51; ++n) Tblood::neu(int(f.X), int(f.Y));
                Tblood::neu(int(fx), int(fy));
            }
        }
        return hits;
    }
};

// --- firing -------------------------------------------------------------------------------------

TEST_F(Shots_, KindsZeroToThreeWaitForTheirInterval) {
    struct Case {
        int kind, since;
        bool fires;
    } cases[] = {{0, 50, false}, {0, 51, true},   {1, 150, false},  {1, 151, true},
                 {2, 500, false}, {2, 501, true}, {3, 2000, false}, {3, 2001, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " after " + std::to_string(c.since) + " ms");
        resetActors();
        rec.clearLog();
        FigurRef owner = makeEnemy(100, 100, 0, c.kind);
        owner->Time = Input.clock - c.since;
        auto shot = tshot::neu(100, 100, 0, c.kind, owner);
        EXPECT_EQ(shot != nullptr, c.fires);
        EXPECT_EQ(Shots.size(), c.fires ? 1u : 0u);
        EXPECT_EQ(owner->Time, c.fires ? Input.clock : Input.clock - c.since);
        EXPECT_EQ(owner->weapons[size_t(c.kind)], c.fires ? 99999 : 100000);
        EXPECT_EQ(plays("s" + std::to_string(c.kind + 1) + ".ogg"), c.fires ? 1 : 0);
        if (!c.fires) continue;
        EXPECT_EQ(shot->f, owner);
        EXPECT_EQ(shot->art, c.kind);
        EXPECT_EQ(shot->g, c.kind);
        EXPECT_EQ(shot->t, Input.clock);
        const int damage[] = {3, 6, 9, 1};
        EXPECT_EQ(shot->hp, damage[c.kind]);
    }
}

TEST_F(Shots_, KindFourFiresOneRequestInSixteenWithAFireImageThenARotation) {
    FigurRef owner = makeEnemy(100, 100, 0, 4);
    const int requests = 16000;
    std::vector<std::pair<int, int>> fired;
    plat::seed(3);
    for (int n = 0; n < requests; ++n)
        if (auto s = tshot::neu(100, 100, 0, 4, owner)) fired.emplace_back(s->g, s->r);
    std::vector<std::pair<int, int>> expected;
    plat::seed(3);
    for (int n = 0; n < requests; ++n)
        if (plat::rnd(0, 15) == 1) {
            int g = 4 + plat::rnd(0, 7);
            expected.emplace_back(g, plat::rnd(1, 360));
        }
    EXPECT_EQ(fired, expected);
    EXPECT_GT(fired.size(), 880u);
    EXPECT_LT(fired.size(), 1120u);
    std::set<int> images;
    for (auto [g, r] : fired) images.insert(g);
    EXPECT_EQ(images, (std::set<int>{4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(owner->Time, 0);  // the chance gate leaves Time alone
    EXPECT_EQ(owner->weapons[4], 100000 - int(fired.size()));
    EXPECT_EQ(Shots.items[0]->hp, 12);
}

// Each launch of kinds 0 to 3 draws exactly one number, in its place after the gate: kind 0 its
// whole-degree spread (r keeps the aim), kinds 1 to 3 the rotation they are drawn at.
TEST_F(Shots_, KindsZeroToThreeDrawTheirOneNumberAtLaunch) {
    for (int kind = 0; kind < 4; ++kind) {
        FigurRef owner = makeEnemy(100, 100, 0, kind);
        for (uint32_t seed = 1; seed <= 20; ++seed) {
            SCOPED_TRACE("kind " + std::to_string(kind) + ", seed " + std::to_string(seed));
            owner->Time = 0;
            plat::seed(seed);
            auto shot = tshot::neu(100, 100, 30, kind, owner);
            ASSERT_TRUE(shot);
            int after = nextDraw();
            plat::seed(seed);
            int drawn = kind == 0 ? plat::rnd(-5, 5) : plat::rnd(1, 360);
            EXPECT_EQ(nextDraw(), after);
            EXPECT_EQ(shot->s, kind == 0 ? float(210 + drawn) : 210.0f);
            EXPECT_EQ(shot->r, kind == 0 ? 210 : drawn);
        }
    }
}

TEST_F(Shots_, AmmunitionCountsDownToMinusOneAndTimeIsRenewedEvenWhenItStops) {
    FigurRef owner = makeEnemy(100, 100, 0, 0);
    owner->weapons[0] = 0;
    EXPECT_TRUE(tshot::neu(100, 100, 0, 0, owner));
    EXPECT_EQ(owner->weapons[0], -1);
    Input.clock += 100;
    EXPECT_FALSE(tshot::neu(100, 100, 0, 0, owner));
    EXPECT_EQ(owner->Time, Input.clock);
    EXPECT_EQ(owner->weapons[0], -1);
    EXPECT_EQ(Shots.size(), 1u);
    EXPECT_EQ(plays("s1.ogg"), 1);
}

TEST_F(Shots_, TheSelectedWeaponPaysAndSoundsWhateverKindIsAsked) {
    FigurRef owner = makeEnemy(100, 100, 0, 2);
    owner->weapons = {0, 0, 5, 0, 0};
    auto shot = tshot::neu(100, 100, 0, 0, owner);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->art, 0);
    EXPECT_EQ(owner->weapons, (std::array<int32_t, 5>{0, 0, 4, 0, 0}));
    EXPECT_EQ(plays("s3.ogg"), 1);
    for (int kind : {5, -1}) {  // unknown kinds never fire and leave Time alone
        owner->Time = 0;
        EXPECT_FALSE(tshot::neu(100, 100, 0, kind, owner));
        EXPECT_EQ(owner->Time, 0);
        EXPECT_EQ(owner->weapons[2], 4);
    }
}

TEST_F(Shots_, TheEnterRequestIsThePlayersOwnAndNeverHitsThePlayer) {
    makePlayer(2000, 2000);
    Player->weapon = 3;
    Player->weapons = {1000, -1, -1, 7, -1};
    Player->Time = Input.clock - 100;
    auto shot = tshot::neu(2000, 2000, -Player->Side, 0, nullptr);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->f, Player);
    EXPECT_EQ(shot->art, 0);
    EXPECT_EQ(Player->Time, Input.clock);
    EXPECT_EQ(Player->weapons, (std::array<int32_t, 5>{1000, -1, -1, 6, -1}));
    EXPECT_EQ(plays("s4.ogg"), 1);
    EXPECT_FALSE(tshot::neu(2000, 2000, 0, 0, nullptr));  // the player's gate is shut for 50 ms
    tshot::all();
    EXPECT_EQ(Player->HP, 1000);
    EXPECT_EQ(Shots.size(), 1u);
}

// --- flight ---------------------------------------------------------------------------------------

TEST_F(Shots_, KindZeroFliesStraightUpForSideZeroWithAWholeDegreeSpread) {
    FigurRef owner = makeEnemy(2000, 2000, 0, 0);
    std::set<int> spreads;
    for (int n = 0; n < 300; ++n) {
        resetActors();
        owner->Time = 0;
        auto shot = tshot::neu(2000, 2000, -owner->Side, 0, owner);
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->r, 180);
        float spread = shot->s - 180;
        ASSERT_EQ(spread, std::trunc(spread));
        spreads.insert(int(spread));
        tshot::all();
        EXPECT_NEAR(std::hypot(shot->x - 2000, shot->y - 2000), 8, 1e-3);
        EXPECT_LT(shot->y, 2000 - 7.9);
        EXPECT_EQ(rec.rotation, -180);  // drawn rotated by -r
    }
    EXPECT_EQ(spreads, (std::set<int>{-5, -4, -3, -2, -1, 0, 1, 2, 3, 4, 5}));
}

TEST_F(Shots_, EachKindFliesItsWay) {
    struct Case {
        const char* name;
        int kind, age;
        float turn;  // change of s in the step
        double distance;
    } cases[] = {
        {"kind 1, three pixels", 1, 0, 0, 3},
        {"kind 2 at 100 ms turns one degree", 2, 100, -1, 7},
        {"kind 2 at 1000 ms turns ten degrees", 2, 1000, -10, 7},
        {"kind 3, three pixels", 3, 500, 0, 3},
        {"kind 4 at launch, five pixels", 4, 0, 0, 5},
        {"kind 4 at 1999 ms, almost ten", 4, 1999, 0, 9.9975},
    };
    FigurRef owner = makeEnemy(0, 0, 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetActors();
        auto shot = launch(owner, c.kind, 5000, 5000, 30);
        shot->t = Input.clock - c.age;
        shot->update();
        if (c.kind == 4) {
            EXPECT_NEAR(shot->s, 30, 2);  // the wobble
        } else {
            EXPECT_FLOAT_EQ(shot->s, 30 + c.turn);
        }
        EXPECT_NEAR(std::hypot(shot->x - 5000, shot->y - 5000), c.distance, 1e-3);
        EXPECT_NEAR(shot->x - 5000, c.distance * plat::sinDeg(shot->s), 1e-3);
        EXPECT_NEAR(shot->y - 5000, c.distance * plat::cosDeg(shot->s), 1e-3);
    }
}

TEST_F(Shots_, KindThreeFragmentsJoinTheWalkAndAreReachedInIt) {
    FigurRef owner = makeEnemy(0, 0, 0, 3);
    auto shot = launch(owner, 3, 5000.5f, 5000.5f, 0);
    owner->Time = Input.clock - 51;
    int ammo = owner->weapons[3];
    rec.clearLog();
    tshot::all();
    ASSERT_EQ(Shots.size(), 2u);
    auto fragment = Shots.items[1];
    EXPECT_EQ(fragment->art, 0);
    EXPECT_EQ(fragment->f, owner);
    EXPECT_NEAR(std::hypot(fragment->x - 5000, fragment->y - 5003), 8, 1e-3);  // moved once, from trunc of (5000.5, 5003.5)
    EXPECT_EQ(images("letzter.png").size(), 1u);
    EXPECT_EQ(images("shoot.png").size(), 1u);
    EXPECT_EQ(owner->weapons[3], ammo - 1);  // the fragment paid with the selected weapon
    EXPECT_EQ(owner->Time, Input.clock);
    EXPECT_EQ(plays("s4.ogg"), 1);
    tshot::all();  // within 50 ms of the last fragment: none this time
    EXPECT_EQ(Shots.size(), 2u);
}

// A kind 3 fragment asks for a random direction 1 to 360 and then, as a kind 0 launch, for its
// spread; a kind 4 shot turns by a random real in [-2, 2) at the start of every step.
TEST_F(Shots_, FragmentsAndFlamesTakeTheirDirectionsFromTheDice) {
    FigurRef owner = makeEnemy(0, 0, 0, 3);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("fragment, seed " + std::to_string(seed));
        Shots.clear();
        auto bomb = launch(owner, 3, 5000, 5000, 0);
        owner->Time = Input.clock - 51;
        plat::seed(seed);
        bomb->update();
        ASSERT_EQ(Shots.size(), 2u);
        plat::seed(seed);
        int direction = plat::rnd(1, 360);
        int spread = plat::rnd(-5, 5);
        EXPECT_EQ(Shots.items[1]->r, direction + 180);
        EXPECT_EQ(Shots.items[1]->s, float(direction + 180 + spread));
    }
    auto flame = launch(owner, 4, 5000, 5000, 30);
    for (uint32_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("flame, step " + std::to_string(seed));
        float before = flame->s;
        plat::seed(seed);
        flame->update();
        plat::seed(seed);
        EXPECT_EQ(flame->s, float(before + plat::rndReal(-2, 2)));
    }
}

// --- hits -----------------------------------------------------------------------------------------

TEST_F(Shots_, HitsReachUnderThirtyTwoPixelsAndSpareTheOwner) {
    FigurRef owner = makeEnemy(1000, 1000, 0, 1);
    struct Target {
        float x, y;
        bool hit;
    } targets[] = {{1032, 1000, false}, {968, 1000, false}, {1000, 1031.9f, true}, {1018, 1026, true}, {1020, 1025, false}, {1000, 1000, true}};
    std::vector<FigurRef> figures;
    for (const Target& t : targets) figures.push_back(makeEnemy(int(t.x), 0, 0)), figures.back()->X = t.x, figures.back()->Y = t.y;
    auto shot = launch(owner, 1, 1000, 997, 0);  // flies 3 pixels down onto (1000, 1000)
    rec.clearLog();
    tshot::all();
    for (size_t i = 0; i < figures.size(); ++i) EXPECT_EQ(figures[i]->HP, targets[i].hit ? 94 : 100) << i;
    EXPECT_EQ(owner->HP, 100);
    EXPECT_EQ(shot->t, 0);
    EXPECT_TRUE(Shots.empty());
    EXPECT_EQ(images("plasma.png").size(), 1u);  // drawn once more where it hit
    rec.clearLog();
    tshot::all();
    EXPECT_TRUE(images("plasma.png").empty());
}

TEST_F(Shots_, AKillingHitAsksForFiftyOneDecalsAtTheFigureAndOneAtTheShot) {
    FigurRef owner = makeEnemy(0, 0, 0, 1);
    FigurRef victim = makeEnemy(3000, 3000, 0);
    FigurRef bystander = makeEnemy(3010, 3000, 0);
    victim->HP = 5;
    launch(owner, 1, 3000, 2980, 0);  // lands at (3000, 2983)
    plat::seed(21);
    tshot::all();
    auto made = decals();
    int after = nextDraw();
    EXPECT_EQ(victim->HP, -1);
    EXPECT_EQ(bystander->HP, 94);

    BloodDecals.clear();
    plat::seed(21);
    for (int n = 0; n < 51; ++n) Tblood::neu(3000, 3000);  // the kill, at the victim
    Tblood::neu(3000, 2983);                                // the hit on the victim, at the shot
    Tblood::neu(3000, 2983);                                // the hit on the bystander
    EXPECT_TRUE(sameDecals(made, BloodDecals));
    EXPECT_EQ(nextDraw(), after);
}

// The block scan must hit exactly the figures the plain rule hits, in the same order: a crowd
// placed around the boundary of the reach, with kills so that the order shows in the blood.
TEST_F(Shots_, TheFastScanHitsExactlyWhatThePlainRuleHitsInRegistryOrder) {
    plat::seed(1);
    FigurRef owner = makeEnemy(0, 0, 0, 1);
    std::vector<std::pair<float, float>> shotsAt;
    for (int n = 0; n < 300; ++n) shotsAt.emplace_back(float(plat::rndReal(0, 4000)), float(plat::rndReal(0, 4000)));
    for (int n = 0; n < 3001; ++n) {  // not a whole number of blocks
        auto [sx, sy] = shotsAt[size_t(plat::rnd(0, 299))];
        double angle = plat::rndReal(0, 360), d = plat::rndReal(31.9, 32.1);
        FigurRef f = makeEnemy(0, 0, 0);
        f->X = float(sx + d * plat::sinDeg(angle));
        f->Y = float(sy + 3 + d * plat::cosDeg(angle));
        f->HP = float(plat::rnd(1, 12));
    }
    std::swap(Figures.items[0], Figures.items[1500]);  // the owner in the middle of the crowd
    owner->X = std::get<0>(shotsAt[0]), owner->Y = std::get<1>(shotsAt[0]) + 3;
    for (auto [x, y] : shotsAt) launch(owner, 1, x, y, 0);
    std::vector<float> hp;
    for (auto& f : Figures.items) hp.push_back(f->HP);

    plat::seed(9);
    tshot::all();
    auto made = decals();

    BloodDecals.clear();
    plat::seed(9);
    EXPECT_GT(plainHits(shotsAt, owner.get(), hp), 1000);
    for (size_t i = 0; i < Figures.size(); ++i) ASSERT_EQ(Figures.items[i]->HP, hp[i]) << i;
    EXPECT_TRUE(sameDecals(made, BloodDecals));
}

// The shots look only at the figures of nearby cells of the grid: figures across a cell's edge
// (at negative coordinates too), figures too far out for a cell or not at a place at all,
// and shots beyond the cells, each hit exactly as the plain rule hits them.
TEST_F(Shots_, TheCellsMissNoFigureAcrossTheirEdgesOrFarOut) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float huge = 2147483648.0f;  // beyond the cells; a step of 3 pixels is lost in its rounding
    struct Place {
        float x, y;
    };
    const std::vector<Place> shotsAt = {{63.5f, 60}, {-0.5f, -3.5f}, {-64.5f, 100}, {huge, huge}, {-huge, 0}, {5000, 5000}};
    const std::vector<Place> figuresAt = {
        {64.5f, 63}, {95, 63}, {31.6f, 63}, {-0.5f, 0}, {-31, 0}, {0.4f, 30}, {-64.2f, 103}, {-96, 103}, {-33, 103},
        {huge, huge}, {huge, huge + 256}, {-huge, 3}, {nan, 3}, {inf, inf}, {-inf, 0}, {5000, 5003}, {1e9f, 1e9f}};
    FigurRef owner = makeEnemy(-9000, -9000, 0, 1);
    for (Place p : figuresAt) {
        FigurRef f = makeEnemy(0, 0, 0);
        f->X = p.x, f->Y = p.y, f->HP = 3;  // a hit kills: the order shows in the blood
    }
    for (Place p : shotsAt) launch(owner, 1, p.x, p.y, 0);
    std::vector<float> hp;
    for (auto& f : Figures.items) hp.push_back(f->HP);

    plat::seed(9);
    tshot::all();
    auto made = decals();

    BloodDecals.clear();
    plat::seed(9);
    std::vector<std::pair<float, float>> stepped;
    for (Place p : shotsAt) stepped.emplace_back(p.x, p.y);
    EXPECT_GE(plainHits(stepped, owner.get(), hp), 10);
    for (size_t i = 0; i < Figures.size(); ++i) ASSERT_EQ(Figures.items[i]->HP, hp[i]) << i;
    EXPECT_TRUE(sameDecals(made, BloodDecals));
}

// --- expiry and ownership -------------------------------------------------------------------------

TEST_F(Shots_, AShotExpiringMidWalkIsDrawnOnceMoreAndTheNextStillFliesOnce) {
    FigurRef owner = makeEnemy(0, 0, 0, 1);
    auto a = launch(owner, 1, 5000, 5000, 0);
    auto b = launch(owner, 1, 6000, 5000, 0);
    auto c = launch(owner, 1, 7000, 5000, 0);
    a->t = Input.clock - 2000;  // just old enough to stay
    b->t = Input.clock - 2001;  // too old
    rec.clearLog();
    tshot::all();
    EXPECT_EQ(Shots.items, (std::vector<std::shared_ptr<tshot>>{a, c}));
    EXPECT_EQ(images("plasma.png").size(), 3u);
    EXPECT_FLOAT_EQ(c->y, 5003);
    EXPECT_FLOAT_EQ(b->y, 5003);
    EXPECT_EQ(rec.alpha, 1);
    EXPECT_EQ(rec.blend, plat::BlendAlpha);
}

TEST_F(Shots_, AShotKeepsItsDeadOwnerAliveUntilItExpires) {
    ground(10, 10, 50, 50);
    makePlayer(2000, 2000);
    FigurRef owner = makeEnemy(2000, 2200, 0, 1);
    std::weak_ptr<Tfigur> watch = owner;
    Tfigur::all();  // the enemy fires
    ASSERT_EQ(Shots.size(), 1u);
    owner->HP = -1;
    Tfigur::all();  // ... and dies
    owner.reset();
    ASSERT_EQ(Figures.size(), 1u);
    ASSERT_FALSE(watch.expired());
    tshot::all();
    EXPECT_EQ(Shots.items[0]->f.get(), watch.lock().get());
    Input.clock += 2001;
    tshot::all();
    EXPECT_TRUE(Shots.empty());
    EXPECT_TRUE(watch.expired());
}

TEST_F(Shots_, AShotIsDrawnAtItsScreenPlaceRotatedByMinusR) {
    makePlayer(2000, 2000);
    FigurRef owner = makeEnemy(0, 0, 0, 2);
    auto shot = launch(owner, 2, 2100, 1800, 0);
    shot->r = 77;
    rec.clearLog();
    shot->draw();
    auto drawn = images("laser.png");
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(std::make_pair(drawn[0].a, drawn[0].b), std::make_pair(500.0, 100.0));
    EXPECT_EQ(rec.rotation, -77);
}

// The shot pass sets the blend, alpha and colour it draws in, whatever was left before it.
TEST_F(Shots_, ThePassDrawsInAlphaBlendingOpaqueAndWhite) {
    FigurRef owner = makeEnemy(0, 0, 0, 1);
    auto shot = launch(owner, 1, 5000, 5000, 0);
    rec.clearLog();
    plat::setBlend(plat::BlendLight);
    plat::setAlpha(0.3);
    plat::setColor(255, 0, 0);
    tshot::all();
    std::vector<Drawn> drawn = drawnWithState(rec);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(drawn[0].standing());
    EXPECT_TRUE(drawn[0].white());
    EXPECT_EQ(drawn[0].rotation, -shot->r);
}
