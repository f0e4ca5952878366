// The texts the game draws, per language: every table complete, German as the game has always
// drawn it, English on every screen once chosen, and both within a 640 x 480 screen.
#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/texts.h"
#include "app_fixture.h"

using plat::Call;

namespace {

constexpr Language languages[] = {Language::German, Language::English};

int characters(const std::string& s) {
    return int(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::vector<std::string> all(std::initializer_list<Text> keys, Language l) {
    std::vector<std::string> out;
    for (Text t : keys) out.push_back(text(t, l));
    return out;
}

struct Screens : AppFixture {
    // Each screen's texts: the loading screens, a frame of play, the pause menu, the score.
    std::vector<Drawn> loading, play, menu, score;
    void SetUp() override {
        AppFixture::SetUp();
        writeText("map.txt", smallIsland);
    }
    static std::vector<Drawn> textsOf(const std::vector<Drawn>& d) {
        std::vector<Drawn> out;
        for (const Drawn& c : d)
            if (c.call.op == Call::Text) out.push_back(c);
        return out;
    }
    void drawAll(Language l, bool detailed) {
        PlayerSettings.language = l, PlayerSettings.detailedHud = detailed;
        rec.clearLog();
        ASSERT_EQ(Tapp::laden(), 0);
        loading = textsOf(drawn());
        startPlay();
        rec.clearLog();
        playFrame();
        play = textsOf(drawn());
        rec.clearLog();
        rec.onPresent = [this](int) { rec.quit = true; };
        EXPECT_EQ(pauseGame(), PauseEnd::Close);
        rec.onPresent = nullptr, rec.quit = false;
        menu = textsOf(drawn());
        menu.erase(menu.begin(), menu.begin() + std::ptrdiff_t(play.size()));  // the still picture's display
        rec.clearLog();
        startScore();
        scoreFrame();
        score = textsOf(drawn());
    }
    static std::vector<std::string> strings(const std::vector<Drawn>& d) {
        std::vector<std::string> out;
        for (const Drawn& c : d) out.push_back(c.call.text);
        return out;
    }
};

}  // namespace

TEST(Texts, EveryKeyHasATextInEveryLanguage) {
    for (Language l : languages)
        for (int t = 0; t < int(Text::count); ++t) {
            SCOPED_TRACE(std::string(languageName(l)) + " " + std::to_string(t));
            ASSERT_NE(text(Text(t), l), nullptr);
            EXPECT_GT(std::string(text(Text(t), l)).size(), 0u);
        }
    EXPECT_EQ(std::string(languageName(Language::German)), "Deutsch");
    EXPECT_EQ(std::string(languageName(Language::English)), "English");
}

// The loading screens name the world's steps by the passes' own captions in German.
TEST(Texts, TheGermanWorldStepsAreThePassesCaptions) {
    for (int n = 0; n < WorldSteps; ++n) EXPECT_EQ(std::string(text(worldStepText(n), Language::German)), worldStepCaption(n)) << n;
}

// Once English is chosen, every screen draws its English texts: each loading screen's caption
// and lines, the display's labels and score, the menu's rows and the score screen.
TEST_F(Screens, EnglishOnEveryScreenOnceChosen) {
    drawAll(Language::English, true);
    const Language E = Language::English;
    std::vector<std::string> captions, lines;
    for (const std::string& s : strings(loading)) {
        if (s.rfind("Loading: ", 0) == 0) captions.push_back(s.substr(9));
        else lines.push_back(s);
    }
    EXPECT_EQ(captions, all({Text::StageTiles, Text::StageFigures, Text::StageShots, Text::StageBlood, Text::StageItems,
                             Text::PassCreate, Text::PassSmooth, Text::PassCheck, Text::PassFillWater, Text::PassDecorate,
                             Text::PassForests, Text::StageSounds, Text::StageDeathSound, Text::StageEnemies,
                             Text::StageItemsPlaced, Text::StageMaps},
                            E));
    EXPECT_EQ(captions[1], "Figures");
    std::vector<std::string> screen = all({Text::LoadingTitle, Text::LoadingTagline, Text::Help1, Text::Help2, Text::Help3,
                                           Text::Help4, Text::Help5, Text::Help6, Text::Help7, Text::Help8, Text::Help9},
                                          E);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 11), screen);
    EXPECT_EQ(lines[2], "Steer the brown figure in the middle");

