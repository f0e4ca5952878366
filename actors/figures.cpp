// Figures: the player and the enemies, their registry, their per-frame step, movement and
// drawing.
#include <cmath>
#include <iterator>

#include "actors.h"
#include "state/input.h"
#include "state/state.h"
#include "world/world.h"

Registry<FigurRef> Figures;
FigurRef Player;

// Enemies farther than this from the player (squared, in pixels) sleep through the frame.
static constexpr double wakeRange2 = 1000000.0;
static constexpr int deathBleeds = 51;

// The entry the walk of Tfigur::all is visiting, so an enemy can name itself as a shot's
// owner without searching the registry.
static const FigurRef* visiting = nullptr;

FigurRef Tfigur::neu(int x, int y, int art) {
    auto f = std::make_shared<Tfigur>();
    Figures.add(f);
    f->X = float(x);
    f->Y = float(y);
    f->Art = art;
    f->HP = 100;
    f->weapon = plat::rnd(0, 4);
    f->weapons[size_t(f->weapon)] = 100000;
    return f;
}

// Called once per frame by the main loop, after the items and before the shots. The player
// is the last entry, so it is drawn over every enemy.
static bool awake(const Tfigur& f);

// Most enemies sleep, far from the player: update would pass over them.
static bool asleep(const FigurRef& f) { return f != Player && f->HP >= 0 && !awake(*f); }

void Tfigur::all() {
    plat::setColor(255, 255, 255);
    Figures.walkExcept(asleep, [](FigurRef& f) {
        visiting = &f;
        f->update();
    });
    visiting = nullptr;
}

static FigurRef selfRef(const Tfigur* me) {
    if (visiting && visiting->get() == me) return *visiting;
    for (const FigurRef& f : Figures.items)
        if (f.get() == me) return f;
    return nullptr;
}

// Cell of a world pixel coordinate: trunc((p + 32) / 64), truncated toward zero. Values far
// outside any integer range are clamped, which still lies outside the grid.
static int cellOf(float p) {
    double c = std::trunc((double(p) + 32.0) / 64.0);
    if (!(c > -1e9)) return -1000000000;
    if (c > 1e9) return 1000000000;
    return int(c);
}

void Tfigur::move(int a, int b) {
    double side = Side;
    float nx = float(double(X) - b * plat::cosDeg(side + 90) + a * plat::cosDeg(side));
    float ny = float(double(Y) - b * plat::sinDeg(side + 90) + a * plat::sinDeg(side));
    // Only the full step accepts a target outside the grid (getpos 0); the slides need ground.
    if (TMap::getpos(cellOf(nx), cellOf(ny)) != -1) {
        X = nx, Y = ny;
    } else if (TMap::getpos(cellOf(nx), cellOf(Y)) == 1) {
        X = nx;
    } else if (TMap::getpos(cellOf(X), cellOf(ny)) == 1) {
        Y = ny;
    }
}

// Direction from this figure toward the player in degrees: 0 right, 90 down the screen.
static double angleToPlayer(const Tfigur& f) {
    return plat::atan2Deg(double(Player->Y) - f.Y, double(Player->X) - f.X);
}

static int32_t truncDeg(double d) { return int32_t(std::trunc(d)); }

// What differs between the six figure kinds: how they turn toward the player and the step
// they take each frame (to the right, forward). Kind 5 takes the step of the clock second's
// phase; every other kind has one step for all phases.
enum class Turn { Never, Halfway, Exactly };
struct Step {
    int right, forward;
};
struct FigureKind {
    Turn turn;
    bool byClock;
    Step steps[3];
};
static constexpr FigureKind figureKinds[6] = {
    {Turn::Never, false, {{0, 0}}},                       // 0 stands, facing up the screen
    {Turn::Halfway, false, {{0, 0}}},                     // 1 eases toward the player
    {Turn::Halfway, false, {{0, -1}}},                    // 2 eases and backs away
    {Turn::Exactly, false, {{0, -1}}},                    // 3 faces and backs away
    {Turn::Exactly, false, {{-1, 0}}},                    // 4 faces and circles to its left
    {Turn::Exactly, true, {{-3, 0}, {2, -2}, {3, 1}}},    // 5 dances, all of its kind in step
};

