// Figures seen from above, facing up the canvas as the game expects of a figure with
// facing 0: shoulders, head, arms and a weapon pointing up. The figure fills about 48 x 48
// of a 64 x 64 canvas, centred, so it turns about its middle.
#include "platform/platform.h"
#include "tools/assets/paint.h"

namespace assets {

namespace {

enum Head { Hair, Helmet, Visor, Hood, Mask };
enum Gun { Rifle, Cannon, Pistols, Flamer };
enum Back { NoPack, Pack, Tank };

// What tells one look from another.
struct Look {
    Color body, sleeve, head;
    Head headStyle;
    Gun gun;
    Back back;
    bool pads;  // armoured shoulder pads
};

// 0 is the player's brown figure (shared with two enemy kinds); 1..4 the other enemies.
const Look kLooks[] = {
    {rgb(132, 86, 48), rgb(112, 72, 40), rgb(84, 54, 30), Hair, Rifle, Pack, false},
    {rgb(92, 116, 58), rgb(78, 100, 48), rgb(70, 94, 46), Helmet, Rifle, Pack, false},
    {rgb(92, 108, 134), rgb(76, 90, 114), rgb(120, 132, 150), Visor, Cannon, NoPack, true},
    {rgb(176, 42, 42), rgb(150, 34, 36), rgb(64, 40, 44), Hood, Pistols, NoPack, false},
    {rgb(226, 194, 44), rgb(200, 170, 36), rgb(96, 100, 96), Mask, Flamer, Tank, false},
};

const Color kSkin = rgb(228, 178, 136);
const Color kMetal = rgb(58, 58, 62);
constexpr float kCx = 32, kCy = 34;  // the shoulders' centre; the head sits on it

// A solid part lit as a dome over its own middle, darkened along its rim so that parts
// of one colour still read apart.
template <class Dist>
void part(Canvas& cv, Dist dist, Color c, float cx, float cy, float rx, float ry) {
    fill(cv, dist, [=](float x, float y) {
        float rim = smooth(-1.8f, 0, dist(x, y));
        return scaled(c, dome(x, y, cx, cy, rx, ry) * (1 - 0.4f * rim));
    });
}

void disc(Canvas& cv, float cx, float cy, float r, Color c) {
    part(cv, [=](float x, float y) { return circleDist(x, y, cx, cy, r); }, c, cx, cy, r, r);
}

void rod(Canvas& cv, float ax, float ay, float bx, float by, float r, Color c) {
    float cx = (ax + bx) / 2, cy = (ay + by) / 2;
    part(cv, [=](float x, float y) { return capsuleDist(x, y, ax, ay, bx, by, r); }, c, cx, cy,
         std::fabs(bx - ax) / 2 + r, std::fabs(by - ay) / 2 + r);
}

void drawBack(Canvas& cv, const Look& k) {
    if (k.back == Pack)
        part(cv, [](float x, float y) { return boxDist(x, y, kCx, kCy + 9, 9, 6, 2.5f); }, scaled(k.sleeve, 0.8f), kCx,
             kCy + 9, 9, 6);
    if (k.back == Tank) {
        rod(cv, kCx - 5, kCy + 6, kCx - 5, kCy + 12, 4, rgb(196, 48, 40));
        rod(cv, kCx + 5, kCy + 6, kCx + 5, kCy + 12, 4, rgb(196, 48, 40));
    }
}

// Arms first, so that the shoulders cover where they join.
void drawArms(Canvas& cv, const Look& k) {
    if (k.gun == Pistols) {
        rod(cv, kCx - 12, kCy, kCx - 7, kCy - 13, 2.7f, k.sleeve);
        rod(cv, kCx + 12, kCy, kCx + 7, kCy - 13, 2.7f, k.sleeve);
        return;
    }
    rod(cv, kCx + 13, kCy, kCx + 12, kCy - 7, 2.8f, k.sleeve);  // right arm bent back to the grip
    rod(cv, kCx + 12, kCy - 7, kCx + 6, kCy - 7, 2.5f, k.sleeve);
    rod(cv, kCx - 13, kCy, kCx - 11, kCy - 11, 2.8f, k.sleeve);  // left arm reaching under the barrel
    rod(cv, kCx - 11, kCy - 11, kCx + 2, kCy - 17, 2.5f, k.sleeve);
}

void drawShoulders(Canvas& cv, const Look& k) {
    part(cv, [](float x, float y) { return ellipseDist(x, y, kCx, kCy, 16, 8.5f); }, k.body, kCx, kCy, 16, 8.5f);
    if (!k.pads) return;
    disc(cv, kCx - 13, kCy, 6, scaled(k.head, 0.95f));
    disc(cv, kCx + 13, kCy, 6, scaled(k.head, 0.95f));
}

void drawGun(Canvas& cv, const Look& k) {
    float gx = kCx + 4;
    switch (k.gun) {
    case Rifle:
        rod(cv, gx, kCy - 2, gx, kCy - 26, 1.6f, kMetal);
        rod(cv, gx, kCy - 2, gx, kCy - 16, 2.6f, rgb(72, 64, 56));
        break;
    case Cannon:
        rod(cv, gx, kCy - 2, gx, kCy - 24, 3.2f, rgb(70, 76, 88));
        for (float y = kCy - 19; y < kCy - 6; y += 5) rod(cv, gx - 3.4f, y, gx + 3.4f, y, 1, rgb(110, 120, 134));
        disc(cv, gx, kCy - 25, 2.6f, rgb(120, 250, 230));
        break;
    case Pistols:
        rod(cv, kCx - 7, kCy - 13, kCx - 7, kCy - 24, 1.7f, kMetal);
        rod(cv, kCx + 7, kCy - 13, kCx + 7, kCy - 24, 1.7f, kMetal);
        break;
    case Flamer:
        rod(cv, gx, kCy - 2, gx, kCy - 22, 2.2f, rgb(80, 80, 84));
        part(cv, [=](float x, float y) { return boxDist(x, y, gx, kCy - 23, 3.4f, 2.2f, 1); }, rgb(150, 150, 156), gx,
             kCy - 23, 3.4f, 2.2f);
        disc(cv, gx, kCy - 26, 1.8f, rgb(255, 150, 40));
        rod(cv, kCx, kCy + 4, gx, kCy - 3, 1.2f, rgb(40, 40, 40));  // the fuel hose
        break;
    }
}

void drawHands(Canvas& cv, const Look& k) {
    if (k.gun == Pistols) {
        disc(cv, kCx - 7, kCy - 14, 2.6f, kSkin);
        disc(cv, kCx + 7, kCy - 14, 2.6f, kSkin);
        return;
    }
    disc(cv, kCx + 5, kCy - 7, 2.6f, kSkin);
    disc(cv, kCx + 3, kCy - 17, 2.6f, kSkin);
}

void drawHead(Canvas& cv, const Look& k) {
    float hx = kCx, hy = kCy - 1;
    switch (k.headStyle) {
    case Hair:
        disc(cv, hx, hy, 7.2f, k.head);
        disc(cv, hx, hy - 6, 2.6f, kSkin);  // the brow shows in front of the hair
        disc(cv, hx, hy - 1, 6.2f, k.head);
        break;
    case Helmet:
        disc(cv, hx, hy, 8.6f, scaled(k.head, 0.8f));  // the rim
        disc(cv, hx, hy, 7, k.head);
        break;
    case Visor:
        disc(cv, hx, hy, 7.8f, k.head);
        rod(cv, hx - 4.5f, hy - 5, hx + 4.5f, hy - 5, 1.6f, rgb(90, 230, 240));
        break;
    case Hood:
        disc(cv, hx, hy - 4, 4, kSkin);  // the face shows at the front of the hood
        disc(cv, hx, hy + 1, 7.6f, k.head);
        break;
    case Mask:
        disc(cv, hx, hy, 7.4f, k.head);
        disc(cv, hx - 3.6f, hy - 5, 2.4f, rgb(40, 40, 44));  // the filters
        disc(cv, hx + 3.6f, hy - 5, 2.4f, rgb(40, 40, 44));
        disc(cv, hx, hy - 1, 2.6f, rgb(150, 200, 210));  // the window
        break;
    }
}

}  // namespace

void drawFigure(Canvas& cv, int look) {
    const Look& k = kLooks[look];
    drawBack(cv, k);
    drawArms(cv, k);
    drawShoulders(cv, k);
    drawGun(cv, k);
    drawHands(cv, k);
    drawHead(cv, k);
}

Canvas makeFigure(int look) {
    Canvas cv = makeCanvas(64, 64);
    cv.zoom = 1.12f;
    cv.zx = cv.zy = 32;
    drawFigure(cv, look);
    addOutline(cv, rgb(20, 16, 12, 0.85f));
    addShadow(cv, 1.6f, 0.5f);
    return cv;
}

}  // namespace assets