    std::vector<std::string> hud = strings(play);
    EXPECT_EQ(std::vector<std::string>(hud.begin(), hud.begin() + 6),
              (std::vector<std::string>{"W1:", "W2:", "W3:", "W4:", "W5:", "HP:"}));
    EXPECT_NE(std::find(hud.begin(), hud.end(), "Score: " + std::to_string(Player->EP)), hud.end());

    EXPECT_EQ(strings(menu), (std::vector<std::string>{"Paused", "Resume", "", "Volume", "< 100 % >", "Mouse sensitivity",
                                                       "< 1,00 >", "Full screen", "Off", "Language", "English",
                                                       "Heads-up display", "detailed", "Aiming", "turn", "Controls", "",
                                                       "Help", "", "End game", ""}));
    EXPECT_EQ(strings(score), std::vector<std::string>{"Score: " + std::to_string(Player->EP)});
}

// Without a choice, every screen is the German one the game has always drawn.
TEST_F(Screens, GermanAsEverWithoutAChoice) {
    drawAll(Language::German, false);
    auto lines = strings(loading);
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 4),
              (std::vector<std::string>{"Loading Tervana", "Eine neue Insel bei jedem Start - viel Glück!", "Lade: Tiles",
                                        "Steuere die braune Figur in der Mitte"}));
    EXPECT_EQ(strings(menu), (std::vector<std::string>{"Pause", "Weiter", "", "Lautstärke", "< 100 % >", "Mausempfindlichkeit",
                                                       "< 1,00 >", "Vollbild", "Aus", "Sprache", "Deutsch", "Anzeige",
                                                       "einfach", "Zielen", "Drehen", "Steuerung", "", "Hilfe", "",
                                                       "Spiel beenden", ""}));
    EXPECT_EQ(menu[0].call.a, (1024 - 80 * 2) / 2);  // the title in the middle, at the scale the ten rows fit
    EXPECT_EQ(strings(score), std::vector<std::string>{"Score: " + std::to_string(Player->EP)});
}

// At 640 x 480 every text of the loading screens, the display and the menu ends within the
// screen, in either language and either display, no label running into its value. The score
// starts at the centre, as it always did, where it fits there.
TEST_F(Screens, EveryTextFitsA640By480Screen) {
    ScreenWidth = 640, ScreenHeight = 480;
    for (Language l : languages) {
        SCOPED_TRACE(languageName(l));
        resetGame();
        ScreenWidth = 640, ScreenHeight = 480;
        drawAll(l, true);
        std::vector<Drawn> shown = loading;
        for (auto* screen : {&play, &menu}) shown.insert(shown.end(), screen->begin(), screen->end());
        // The score screen, either display, with a score of many digits.
        Player->EP = 1234567;
        for (bool detailed : {false, true}) {
            PlayerSettings.detailedHud = detailed;
            rec.clearLog();
            scoreFrame();
            std::vector<Drawn> s = textsOf(drawn());
            shown.insert(shown.end(), s.begin(), s.end());
        }
        for (const Drawn& d : shown) EXPECT_LE(d.call.a + 8 * d.scaleX * characters(d.call.text), 640) << d.call.text;
        for (const Drawn& d : shown) EXPECT_LE(d.call.b + 16 * d.scaleY, 480) << d.call.text;
        // A row's label ends before its value begins.
        for (const Drawn& a : menu)
            for (const Drawn& b : menu)
                if (a.call.b == b.call.b && a.call.a < b.call.a && !b.call.text.empty()) {
                    EXPECT_LE(a.call.a + 8 * a.scaleX * characters(a.call.text), b.call.a) << a.call.text << " | " << b.call.text;
                }
    }
}
