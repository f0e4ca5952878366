// Blood decals: the chance and ranges of a new decal, the drawing bounds and state, and the
// square index against the plain rule.
#include <cmath>
#include <tuple>

#include "test_actors.h"

using plat::Call;

// Checks blood decals in two halves: what Tblood::neu puts into BloodDecals, and what Tblood::draw
// then sends to the recorder. For creation, the generator is seeded again and the same numbers are
// drawn by hand, so the expected decals do not come from the code under test. For drawing, the log
// of one pass is turned back into decals and compared with a plain walk over BloodDecals. Both
// sides read the same global camera and screen size, so these must be set before the pass, and the
// log cleared.
struct Blood_ : ActorsFixture {
    // The decals a pass draws, as (x, y, scale, rotation) in drawing order.
    std::vector<std::tuple<double, double, double, double>> drawnDecals() const {
        std::vector<std::tuple<double, double, double, double>> out;
        double scale = 0, rotation = 0;
        // Scale and rotation are standing state, so an image was drawn with the last values logged
        // before it. Images of other files would be taken for decals too, so the log may hold
        // nothing but a decal pass.
        for (const Call& c : rec.log) {
            if (c.op == Call::Scale) scale = c.a;
            if (c.op == Call::Rotation) rotation = c.a;
            if (c.op == Call::Image) out.emplace_back(c.a, c.b, scale, rotation);
        }
        return out;
    }
    // What the plain rule draws: every decal in insertion order, strictly within 64 pixels.
    static std::vector<std::tuple<double, double, double, double>> plainRule() {
        std::vector<std::tuple<double, double, double, double>> out;
        for (const Tblood& d : BloodDecals) {
            // Widened to 64 bits before subtracting, so coordinates far apart cannot overflow an
            // int.
            int64_t sx = int64_t(d.X) - CameraX, sy = int64_t(d.Y) - CameraY;
            if (sx > -64 && sx < ScreenWidth + 64 && sy > -64 && sy < ScreenHeight + 64) out.emplace_back(double(sx), double(sy), d.s, d.R);
        }
        return out;
    }
    static void addDecal(int x, int y) {
        Tblood d;
        // Half is exact in a float, so the scale can be compared with == after its conversion to
        // double.
        d.X = x, d.Y = y, d.R = 7, d.s = 0.5f;
        BloodDecals.push_back(d);
    }
};

TEST_F(Blood_, OneRequestInTwentyFourLeavesADecalNearThePoint) {
    size_t made = 0;
    for (int n = 0; n < 24000; ++n) {
        ASSERT_EQ(Tblood::neu(100, 100), 0);
        if (BloodDecals.size() == made) continue;
        made = BloodDecals.size();
        const Tblood& d = BloodDecals.back();
        ASSERT_GE(d.X, 68);
        // The offset is below 64, so 100 + 63.99 truncates to 163 at most; at the low end 100 - 32
        // gives 68.
        ASSERT_LE(d.X, 163);
        ASSERT_GE(d.Y, 68);
        ASSERT_LE(d.Y, 163);
        ASSERT_GE(d.R, 1);
        ASSERT_LE(d.R, 360);
        ASSERT_GE(d.s, 0.1f);
        ASSERT_LT(d.s, 1.0f);
    }
    // 24000 requests at one in 24 give 1000 on average with a standard deviation near 31, so 120
    // either way is almost four deviations.
    EXPECT_GT(made, 880u);
    EXPECT_LT(made, 1120u);
}

TEST_F(Blood_, ADecalDrawsItsNumbersInOrderAndTruncatesTowardZero) {
    plat::seed(8);
    for (int n = 0; n < 2400; ++n) Tblood::neu(-10, 20);
    plat::seed(8);
    size_t i = 0;
    for (int n = 0; n < 2400; ++n) {
        // A refused request uses up just this one number; an accepted one takes four more, in the
        // order below.
        if (plat::rnd(1, 24) != 1) continue;
        double a = plat::rndReal(-32, 64), b = plat::rndReal(-32, 64);
        int r = plat::rnd(1, 360);
        float s = float(plat::rndReal(0.1, 1.0));
        ASSERT_LT(i, BloodDecals.size());
        const Tblood& d = BloodDecals[i++];
        EXPECT_EQ(d.X, int(std::trunc(-10 + a)));  // -10 + -0.5 gives -10, not -11
        EXPECT_EQ(d.Y, int(std::trunc(20 + b)));
        EXPECT_EQ(d.R, r);
        EXPECT_EQ(d.s, s);
    }
    // Catches decals beyond those the replay accounts for.
    EXPECT_EQ(i, BloodDecals.size());
}

