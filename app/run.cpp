// The main loop: player control, camera, the frame's passes in stacking order, and the
// score screen.
#include "actors/actors.h"
#include "app.h"
#include "best.h"
#include "texts.h"
#include "world/world.h"

#include <algorithm>
#include <string>

// Loading has made sure that a walkable cell exists in 1..2047, so the search ends; a draw
// of 2048 lies outside the grid and is drawn again like a blocked cell. `land`, when given,
// only turns down draws at sea sooner: the draws and the cell are the same either way.
void randomLandCell(int& x, int& y, const LandBlocks* land) {
    plat::Twister& dice = plat::dice();
    for (;;) {
        x = plat::rndSpan(dice, 1, MapSize);
        y = plat::rndSpan(dice, 1, MapSize);
        if (land && (x == MapSize || y == MapSize || !land->anyLand(x, y))) continue;
        if (TMap::getpos(x, y) == 1) return;
    }
}

void startPlay() {
    int x, y;
    if (LoadedStartCell) {
        x = LoadedStartCell->x, y = LoadedStartCell->y;
        LoadedStartCell.reset();
    } else {
        randomLandCell(x, y);
    }
    Player = Tfigur::neu(cellCorner(x), cellCorner(y), 0);
    Player->HP = 1000;
    Player->weapons.fill(-1);
    Player->weapons[0] = 1000;
    Player->weapon = 0;
    plat::movePointer(ScreenWidth / 2, ScreenHeight / 2);
    // Its first view's chunks of ground a frame at a time, not all in the first frame.
    groundPaintLimit(1);
    startHud();
}

// Steps 2-5: independent tests, so opposite keys both move and diagonals take two moves.
static void walk() {
    if (plat::keyDown(plat::KeyUp) || plat::keyDown('W')) Player->move(0, 3);
    if (plat::keyDown(plat::KeyDown) || plat::keyDown('S')) Player->move(0, -2);
    if (plat::keyDown(plat::KeyLeft) || plat::keyDown('A')) Player->move(-3, 0);
    if (plat::keyDown(plat::KeyRight) || plat::keyDown('D')) Player->move(3, 0);
}

// The highest number held wins because the keys are tested in ascending order.
static void chooseWeapon() {
    for (int key = '1'; key <= '5'; ++key)
        if (plat::keyDown(key)) Player->weapon = key - '1';
}

static void fire() {
    int x = int(Player->X), y = int(Player->Y);
    bool empty = unsigned(Player->weapon) < Player->weapons.size() && Player->weapons[size_t(Player->weapon)] < 0;
    bool button = plat::mouseDown(1);
    if (button) tshot::neu(x, y, -Player->Side, Player->weapon, Player);
    bool enter = plat::keyDown(plat::KeyEnter);
    if (enter) tshot::neu(x, y, -Player->Side, 0, nullptr);
    hudFireRequest(button || enter, empty);
}

// One degree per pixel of horizontal travel; the pointer goes back to the centre so the
// next frame measures fresh travel.
static void turn() {
    Player->Side += plat::mouseX() - ScreenWidth / 2;
    plat::movePointer(ScreenWidth / 2, ScreenHeight / 2);
}

// A hit makes the pad rumble, harder for more damage: a rifle's shot lightly, a flame hard.
static void feelHits(float damage) {
    if (damage > 0) plat::rumble(std::min(1.0, 0.25 + double(damage) / 16), 150);
}

void playFrame() {
    replayFrame();
    plat::clear();
    plat::padFrame(Player->Side, Player->weapon);
    walk();
    chooseWeapon();
    fire();
    if (plat::keyHits(plat::KeyEscape) > 0) GameOver = 2;
    turn();
    CameraX = cameraFor(Player->X, ScreenWidth);
    CameraY = cameraFor(Player->Y, ScreenHeight);
    plat::setRotation(0);
    TMap::draw(CameraX, CameraY, ScreenWidth, ScreenHeight);
    Tblood::draw();
    plat::setColor(255, 255, 255);
    TItem::all();
    Tfigur::all();
    float life = Player->HP;
    tshot::all();
    feelHits(life - Player->HP);
    Tapp::drawhub();
    plat::present();
}

// Enter is also a fire button: a press made during play must not close the score screen
// before the player has seen it, so only presses made while it shows count. The pad's A or
// Start close it too.
void startScore() {
    plat::rumble(0, 0);
    for (int vk : {int(plat::KeyEnter), int(plat::KeySpace), int(plat::KeyPadA), int(plat::KeyPadStart)}) plat::keyHits(vk);
}

bool scoreFrame() {
    plat::clear();
    plat::setColor(255, 255, 255);
    plat::setScale(5, 5);
    std::string score = text(Text::ScoreLabel) + std::to_string(Player->EP);
    ScorePlace at = scorePlace(score);
    plat::drawText(score, at.x, at.y);
    drawBestRuns(at);
    plat::present();
    return plat::keyHits(plat::KeyEnter) > 0 || plat::keyHits(plat::KeySpace) > 0 || plat::keyHits(plat::KeyPadA) > 0 ||
           plat::keyHits(plat::KeyPadStart) > 0;
}

// A pause, when one is wanted before the next frame of play. The pause is not part of the
// run: what it reads of the input and the clock is neither recorded nor answered from a
// replay, and a run it ends is recorded as ended outside play.
static PauseEnd pauseIfWanted(bool away) {
    PauseEnd end = PauseEnd::Resume;
    {
        OutsidePlay outside;
        if (away || pauseWanted()) end = pauseGame();
    }
    if (end != PauseEnd::Resume) replayEnd();
    return end;
}

// Closing the window ends the program at once from either loop, and from the pause, as a
// normal exit. A pause runs between two frames of play; ended by Escape or Spiel beenden it
// goes straight to the score, with no frame of play after it.
int Tapp::run() {
    startPlay();
    plat::startMark("play starts");
    bool away = awayAtStart();
    do {
        PauseEnd end = pauseIfWanted(away);
        if (end == PauseEnd::Close) return 0;
        if (end == PauseEnd::EndGame) {
            GameOver = 2;
            break;
        }
        away = false;
        playFrame();
        keepSettings();
        if (plat::quitRequested()) {
            replayEnd();
            return 0;
        }
    } while (GameOver == 0);
    replayEnd();
    keepBestRun();
    startScore();
    while (!scoreFrame()) {
        keepSettings();
        if (plat::quitRequested()) return 0;
    }
    return 0;
}
