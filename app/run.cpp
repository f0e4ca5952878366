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

// Independent tests, so opposite directions both move and diagonals take two moves.
static void walk(const FrameInput& in) {
    if (in.forward) Player->move(0, 3);
    if (in.backward) Player->move(0, -2);
    if (in.left) Player->move(-3, 0);
    if (in.right) Player->move(3, 0);
}

static void fire(const FrameInput& in) {
    int x = int(Player->X), y = int(Player->Y);
    bool empty = unsigned(Player->weapon) < Player->weapons.size() && Player->weapons[size_t(Player->weapon)] < 0;
    if (in.fire) tshot::neu(x, y, -Player->Side, Player->weapon, Player);
    if (in.altFire) tshot::neu(x, y, -Player->Side, 0, nullptr);
    hudFireRequest(in.fire || in.altFire, empty);
}

// A hit makes the pad rumble, harder for more damage: a rifle's shot lightly, a flame hard.
static void feelHits(float damage) {
    if (damage > 0) plat::rumble(std::min(1.0, 0.25 + double(damage) / 16), 150);
}

void playFrame(const FrameInput& in) {
    Input = in;
    plat::clear();
    walk(in);
    if (in.weapon >= 0) Player->weapon = in.weapon;
    fire(in);
    if (in.pressed(Press::End) > 0) GameOver = 2;
    Player->Side += in.turn;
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
    if (in.aimAtPointer) drawCrosshair(in.pointerX, in.pointerY);
    plat::present();
}

void playFrame() {
    FrameInput in = readInput();
    playFrame(in);
    recordFrame(in);
}

// Enter is also a fire button: a press made during play must not close the score screen
// before the player has seen it, so only presses made while it shows count. A pointer that
// aimed is the player's again.
void startScore() {
    plat::rumble(0, 0);
    if (PlayerSettings.aimAtPointer) plat::showPointer();
    readInput();
}

bool scoreFrame(FrameInput* read) {
    plat::clear();
    plat::setColor(255, 255, 255);
    plat::setScale(5, 5);
    std::string score = text(Text::ScoreLabel) + std::to_string(Player->EP);
    ScorePlace at = scorePlace(score);
    plat::drawText(score, at.x, at.y);
    drawBestRuns(at);
    plat::present();
    FrameInput in = readInput();
    if (read) *read = in;
    return in.pressed(Press::Close) > 0;
}

// Closing the window ends the program at once from either loop, and from the pause, as a
// normal exit. A pause runs between two frames of play, and is no part of the run: a replay
// never sees it. Ended by Escape or Spiel beenden it goes straight to the score, with no
// frame of play after it.
int Tapp::run() {
    startPlay();
    plat::startMark("play starts");
    bool first = true;
    do {
        FrameInput in = readInput();
        bool asked = in.pressed(Press::Pause) + in.pressed(Press::Help) > 0;
        bool wanted = first ? awayAtStart(in) || asked : pauseWanted(in);
        first = false;
        if (wanted) {
            PauseEnd end = pauseGame(in.pressed(Press::Help) > 0);
            if (end != PauseEnd::Resume) recordEnd();
            if (end == PauseEnd::Close) return 0;
            if (end == PauseEnd::EndGame) {
                GameOver = 2;
                break;
            }
            in = readInput();
        }
        playFrame(in);
        recordFrame(in);
        keepSettings();
        if (plat::quitRequested()) {
            recordEnd();
            return 0;
        }
    } while (GameOver == 0);
    recordEnd();
    keepBestRun();
    startScore();
    while (!scoreFrame()) {
        keepSettings();
        if (plat::quitRequested()) return 0;
    }
    return 0;
}
