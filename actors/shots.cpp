// Shots: the five weapon kinds, firing requests, flight, hits on figures, expiry and drawing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "actors.h"
#include "state/input.h"
#include "state/state.h"

Registry<std::shared_ptr<tshot>> Shots;

// How a shot of each kind flies in every step.
enum class Flight {
    Straight,  // `speed` pixels along s
    Curving,   // first turns by age/100 degrees toward smaller s, then `speed` pixels
    Bursting,  // `speed` pixels, then asks for a kind 0 fragment in a random direction
    Flaring,   // first wobbles by up to 2 degrees, then `speed` growing to twice that with age
};

struct WeaponKind {
    bool byChance;     // fires on one request in 16 instead of waiting for an interval
    int32_t interval;  // ms that must have passed since the owner's Time
    int32_t damage;
    double speed;  // pixels per step
    Flight flight;
    int32_t spread;  // launch direction varies by a whole -spread..spread degrees
    bool spins;      // drawn at a random rotation instead of along its flight
    int32_t images;  // consecutive image slots picked at random, from slot = kind
};

static constexpr WeaponKind weaponKinds[5] = {
    {false, 50, 3, 8, Flight::Straight, 5, false, 1},
    {false, 150, 6, 3, Flight::Straight, 0, true, 1},
    {false, 500, 9, 7, Flight::Curving, 0, true, 1},
    {false, 2000, 1, 3, Flight::Bursting, 0, true, 1},
    {true, 0, 12, 5, Flight::Flaring, 0, true, 8},
};

static constexpr int64_t lifetime = 2000;  // ms; a hit sets t to 0, which also expires the shot
static constexpr double reach2 = 1024;     // squared hit distance, the boundary excluded
static constexpr int hitBleeds = 51;       // extra blood requests at a figure a hit kills

static bool knownKind(int kind) { return unsigned(kind) < std::size(weaponKinds); }

// Shots come and go every frame. Their memory (record and shared count in one piece) goes
// back to a free list when the last reference goes, so firing reuses it instead of asking
// the heap again.
template <class T>
struct RecycledShots {
    using value_type = T;
    RecycledShots() = default;
    template <class U>
    RecycledShots(const RecycledShots<U>&) {}

    union Slot {
        Slot* next;
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    static inline Slot* freeList = nullptr;