TEST_F(Blood_, DecalsAreDrawnStrictlyWithinSixtyFourPixelsOfTheScreen) {
    // The rows lie in pairs around an edge. In the last four the camera has moved: x -137 is 863
    // on the screen and drawn, -136 is 864 and not.
    struct Case {
        int camX, camY, x, y;
        bool drawn;
    } cases[] = {
        {0, 0, -64, 300, false},   {0, 0, -63, 300, true},      {0, 0, 864, 300, false},    {0, 0, 863, 300, true},
        {0, 0, 400, -64, false},   {0, 0, 400, -63, true},      {0, 0, 400, 664, false},    {0, 0, 400, 663, true},
        {-1000, 5000, -1064, 5300, false}, {-1000, 5000, -1063, 5300, true}, {-1000, 5000, -137, 5663, true}, {-1000, 5000, -136, 5663, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        resetActors();
        rec.clearLog();
        CameraX = c.camX, CameraY = c.camY;
        addDecal(c.x, c.y);
        Tblood::draw();
        auto drawn = images("blood.png");
        ASSERT_EQ(drawn.size(), c.drawn ? 1u : 0u);
        if (c.drawn) {
            EXPECT_EQ(std::make_pair(drawn[0].a, drawn[0].b), std::make_pair(double(c.x - c.camX), double(c.y - c.camY)));
        }
    }
}

TEST_F(Blood_, TheDecalPassAddsRedAtHalfStrengthAndRestoresTheStandingState) {
    // The state calls are expected even when there is no decal to draw.
    for (bool withDecal : {false, true}) {
        SCOPED_TRACE(withDecal);
        resetActors();
        rec.clearLog();
        if (withDecal) addDecal(100, 100);
        Tblood::draw();
        std::vector<std::pair<Call::Op, std::vector<double>>> want = {
            {Call::Blend, {4}}, {Call::Color, {255, 0, 0}}, {Call::Alpha, {0.5}}};
        if (withDecal) want.insert(want.end(), {{Call::Scale, {0.5, 0.5}}, {Call::Rotation, {7}}, {Call::Image, {100, 100}}});
        want.insert(want.end(), {{Call::Blend, {3}}, {Call::Alpha, {1}}, {Call::Scale, {1, 1}}, {Call::Rotation, {0}}});
        ASSERT_EQ(rec.log.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(rec.log[i].op, want[i].first) << i;
            std::vector<double> args = {rec.log[i].a, rec.log[i].b, rec.log[i].c};
            // Cuts the logged arguments down to as many as the row lists; the rest are not
            // compared.
            args.resize(want[i].second.size());
            EXPECT_EQ(args, want[i].second) << i;
        }
        // The colour is not put back: red stays set after the pass, so whatever draws next has to
        // choose its own.
        EXPECT_EQ(std::make_tuple(rec.r, rec.g, rec.b), std::make_tuple(255, 0, 0));
    }
}

// The square index must draw exactly what the plain walk draws, in the same order, for decals
// anywhere (negative coordinates and square edges included), screens of any size, and decals
// added between passes or after a reset.
TEST_F(Blood_, TheSquareIndexDrawsExactlyWhatThePlainRuleDraws) {
    plat::seed(17);
    size_t drawnTotal = 0;
    for (int round = 0; round < 300; ++round) {
        // The one reset: in all other rounds the decals pile up, so the index has to take in
        // additions made after earlier passes.
        if (round == 150) resetActors();
        int spread = plat::rnd(1, 4) == 1 ? 200000 : 3000;
        for (int n = plat::rnd(0, 200); n > 0; --n) {
            if (plat::rnd(0, 1)) Tblood::neu(plat::rnd(-spread, spread), plat::rnd(-spread, spread));
            else addDecal(plat::rnd(-spread, spread) & ~255, plat::rnd(-spread, spread) | 255);  // square edges
        }
        ScreenWidth = plat::rnd(1, 4) == 1 ? plat::rnd(1, 300000) : plat::rnd(1, 1600);
        ScreenHeight = plat::rnd(1, 1200);
        CameraX = plat::rnd(-spread, spread) - ScreenWidth / 2;
        CameraY = plat::rnd(-spread, spread) - ScreenHeight / 2;
        rec.clearLog();
        Tblood::draw();
        auto want = plainRule();
        ASSERT_EQ(drawnDecals(), want) << "round " << round;
        drawnTotal += want.size();
    }
    // Guards against a run in which nearly all comparisons were between empty lists.
    EXPECT_GT(drawnTotal, 1000u);
}