// A Side of a + 90 faces the player. The halfway rule is plain arithmetic, with no wrap at
// 360, so it may turn the long way round when the aim jumps across the +-180 seam.
static void turn(Tfigur& f, Turn how) {
    if (how == Turn::Never) return;
    double a = angleToPlayer(f);
    f.Side = how == Turn::Halfway ? truncDeg((f.Side + a + 90) / 2) : truncDeg(a + 90);
}

static void turnAndMove(Tfigur& f) {
    if (unsigned(f.Art) >= std::size(figureKinds)) return;
    const FigureKind& kind = figureKinds[f.Art];
    turn(f, kind.turn);
    int32_t phase = 0;
    if (kind.byClock) phase = (Input.clock / 1000) % 3;  // negative past the 32-bit clock
    if (phase < 0) return;                                   // ... and then no step
    Step step = kind.steps[phase];
    if (step.right != 0 || step.forward != 0) f.move(step.right, step.forward);
}

// An enemy near enough to the player to act, and to be drawn; none without a player.
static bool awake(const Tfigur& f) {
    if (!Player) return false;
    double dx = double(Player->X) - f.X, dy = double(Player->Y) - f.Y;
    return dx * dx + dy * dy < wakeRange2;
}

static bool onScreenForFiring(const Tfigur& f) {
    float sx = f.X - float(CameraX), sy = f.Y - float(CameraY);
    return sx > -32 && sx < float(ScreenWidth + 32) && sy > -32 && sy < float(ScreenHeight + 32);
}

// A dying enemy leaves the registry, bleeds, sounds and scores, then finishes this one last
// step like a living figure: it may still turn, move and fire, and it is drawn once more.
static void die(Tfigur& me) {
    Figures.removeFirst([&me](const FigurRef& f) { return f.get() == &me; });
    int x = int(std::trunc(me.X)), y = int(std::trunc(me.Y));
    for (int i = 0; i < deathBleeds; ++i) Tblood::neu(x, y);
    plat::playSound(DeathSound);
    if (Player) Player->EP += 10;
}

void Tfigur::update() {
    if (this == Player.get()) {
        if (HP < 0) GameOver = 1;  // the player stays in Figures and is drawn this frame
        draw(0);
        return;
    }
    if (HP < 0) die(*this);
    if (!awake(*this)) return;
    turnAndMove(*this);
    // A shot holds its owner, so the request needs the shared handle: the walk's own entry,
    // or the registry's when update runs outside the walk (a figure in neither cannot fire).
    FigurRef self = onScreenForFiring(*this) ? selfRef(this) : nullptr;
    if (self) tshot::neu(int(std::trunc(X)), int(std::trunc(Y)), -Side, weapon, self);
    draw(1);
}

// The enemies' pointer: a short green stroke on a ring around the player, in the direction of
// this enemy, so the player sees where enemies in range stand even when they are off screen.
static void drawPointer(const Tfigur& f) {
    if (!Player) return;
    double toEnemy = truncDeg(angleToPlayer(f)) + 180;
    double cx = double(Player->X) - CameraX, cy = double(Player->Y) - CameraY;
    double ux = plat::cosDeg(toEnemy), uy = plat::sinDeg(toEnemy);
    plat::drawLine(cx + 70 * ux, cy + 70 * uy, cx + 100 * ux, cy + 100 * uy);
}

void Tfigur::draw(int flag) {
    if (!plat::shows()) return;
    float sx = X - float(CameraX), sy = Y - float(CameraY);
    plat::setRotation(Side);
    plat::setColor(255, 255, 255);
    plat::drawImage(unsigned(Art) < FigureImages.size() ? FigureImages[size_t(Art)] : nullptr, sx, sy);
    plat::setRotation(0);
    if (flag == 0) return;
    plat::setColor(255, 0, 0);
    plat::drawRect(sx - 51, sy - 48, 102, 16);
    plat::setColor(0, 255, 0);
    plat::drawRect(sx - 50, sy - 47, HP, 14);
    drawPointer(*this);
}

// The still picture under the pause menu: the player and the enemies awake, in the walk's
// order, as the last step left them.
void Tfigur::drawAll() {
    plat::setColor(255, 255, 255);
    for (const FigurRef& f : Figures.items)
        if (f == Player) f->draw(0);
        else if (awake(*f)) f->draw(1);
}
