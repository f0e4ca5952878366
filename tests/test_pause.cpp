// The pause, its menu and the full screen switched in play, on the recording backend:
// Tapp::run driven frame by frame by a script, the machine's clock stepping at every present.
#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <string>

#include "app_fixture.h"

using plat::Call;

namespace {

// What a presented frame showed: a frame of play 'G', the pause menu 'M' or the score 'S'
// (in the middle of the screen; the detailed display shows the score too, at the top right).
char kindOf(const std::vector<Call>& log, size_t from) {
    char kind = 'G';
    for (size_t i = from; i < log.size(); ++i) {
        if (log[i].op != Call::Text) continue;
        if (log[i].text == "Weiter" || log[i].text == "Resume") return 'M';
        if (log[i].text.rfind("Score: ", 0) == 0 && log[i].a == ScreenWidth / 2) kind = 'S';
    }
    return kind;
}

struct PauseFixture : AppFixture {
    // Per presented frame: its kind, the player's height, the game clock and the pointer.
    std::string kinds;
    std::vector<float> ys;
    std::vector<int32_t> clocks;
    std::vector<bool> hidden;
    size_t frameStart = 0;

    void SetUp() override {
        AppFixture::SetUp();
        allLand();
        rec.clockStepPerPresent = 16;
        rec.pointerHidden = true;  // as Tapp::init leaves it
    }

    // After present n (from 1) the script's character n - 1 acts: 'f' the window loses the
    // focus, 'g' it gets it back, 'p' P, 'P' the Pause key, 'e' Escape, 'n' Enter, 'q' the
    // close button. A run that goes on far beyond its script is closed, so it cannot hang.
    void script(const std::string& acts) {
        rec.onPresent = [this, acts](int n) {
            kinds += kindOf(rec.log, frameStart);
            frameStart = rec.log.size();
            ys.push_back(Player ? Player->Y : 0);
            clocks.push_back(rec.millis());
            hidden.push_back(rec.pointerHidden);
            char act = size_t(n) <= acts.size() ? acts[size_t(n) - 1] : '.';
            if (act == 'f') rec.focusLost++, rec.hasFocus = false;
            if (act == 'g') rec.hasFocus = true;
            if (act == 'p') rec.hits['P']++;
            if (act == 'P') rec.hits[plat::KeyPause]++;
            if (act == 'e') rec.hits[plat::KeyEscape]++;
            if (act == 'n') rec.hits[plat::KeyEnter]++;
            if (act == 'q' || n > 1000) rec.quit = true;
        };
    }
};

}  // namespace

