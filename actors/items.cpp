// Pick-up items: first aid and ammunition lying on the ground, handed to the player on touch.
#include "actors.h"
#include "state/state.h"

Registry<TItem> Items;

static constexpr double pickUpReach2 = 4000;  // squared distance, the boundary excluded

int TItem::neu(int x, int y, int kind) {
    TItem item;
    item.X = x;
    item.Y = y;
    item.Art = kind;
    item.r = plat::rnd(1, 360);
    Items.add(item);
    return 0;
}

// Kinds 0 and 1 heal by 50 and 250; kind k >= 2 adds 500 / (k - 1) shots, truncated, to
// weapon kind k - 2, also to a weapon standing at -1. Every pick-up scores one point.
static void give(Tfigur& player, int32_t art) {
    if (art == 0) player.HP = player.HP + 50;
    if (art == 1) player.HP = player.HP + 250;
    if (art >= 2 && art <= 6) player.weapons[size_t(art - 2)] += 500 / (art - 1);
    player.EP += 1;
}

static bool inReach(const Tfigur& player, const TItem& item) {
    double dx = double(player.X) - item.X, dy = double(player.Y) - item.Y;
    return dx * dx + dy * dy < pickUpReach2;
}

// Called once per frame by the main loop, after the blood decals and before the figures, with
// the colour white. Every item is drawn wherever it lies (the drawing layer clips), and an item
// picked up is drawn once more in the frame it goes. Leaves the rotation at the last item's.
static void drawItem(const TItem& item) {
    plat::setRotation(item.r);
    const plat::Image* img = unsigned(item.Art) < ItemImages.size() ? ItemImages[size_t(item.Art)] : nullptr;
    plat::drawImage(img, item.X - CameraX, item.Y - CameraY);
}

int TItem::all() {
    bool shown = plat::shows();
    Items.walk([shown](TItem& item) {
        if (shown) drawItem(item);
        if (!Player || !inReach(*Player, item)) return;
        give(*Player, item.Art);
        Items.removeAt(Items.cursor);
    });
    return 0;
}

// The still picture under the pause menu: every item, none picked up.
void TItem::drawAll() {
    for (const TItem& item : Items.items) drawItem(item);
}