    T* allocate(size_t n) {
        if (n != 1) return static_cast<T*>(::operator new(n * sizeof(T)));
        if (!freeList) return reinterpret_cast<T*>(new Slot);
        Slot* slot = freeList;
        freeList = slot->next;
        return reinterpret_cast<T*>(slot);
    }
    void deallocate(T* p, size_t n) {
        if (n != 1) return ::operator delete(p);
        Slot* slot = reinterpret_cast<Slot*>(p);
        slot->next = freeList;
        freeList = slot;
    }
    template <class U>
    bool operator==(const RecycledShots<U>&) const { return true; }
};

// Kinds 0-3 wait for their interval since the owner's last shot and renew Time whenever
// the interval has passed, even if the ammunition then stops the shot; kind 4 is a chance.
static bool gateOpens(Tfigur& owner, int kind) {
    if (!knownKind(kind)) return false;
    if (weaponKinds[kind].byChance) return plat::rnd(0, 15) == 1;
    int32_t now = Input.clock;
    if (int64_t(now) - owner.Time <= weaponKinds[kind].interval) return false;
    owner.Time = now;
    return true;
}

// Whatever kind is asked for, the owner's selected weapon pays: one unit while it has 0 or
// more, so a count of n fires n + 1 shots and stops at -1.
static bool spendAmmo(Tfigur& owner, bool mayFire) {
    if (unsigned(owner.weapon) >= owner.weapons.size()) return false;
    int32_t& count = owner.weapons[size_t(owner.weapon)];
    if (count < 0 || !mayFire) return false;
    --count;
    return true;
}

// A request without owner is the player's own: the player's gate, ammunition and sound.
std::shared_ptr<tshot> tshot::neu(int x, int y, int angle, int kind, FigurRef owner) {
    if (!owner) owner = Player;
    if (!owner) return nullptr;
    bool mayFire = gateOpens(*owner, kind);
    if (!spendAmmo(*owner, mayFire)) return nullptr;
    plat::playSound(ShotSounds[size_t(owner->weapon)]);
    auto shot = std::allocate_shared<tshot>(RecycledShots<tshot>());
    Shots.add(shot);
    const WeaponKind& w = weaponKinds[kind];
    shot->f = std::move(owner);
    shot->x = float(x);
    shot->y = float(y);
    shot->s = float(int64_t(angle) + 180);
    shot->r = int32_t(shot->s);
    shot->t = Input.clock;
    shot->art = shot->g = kind;
    if (w.images > 1) shot->g = kind + plat::rnd(0, w.images - 1);
    if (w.spins) shot->r = plat::rnd(1, 360);
    if (w.spread != 0) shot->s = shot->s + float(plat::rnd(-w.spread, w.spread));
    shot->hp = w.damage;
    return shot;
}

// 2000 plus the shot's age, read from the clock at each call: kind 4 flies this many
// 2000ths of its speed, 5 pixels at launch growing to 10 at 2000 ms.
static float grown(const tshot& s) { return float(2000 - (int64_t(s.t) - Input.clock)); }

// Flight of one step, in double precision, stored back as floats.
static void fly(tshot& s) {
    const WeaponKind& w = weaponKinds[s.art];
    if (w.flight == Flight::Curving) s.s = s.s + float(int64_t(s.t) - Input.clock) / 100.0f;
    if (w.flight == Flight::Flaring) {
        s.s = float(s.s + plat::rndReal(-2, 2));
        s.x = float(s.x + plat::sinDeg(s.s) * grown(s) / 2000 * w.speed);
        s.y = float(s.y + plat::cosDeg(s.s) * grown(s) / 2000 * w.speed);
    } else {
        s.x = float(s.x + w.speed * plat::sinDeg(s.s));
        s.y = float(s.y + w.speed * plat::cosDeg(s.s));
    }
    if (w.flight == Flight::Bursting) tshot::neu(int(std::trunc(s.x)), int(std::trunc(s.y)), plat::rnd(1, 360), 0, s.f);
}

// --- hits -----------------------------------------------------------------------------------
// Every shot tests every figure in every step. Figures stand still while the shots fly (only
// their HP changes), so the walk copies their positions into flat arrays once. A shot first
// sweeps the whole array in single precision with a slightly wider reach, eight figures at a
// time and without a branch; most shots find nothing near and are done. Otherwise it looks
// for the blocks holding a candidate and checks their figures by the exact rule, one by one in
// registry order.

using Lanes = float __attribute__((vector_size(32)));  // eight positions
using LaneMask = int32_t __attribute__((vector_size(32)));
using LaneWords = uint64_t __attribute__((vector_size(32)));
static constexpr size_t lanes = 8;
static constexpr size_t block = 16;  // figures checked together once a sweep found something
// Single-precision squared distances are within a few units in the last place of the exact
// value, so nothing that the exact rule hits can be missed by this wider reach.
static constexpr float candidateReach2 = 1025;

struct Targets {
    std::vector<float> x, y;  // padded to whole blocks with points that are never near
    size_t count = 0;
    bool taken = false;  // true while they hold the positions for the walk in progress
};
static Targets targets;

// The targets by cell of 64 pixels, hashed into buckets: a shot need only look at the
// figures of its own cell and the eight around it, since a figure within the 32 pixels of a
// hit lies in one of them. Each bucket lists its figures in registry order. A figure too far
// out for a cell (beyond the reach of any coordinate the island makes, or not a number) is
// looked at by every shot.
struct TargetCells {
    static constexpr int bucketBits = 12;
    static constexpr float within = 1 << 30;  // pixels; cells are taken only inside this
    std::vector<uint32_t> start, order, far;
    std::vector<uint32_t> bucket, next;  // each target's bucket, or `farOut`; the filling's cursors
    static constexpr uint32_t farOut = ~0u;
};
static TargetCells cells;

static bool cellable(float x, float y) { return std::fabs(x) < TargetCells::within && std::fabs(y) < TargetCells::within; }
// std::floor(double(p) / 64), without the library call: the quotient of a cellable position is
// exact, and truncation toward zero is one too high only for a negative one with a fraction.
static int64_t cellOf(float p) {
    double q = double(p) / 64;
    int64_t t = int64_t(q);
    return double(t) > q ? t - 1 : t;
}
static uint32_t bucketOf(int64_t cx, int64_t cy) {
    return uint32_t(uint64_t(cx) * 0x9e3779b97f4a7c15u ^ uint64_t(cy) * 0xc2b2ae3d27d4eb4fu) >> (32 - TargetCells::bucketBits);
}

// Each target's bucket is hashed once, then counted and placed: a counting sort, which keeps
// registry order within a bucket.
static void sortTargets() {
    constexpr size_t buckets = size_t(1) << TargetCells::bucketBits;
    cells.start.assign(buckets + 1, 0);
    cells.far.clear();
    cells.order.resize(targets.count);
    cells.bucket.resize(targets.count);
    for (size_t i = 0; i < targets.count; ++i) {
        float x = targets.x[i], y = targets.y[i];
        cells.bucket[i] = cellable(x, y) ? bucketOf(cellOf(x), cellOf(y)) : TargetCells::farOut;
        if (cells.bucket[i] != TargetCells::farOut) ++cells.start[cells.bucket[i] + 1];
    }
    for (size_t b = 0; b < buckets; ++b) cells.start[b + 1] += cells.start[b];
    cells.next.assign(cells.start.begin(), cells.start.end() - 1);
    for (size_t i = 0; i < targets.count; ++i) {
        if (cells.bucket[i] == TargetCells::farOut) cells.far.push_back(uint32_t(i));
        else cells.order[cells.next[cells.bucket[i]]++] = uint32_t(i);
    }
}

static void takeTargets() {
    size_t n = Figures.size(), padded = (n + block - 1) / block * block;
    targets.x.resize(padded);
    targets.y.resize(padded);
    for (size_t i = 0; i < n; ++i) {
        targets.x[i] = Figures.items[i]->X;
        targets.y[i] = Figures.items[i]->Y;
    }
    float never = std::numeric_limits<float>::infinity();
    for (size_t i = n; i < padded; ++i) targets.x[i] = targets.y[i] = never;
    targets.count = n;
    targets.taken = true;
    sortTargets();
}

// Marks in `found` the lanes of the eight figures at xs, ys that may lie within reach of
// (sx, sy). Vectors travel by reference, which keeps the calling convention the same for the
// plain and the AVX2 builds of the callers.
__attribute__((always_inline)) static inline void markNear(LaneMask& found, const float* xs, const float* ys, float sx, float sy) {
    Lanes x, y;
    std::memcpy(&x, xs, sizeof x);
    std::memcpy(&y, ys, sizeof y);
    Lanes dx = sx - x, dy = sy - y;
    found |= dx * dx + dy * dy < candidateReach2;
}

__attribute__((always_inline)) static inline bool anyLane(const LaneMask& m) {
    LaneWords w = LaneWords(m);
    return (w[0] | w[1] | w[2] | w[3]) != 0;
}

// Whether any figure in [0, end) may lie within reach of (sx, sy).
__attribute__((always_inline)) static inline bool anyNearIn(const float* xs, const float* ys, size_t end, float sx, float sy) {
    LaneMask found{};
    for (size_t i = 0; i < end; i += lanes) markNear(found, xs + i, ys + i, sx, sy);
    return anyLane(found);
}

// The first block at or after `from` holding a figure that may lie within reach, or `end`.
__attribute__((always_inline)) static inline size_t nextNearBlockIn(const float* xs, const float* ys, size_t from, size_t end,
                                                                    float sx, float sy) {
    for (size_t b = from; b < end; b += block) {
        LaneMask found{};
        for (size_t i = b; i < b + block; i += lanes) markNear(found, xs + i, ys + i, sx, sy);
        if (anyLane(found)) return b;
    }
    return end;
}

// The sweep built twice, plain and for AVX2; the machine's best is taken unless a path was
// forced (replays are checked with each, and must agree bit for bit).
struct SweepPath {
    bool (*anyNear)(const float*, const float*, size_t, float, float);
    size_t (*nextNearBlock)(const float*, const float*, size_t, size_t, float, float);
};
static bool anyNearPlain(const float* xs, const float* ys, size_t end, float sx, float sy) { return anyNearIn(xs, ys, end, sx, sy); }
static size_t nextNearBlockPlain(const float* xs, const float* ys, size_t from, size_t end, float sx, float sy) {
    return nextNearBlockIn(xs, ys, from, end, sx, sy);
}
__attribute__((target("avx2"))) static bool anyNearAvx2(const float* xs, const float* ys, size_t end, float sx, float sy) {
    return anyNearIn(xs, ys, end, sx, sy);
}
__attribute__((target("avx2"))) static size_t nextNearBlockAvx2(const float* xs, const float* ys, size_t from, size_t end,
                                                                float sx, float sy) {
    return nextNearBlockIn(xs, ys, from, end, sx, sy);
}

static bool hasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

static SweepPath sweepFor(ShotSweep s) {
    if (s == ShotSweep::Best) s = hasAvx2() ? ShotSweep::Avx2 : ShotSweep::Plain;
    if (s == ShotSweep::Avx2) return {anyNearAvx2, nextNearBlockAvx2};
    return {anyNearPlain, nextNearBlockPlain};
}

static SweepPath sweep = sweepFor(ShotSweep::Best);

bool useShotSweep(ShotSweep s) {
    if (s == ShotSweep::Avx2 && !hasAvx2()) return false;
    sweep = sweepFor(s);
    return true;
}

static void strike(tshot& s, Tfigur& p) {
    p.HP = p.HP - float(s.hp);
    if (p.HP < 0)
        for (int i = 0; i < hitBleeds; ++i) Tblood::neu(int(std::trunc(p.X)), int(std::trunc(p.Y)));
    s.t = 0;
    Tblood::neu(int(std::trunc(s.x)), int(std::trunc(s.y)));
}

static void hitIfNear(tshot& s, size_t i) {
    Tfigur& p = *Figures.items[i];
    double dx = double(s.x) - p.X, dy = double(s.y) - p.Y;
    if (&p != s.f.get() && dx * dx + dy * dy < reach2) strike(s, p);
}

// The figures of the shot's cell and the eight around it, and those too far out for a cell,
// in registry order.
static void nearByCells(const tshot& s, std::vector<uint32_t>& near) {
    int64_t cx = cellOf(s.x), cy = cellOf(s.y);
    std::array<uint32_t, 9> buckets;
    size_t n = 0;
    for (int64_t i = -1; i <= 1; ++i)
        for (int64_t j = -1; j <= 1; ++j) buckets[n++] = bucketOf(cx + i, cy + j);
    std::sort(buckets.begin(), buckets.end());
    near.assign(cells.far.begin(), cells.far.end());
    for (size_t k = 0; k < n; ++k)
        if (k == 0 || buckets[k] != buckets[k - 1])
            near.insert(near.end(), cells.order.begin() + cells.start[buckets[k]], cells.order.begin() + cells.start[buckets[k] + 1]);
    std::sort(near.begin(), near.end());
}

// Damages every figure but the owner within 32 pixels of the shot, in registry order.
static void hitFigures(tshot& s) {
    if (cellable(s.x, s.y)) {
        static std::vector<uint32_t> near;
        nearByCells(s, near);
        for (uint32_t i : near) hitIfNear(s, i);
        return;
    }
    const float* xs = targets.x.data();
    const float* ys = targets.y.data();
    size_t end = targets.x.size();
    if (!sweep.anyNear(xs, ys, end, s.x, s.y)) return;
    for (size_t b = sweep.nextNearBlock(xs, ys, 0, end, s.x, s.y); b < end; b = sweep.nextNearBlock(xs, ys, b + block, end, s.x, s.y)) {
        for (size_t i = b; i < b + block && i < targets.count; ++i) hitIfNear(s, i);
    }
}

// --- the step and the walk --------------------------------------------------------------------

// A step outside the walk (a shot's first, as it is fired) meets the figures as they stand
// now, between the moves of two figures: no snapshot would serve a second shot, so it looks
// at each of them once, by the same rule.
void tshot::update() {
    fly(*this);
    if (targets.taken) hitFigures(*this);
    else
        for (size_t i = 0; i < Figures.size(); ++i) hitIfNear(*this, i);
    if (int64_t(Input.clock) - t > lifetime) Shots.removeFirst([this](const std::shared_ptr<tshot>& s) { return s.get() == this; });
}

void tshot::draw() {
    if (!plat::shows()) return;
    plat::setRotation(-double(r));
    plat::drawImage(unsigned(g) < ShotImages.size() ? ShotImages[size_t(g)] : nullptr, x - float(CameraX), y - float(CameraY));
}

// Called once per frame by the main loop, after the figures. Every shot, including those
// asked for earlier in this frame and fragments appended during this walk, flies once and is
// drawn; a shot that expired in its step is still drawn at its final place.
static void startDrawing() {
    plat::setBlend(plat::BlendAlpha);
    plat::setAlpha(1);
    plat::setColor(255, 255, 255);
}

void tshot::all() {
    startDrawing();
    takeTargets();
    Shots.walk([](std::shared_ptr<tshot>& s) {
        s->update();
        s->draw();
    });
    targets.taken = false;
    plat::setAlpha(1);
}

// The still picture under the pause menu: every shot where the last step left it.
void tshot::drawAll() {
    startDrawing();
    for (const auto& s : Shots.items) s->draw();
    plat::setAlpha(1);
}
