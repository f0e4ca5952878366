// Everything that lives on the island: figures, shots, pick-up items and blood decals,
// each with its record, its registry and its per-frame pass.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// An ordered list that a walk may change under its own feet: the entry being visited may
// remove itself (or be removed) and new entries may be appended, which the same walk then
// reaches; nothing is skipped or visited twice.
template <class T>
struct Registry {
    std::vector<T> items;
    size_t cursor = 0;  // index of the entry a walk is visiting
    bool walking = false;

    void add(T v) { items.push_back(std::move(v)); }
    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    void clear() { items.clear(); }
    void removeAt(size_t i) {
        items.erase(items.begin() + std::ptrdiff_t(i));
        if (walking && i <= cursor) --cursor;  // wraps for i == cursor == 0; ++ restores it
    }
    // Removes the first entry that `same` accepts. The entry a walk is visiting is tried
    // first, so an entry removing itself costs no search. False when none matched.
    template <class P>
    bool removeFirst(P&& same) {
        if (walking && cursor < items.size() && same(items[cursor])) {
            removeAt(cursor);
            return true;
        }
        for (size_t i = 0; i < items.size(); ++i)
            if (same(items[i])) {
                removeAt(i);
                return true;
            }
        return false;
    }
    template <class F>
    void walk(F&& visit) {
        walkExcept([](const T&) { return false; }, visit);
    }
    // As walk, passing over the entries `idle` accepts, whose visit would do nothing, without
    // the copy, which costs two atomic counts of a shared handle.
    template <class I, class F>
    void walkExcept(I&& idle, F&& visit) {
        walking = true;
        for (cursor = 0; cursor < items.size(); ++cursor) {
            if (idle(items[cursor])) continue;
            T entry = items[cursor];  // a copy keeps it alive while it removes itself
            visit(entry);
        }
        walking = false;
    }
};

struct Tfigur;
using FigurRef = std::shared_ptr<Tfigur>;

// A fighting figure: the player or an enemy.
struct Tfigur {
    float HP = 0;
    float X = 0;
    float Y = 0;
    int32_t T = 0;
    int32_t Time = 0;  // clock reading of the last shot; gates weapon kinds 0-3
    int32_t EP = 0;    // score
    int32_t Art = 0;   // kind 0-5: image and behaviour
    int32_t Side = 0;  // facing in degrees, clockwise, 0 = up the screen, never wrapped
    std::array<int32_t, 5> weapons{};
    int32_t weapon = 0;

    static FigurRef neu(int x, int y, int art);
    static void all();
    static void drawAll();  // draws those all() draws, as they stand, without a step
    void update();
    void draw(int flag);
    void move(int a, int b);
};

extern Registry<FigurRef> Figures;
// The figure the player steers; it stays in Figures when it dies, for the last frame.
extern FigurRef Player;

// A projectile of one of the five weapon kinds.
struct tshot {
    float x = 0;
    float y = 0;
    float s = 0;    // flight direction: (sin s, cos s)
    int32_t t = 0;  // clock at launch; 0 after a hit
    int32_t art = 0;
    int32_t g = 0;  // image slot
    int32_t r = 0;  // drawn rotated by -r
    int32_t hp = 0; // damage
    FigurRef f;     // owner, kept alive by the shot

    static std::shared_ptr<tshot> neu(int x, int y, int angle, int kind, FigurRef owner);
    void draw();
    void update();
    static void all();
    static void drawAll();  // draws every shot as it stands, without a step
};

extern Registry<std::shared_ptr<tshot>> Shots;

// Which build of the shots' sweep over the figures runs: the machine's best, or one forced
// (TERVANA_SWEEP) so that replays can show that every path plays alike. False when the
// machine cannot run the one asked for.
enum class ShotSweep { Best, Plain, Avx2 };
bool useShotSweep(ShotSweep s);

// A pick-up lying on the ground.
struct TItem {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t Art = 0;  // kind 0-6
    int32_t r = 0;    // drawing rotation

    static int neu(int x, int y, int kind);
    static int all();
    static void drawAll();  // draws every item without picking any up
};

extern Registry<TItem> Items;

// A permanent blood mark on the ground.
struct Tblood {
    int32_t X = 0;
    int32_t Y = 0;
    int32_t R = 0;
    float s = 0;

    static int neu(int x, int y);
    static int draw();
};

// Every decal ever made, in insertion order; only grows. Tblood::draw keeps its own index of
// where they lie and brings it up to date at each pass.
extern std::vector<Tblood> BloodDecals;

// Forgets the player and empties every registry and index, so tests can start a game afresh.
void resetActors();
