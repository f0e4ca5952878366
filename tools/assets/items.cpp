// Pick-ups seen from above on a 40 x 40 canvas: two medical kits and five ammunition boxes.
// Each box carries its weapon's colour and as many pips as the number key of that weapon.
#include "tools/assets/paint.h"

namespace assets {

namespace {

constexpr float kC = 20;  // the canvas centre

template <class Dist>
void lit(Canvas& cv, Dist dist, Color c, float cx, float cy, float rx, float ry) {
    fill(cv, dist, [=](float x, float y) {
        float rim = smooth(-1.5f, 0, dist(x, y));
        return scaled(c, (0.75f + 0.45f * dome(x, y, cx, cy, rx * 1.6f, ry * 1.6f)) * (1 - 0.35f * rim));
    });
}

void box(Canvas& cv, float cx, float cy, float hw, float hh, float round, Color c) {
    lit(cv, [=](float x, float y) { return boxDist(x, y, cx, cy, hw, hh, round); }, c, cx, cy, hw, hh);
}

void dot(Canvas& cv, float cx, float cy, float r, Color c) {
    lit(cv, [=](float x, float y) { return circleDist(x, y, cx, cy, r); }, c, cx, cy, r, r);
}

void cross(Canvas& cv, float cx, float cy, float arm, float half, Color c) {
    box(cv, cx, cy, arm, half, 0.8f, c);
    box(cv, cx, cy, half, arm, 0.8f, c);
}

// What lies in an open box: shells standing on end, power cells, or grenades.
enum Load { Shells, Cells, Grenades, Canisters };

struct Ammo {
    Color mark;  // the weapon's colour, also on its shots
    Load load;
};

// By weapon kind 0..4: bullets, plasma, laser, cluster bomb, flame.
const Ammo kAmmo[] = {
    {rgb(230, 186, 70), Shells},
    {rgb(70, 235, 170), Cells},
    {rgb(250, 70, 120), Cells},
    {rgb(110, 160, 255), Grenades},
    {rgb(255, 132, 30), Canisters},
};

void drawLoad(Canvas& cv, const Ammo& a) {
    const float y = kC - 5;
    switch (a.load) {
    case Shells:
        for (int i = 0; i < 5; ++i) dot(cv, kC - 9.6f + 4.8f * float(i), y, 2.1f, a.mark);
        break;
    case Cells:
        for (int i = 0; i < 4; ++i) box(cv, kC - 9 + 6 * float(i), y, 2.4f, 3.4f, 1, a.mark);
        break;
    case Grenades:
        for (int i = 0; i < 3; ++i) {
            dot(cv, kC - 8 + 8 * float(i), y, 3.3f, rgb(60, 64, 72));
            dot(cv, kC - 8 + 8 * float(i), y, 1.3f, a.mark);
        }
        break;
    case Canisters:
        for (int i = 0; i < 2; ++i) {
            box(cv, kC - 5.5f + 11 * float(i), y, 4.6f, 3.8f, 1.6f, a.mark);
            dot(cv, kC - 5.5f + 11 * float(i), y - 1, 1.2f, rgb(70, 70, 74));
        }
        break;
    }
}

}  // namespace

Canvas makeMedkit(int size) {
    Canvas cv = makeCanvas(40, 40);
    if (size == 0) {
        box(cv, kC, kC - 10, 5, 3, 2, rgb(70, 70, 74));  // the handle
        box(cv, kC, kC + 2, 14, 11, 3, rgb(236, 236, 230));
        cross(cv, kC, kC + 2, 7, 2.4f, rgb(214, 30, 36));
    } else {
        box(cv, kC, kC - 13, 6, 3, 2, rgb(70, 70, 74));
        box(cv, kC, kC + 1, 17.5f, 14.5f, 3.5f, rgb(232, 186, 60));  // a gold rim
        box(cv, kC, kC + 1, 15.5f, 12.5f, 2.5f, rgb(200, 28, 34));
        cross(cv, kC, kC + 1, 9, 3.2f, rgb(246, 246, 240));
    }
    addOutline(cv, rgb(20, 16, 12, 0.85f));
    addShadow(cv, 1.4f, 0.45f);
    return cv;
}

Canvas makeAmmo(int weapon) {
    const Ammo& a = kAmmo[weapon];
    Canvas cv = makeCanvas(40, 40);
    box(cv, kC, kC, 15, 12.5f, 2, rgb(96, 100, 64));                                   // the crate
    fill(cv, [](float x, float y) { return boxDist(x, y, kC, kC - 5, 12.5f, 5, 1); },  // its open top
         [](float, float) { return rgb(40, 40, 30); });
    drawLoad(cv, a);
    box(cv, kC, kC + 6.5f, 13, 3.6f, 1, a.mark);  // the weapon's band
    for (int i = 0; i <= weapon; ++i)
        dot(cv, kC + 4.4f * (float(i) - float(weapon) / 2), kC + 6.5f, 1.35f, rgb(30, 30, 30));
    addOutline(cv, rgb(20, 16, 12, 0.85f));
    addShadow(cv, 1.4f, 0.45f);
    return cv;
}

}  // namespace assets