// Each sequence plays with W held, so every frame of play moves the player 3 pixels up. While
// the menu shows, the player stands, the game clock stands, and the pointer is free; the first
// frame after the pause goes on from where the last one before it stood.
TEST_F(PauseFixture, SequencesHoldTheGameAndItsClock) {
    struct Case {
        const char* what;
        const char* acts;
        const char* shown;
    } cases[] = {
        {"focus lost: paused until P", "..f......p...e.n", "GGGMMMMMMMGGGGGS"},
        {"focus back: still paused", "..f..g....p..e.n", "GGGMMMMMMMMGGGGS"},
        {"P pauses and P resumes", "..p..p..e.n", "GGGMMMGGGGS"},
        {"the Pause key too", "..P..P..e.n", "GGGMMMGGGGS"},
        {"P on the score screen: nothing", "...e.p..n", "GGGGGSSSS"},
        {"Escape in the pause: the score, no frame of play", "..p..e.n", "GGGMMMSS"},
        {"the close button in the pause ends the program", "..p.q", "GGGMM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resetGame();
        allLand();
        ScreenWidth = 1024, ScreenHeight = 768;
        rec.held = {'W'};
        kinds.clear(), ys.clear(), clocks.clear(), hidden.clear();
        frameStart = rec.log.size(), rec.presents = 0, rec.quit = false;
        rec.hits.clear(), rec.focusLost = 0, rec.hasFocus = true;
        script(c.acts);
        EXPECT_EQ(Tapp::run(), 0);
        ASSERT_EQ(kinds, c.shown);
        for (size_t i = 1; i < kinds.size(); ++i) {
            SCOPED_TRACE("frame " + std::to_string(i + 1));
            bool play = kinds[i] == 'G';
            EXPECT_EQ(ys[i], ys[i - 1] - (play ? 3 : 0));
            if (kinds[i] == 'M') {
                EXPECT_EQ(clocks[i], clocks[i - 1]);
            }
            if (play) {
                EXPECT_EQ(clocks[i], clocks[i - 1] + 16);
            }
            if (kinds[i] != 'S') {
                EXPECT_EQ(hidden[i], play);
            }
        }
    }
}

// The game starts paused when its window went away while loading and is still away; a window
// that came back, or never left, starts playing.
TEST_F(PauseFixture, PlayStartsPausedOnlyWhenTheWindowIsStillAway) {
    for (bool away : {false, true}) {
        SCOPED_TRACE(away ? "still away" : "back");
        resetGame();
        allLand();
        ScreenWidth = 1024, ScreenHeight = 768;
        kinds.clear(), frameStart = rec.log.size(), rec.presents = 0, rec.quit = false;
        rec.focusLost = 1, rec.hasFocus = !away;
        script(away ? ".p.e.n" : ".e.n");
        Tapp::run();
        EXPECT_EQ(kinds.substr(0, 2), away ? "MM" : "GG");
    }
}

// A shot lives 2000 ms of the game clock. Fired just before a pause in which five seconds of
// the machine's clock pass, it lives for as many frames of play as one fired without a pause.
TEST_F(PauseFixture, AShotLivesAsLongInGameTimeAcrossAFiveSecondPause) {
    auto framesAlive = [this](bool pause) {
        resetGame();
        allLand();
        ScreenWidth = 1024, ScreenHeight = 768;
        rec.buttons = {1};
        rec.quit = false, rec.presents = 0;
        int frames = 0;
        rec.onPresent = [&](int n) {
            rec.buttons.clear();  // one shot, fired in the first frame
            if (pause && n == 2) rec.hits['P']++;
            if (pause && n == 3) rec.clock += 5000;
            if (pause && n == 5) rec.hits['P']++;
            if (kindOf(rec.log, 0) == 'G' && !Shots.empty()) ++frames;
            rec.clearLog();
            if (Shots.empty() || n > 1000) rec.quit = true;
        };
        Tapp::run();
        return frames;
    };
    int plain = framesAlive(false), paused = framesAlive(true);
    EXPECT_EQ(plain, 2000 / 16 + 1);
    EXPECT_EQ(paused, plain);
}

// The pause's picture is the last frame's, drawn again: the same images at the same places,
// none of them moved or picked up, then the menu over it.
TEST_F(PauseFixture, ThePictureUnderTheMenuIsTheLastFramesPicture) {
    ScreenWidth = 1024, ScreenHeight = 768;
    for (auto* table : {&FigureImages[0], &ItemImages[0], &ShotImages[0]})
        for (int i = 0; i < 6; ++i) table[i] = rec.loadImage("image" + std::to_string(i) + ".png");
    startPlay();
    for (int i = 0; i < 3; ++i) {  // enemies awake around the player, unarmed, and pick-ups
        FigurRef f = Tfigur::neu(int(Player->X) + 150 * (i + 1), int(Player->Y) - 100, i);
        f->weapons = {0, 0, 0, 0, 0};
        TItem::neu(int(Player->X) - 200, int(Player->Y) + 60 * i, i);
    }
    Tfigur::neu(int(Player->X) + 5000, int(Player->Y), 0);  // asleep: not drawn
    tshot::neu(int(Player->X), int(Player->Y), 30, 0, Player);
    auto images = [this] {
        std::vector<std::tuple<std::string, double, double>> out;
        for (const Call& c : rec.log)
            if (c.op == Call::Image || c.op == Call::Line) out.emplace_back(c.text, c.a, c.b);
        return out;
    };
    rec.clearLog();
    playFrame();
    auto played = images();
    rec.clearLog();
    rec.onPresent = [this](int) { rec.hits['P']++; };
    EXPECT_EQ(pauseGame(), PauseEnd::Resume);
    EXPECT_EQ(images(), played);
    EXPECT_GT(played.size(), 10u);
}

// The menu by keys: W/S and the arrows move, Left and Right change a value, Enter chooses.
// Every change reaches the platform and settings.txt at once.
// Each press steps the menu once, however many came within one frame: two presses of Down
// reach Mausempfindlichkeit, and two of Right raise it two steps.
TEST_F(PauseFixture, EveryPressWithinOneFrameSteps) {
    ScreenWidth = 1024, ScreenHeight = 768;
    startPlay();
    rec.onPresent = [&](int n) {
        if (n == 1) rec.hits[plat::KeyDown] = 2;
        if (n == 2) rec.hits[plat::KeyRight] = 2;
        if (n == 3) rec.hits['P'] = 1;
        if (n > 100) rec.quit = true;
    };
    EXPECT_EQ(pauseGame(), PauseEnd::Resume);
    EXPECT_EQ(PlayerSettings.sensitivity, 150);
    EXPECT_EQ(PlayerSettings.volume, 100);
}

TEST_F(PauseFixture, MenuKeysChangeTheSettingsAndEnd) {
    ScreenWidth = 1024, ScreenHeight = 768;
    startPlay();
    std::vector<int> steps = {
        plat::KeyDown,   // Lautstärke
        plat::KeyLeft,   // 90 %
        'A',             // 80 %
        'S',             // Mausempfindlichkeit
        plat::KeyRight,  // 1,25
        'D',             // 1,50
        plat::KeyDown,   // Vollbild
        plat::KeyEnter,  // on
        plat::KeyDown,   // Sprache
        plat::KeyLeft,   // English, round from the first
        plat::KeyDown,   // Anzeige
        plat::KeyEnter,  // ausführlich
        plat::KeyDown,   // Zielen
        plat::KeyRight,  // Zeiger
        plat::KeyDown,   // Steuerung
        plat::KeyDown,   // Hilfe
        plat::KeyDown,   // Spiel beenden
        'S',             // round to Weiter
        'W',             // back to Spiel beenden
        plat::KeyEnter,
    };
    rec.onPresent = [&](int n) {
        if (size_t(n) <= steps.size()) rec.hits[steps[size_t(n) - 1]]++;
        if (n > 100) rec.quit = true;
    };
    EXPECT_EQ(pauseGame(), PauseEnd::EndGame);
    EXPECT_EQ(rec.volume, 80);
    EXPECT_EQ(PlayerSettings.sensitivity, 150);
    EXPECT_TRUE(rec.full);
    EXPECT_EQ(readSettings(SettingsFile), (Settings{80, 150, true, Language::English, true, true}));
    EXPECT_EQ(rec.presents, int(steps.size()));
}

// The menu by mouse: pointing selects, a click on "<" lowers a value, one further right raises
// it, a click on Weiter resumes once the button is up, and the turn starts from the centre.
TEST_F(PauseFixture, MenuByMouseAndResumingWaitsForTheButton) {
    ScreenWidth = 640, ScreenHeight = 480;  // rows 24 high from y 144, x 188 to 452; values from 356
    startPlay();
    struct Step {
        int x, y;
        bool click, held;
    } steps[] = {
        {380, 151 + 24 * 2, true, false},  // "<" of Mausempfindlichkeit: 0,75
        {380, 151 + 24 * 1, true, false},  // "<" of Lautstärke: 90 %
        {440, 151 + 24 * 1, true, false},  // right of it: 100 %
        {440, 151 + 24 * 1, true, false},  // stays at 100 %
        {380, 151 + 24 * 4, true, false},  // Sprache: English, wherever the click
        {200, 151 + 24 * 5, true, false},  // Anzeige: ausführlich
        {200, 151 + 24 * 5, true, false},  // and back: einfach
        {200, 151, true, true},            // Weiter, held down
        {200, 151, false, true},           // still held: still paused
        {200, 151, false, false},
    };
    std::string shown;
    rec.onPresent = [&](int n) {
        shown += kindOf(rec.log, 0);
        rec.clearLog();
        if (size_t(n) <= std::size(steps)) {
            const Step& s = steps[n - 1];
            rec.pointerX = s.x, rec.pointerY = s.y;
            if (s.click) rec.clicks[1]++;
            if (s.held) rec.buttons = {1};
            else rec.buttons.clear();
        }
        if (n > 100) rec.quit = true;
    };
    EXPECT_EQ(pauseGame(), PauseEnd::Resume);
    EXPECT_EQ(shown, "MMMMMMMMMM");
    EXPECT_EQ(PlayerSettings.language, Language::English);
    EXPECT_FALSE(PlayerSettings.detailedHud);
    EXPECT_EQ(PlayerSettings.sensitivity, 75);
    EXPECT_EQ(rec.volume, 100);
    EXPECT_TRUE(rec.pointerHidden);
    EXPECT_EQ(std::make_pair(rec.pointerX, rec.pointerY), std::make_pair(320, 240));
}

// Alt+Enter or F11 switched the full screen during play: settings.txt says so at once. A full
// screen config.txt asked for is not written down as the player's choice.
TEST_F(PauseFixture, AFullScreenSwitchedDuringPlayIsWrittenDown) {
    writeText("config.txt", "1024\n768\n32\n60\n");
    std::remove(SettingsFile);
    rec.full = true;
    ASSERT_EQ(Tapp::init(), 0);
    script(".....e.n");
    rec.onPresent = [this, first = rec.onPresent](int n) {
        first(n);
        if (n == 2) {
            EXPECT_FALSE(plat::fileExists(SettingsFile));
            rec.full = false;
        }
        if (n == 4) {
            EXPECT_FALSE(readSettings(SettingsFile).fullscreen);
            rec.full = true;
        }
    };
    Tapp::run();
    EXPECT_TRUE(readSettings(SettingsFile).fullscreen);
}
