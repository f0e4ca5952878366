// The detailed display: what it adds beside the six bars, and its word on an empty weapon.
#include <algorithm>
#include <string>
#include <vector>

#include "app_fixture.h"

using plat::Call;

namespace {

struct Hud : AppFixture {
    void SetUp() override {
        AppFixture::SetUp();
        allLand();
        startPlay();
        EmptyWeaponSound = rec.loadSound("klick.ogg");
        rec.clockStepPerPresent = 16;  // the weapons' gates open as in play
        rec.clearLog();
    }
    std::vector<Call> drawnBy(bool detailed) {
        PlayerSettings.detailedHud = detailed;
        rec.clearLog();
        Tapp::drawhub();
        return rec.log;
    }
    // Per frame of play, the sound of an empty weapon ('k'), else '.'; and whether the
    // selected weapon's label flashed ('!').
    std::string clicks, flashes;
    void frame() {
        rec.clearLog();
        playFrame();
        bool clicked = false, flashed = false;
        for (const Drawn& d : drawn()) flashed |= d.call.op == Call::Text && d.call.text.size() == 3 && d.r == 200;
        for (const Call& c : rec.log) clicked |= c.op == Call::Play && c.text == "klick.ogg";
        clicks += clicked ? 'k' : '.';
        flashes += flashed ? '!' : '.';
    }
};

bool same(const Call& a, const Call& b) {
    return a.op == b.op && a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.text == b.text;
}

}  // namespace

// Everything the simple display draws stays as and where it was; after it come the numbers
// (life, then each weapon's shots left), the score at the top right and the selected weapon's mark.
TEST_F(Hud, TheDetailedDisplayAddsNumbersTheScoreAndTheMarkBesideTheBars) {
    Player->HP = 640.7f;
    Player->weapons = {1000, -1, 4, 0, 2000};
    Player->weapon = 2;
    Player->EP = 23;
    std::vector<Call> simple = drawnBy(false), detailed = drawnBy(true);
    ASSERT_EQ(rec.calls(Call::Rect).size(), 6u);
    ASSERT_GT(detailed.size(), simple.size());
    for (size_t i = 0; i < simple.size(); ++i) EXPECT_TRUE(same(simple[i], detailed[i])) << i;
    std::vector<std::string> added;
    std::vector<std::pair<double, double>> at;
    for (size_t i = simple.size(); i < detailed.size(); ++i)
        if (detailed[i].op == Call::Text) added.push_back(detailed[i].text), at.emplace_back(detailed[i].a, detailed[i].b);
    EXPECT_EQ(added, (std::vector<std::string>{"640", "1001", "0", "5", "1", "2001", "Score: 23", "<"}));
    EXPECT_EQ(at[0], std::make_pair(282.0, 2.0));
    EXPECT_EQ(at[3], std::make_pair(282.0, 62.0));  // beside the third weapon's bar
    EXPECT_EQ(at[6], std::make_pair(1024.0 - 9 * 8 - 4, 2.0));
    EXPECT_EQ(at[7], std::make_pair(330.0, 62.0));
    EXPECT_TRUE(rec.calls(Call::Play).empty());
}

// Asking an empty weapon to fire says so once when the attempt starts: pressing the button,
// choosing an empty weapon while holding it, running dry while holding it. Holding on says
// nothing more; the simple display says nothing at all.
TEST_F(Hud, AnEmptyWeaponIsSaidOncePerAttempt) {
    PlayerSettings.detailedHud = true;
    Player->weapons = {0, -1, -1, -1, -1};  // the first weapon has a last shot
    Player->weapon = 1;
    auto play = [&](int frames) {
        for (int i = 0; i < frames; ++i) frame();
    };
    rec.buttons = {1};
    play(4);  // held on the empty second weapon
    rec.buttons.clear();
    play(1);
    rec.buttons = {1};
    play(2);  // a new press
    rec.held = {'1'};
    play(1);  // choosing the first weapon, which fires its last shot once its gate opens
    for (int i = 0; i < 100 && Player->weapons[0] >= 0; ++i) play(1);
    ASSERT_LT(Player->weapons[0], 0);
    play(3);
    rec.held.clear();
    rec.buttons.clear();
    EXPECT_EQ(clicks.substr(0, 7), "k....k.");
    EXPECT_EQ(clicks.substr(clicks.size() - 3), "k..");  // the frame after the last shot
    EXPECT_EQ(std::count(clicks.begin(), clicks.end(), 'k'), 3);
    EXPECT_EQ(flashes.substr(0, 5), "!!!!!");  // the blink outlasts the button
    int blink = (ScreenHertz > 0 ? ScreenHertz : 60) * 2 / 5;
    flashes.clear();
    play(blink + 1);
    EXPECT_EQ(flashes.back(), '.');

    PlayerSettings.detailedHud = false;
    clicks.clear(), flashes.clear();
    rec.buttons = {1};
    play(3);
    EXPECT_EQ(clicks, "...");
    EXPECT_EQ(flashes, "...");
}
