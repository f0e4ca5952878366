// Drawing the visible part of the island, column by column, under everything else.
#include "app/app.h"
#include "world.h"

int TMap::draw(int cx, int cy, int w, int h) {
    // Two cells of margin on every side keep the screen covered at any offset and bring the
    // softening copies of the cells just off screen onto it. Divisions truncate toward zero.
    int x0 = cx / 64 - 2, x1 = (cx + w) / 64 + 2;
    int y0 = cy / 64 - 2, y1 = (cy + h) / 64 + 2;
    for (int x = x0; x <= x1; ++x) {
        if (x < 0 || x >= MapSize) continue;
        for (int y = y0; y <= y1; ++y) {
            if (y < 0 || y >= MapSize) continue;
            uint8_t cell = cellAt(x, y);
            TTiles::draw(x, y, getbits(cell, 5, 6) >> 1, getbits(cell, 0, 4) >> 3, getpos(x, y));
        }
    }
    return 0;
}

// Blocked cells show a tree (or water) at a fixed grey; walkable ones their terrain,
// brighter the more open their surroundings. The left and upper neighbours are already
// drawn, so the two squeezed half-alpha copies lie over their edges next to this cell.
int TTiles::draw(int x, int y, int kind, int height, int p) {
    if (p == -1) {
        height = 16;
        if (kind != 1) kind = 4;
    }
    int grey = 8 * height + 30;
    plat::setColor(grey, grey, grey);
    const plat::Image* tile = TileImages[size_t(kind)];
    double sx = 64 * x - CameraX, sy = 64 * y - CameraY;
    plat::drawImage(tile, sx, sy);
    plat::setAlpha(0.5);
    plat::setScale(0.25, 1);
    plat::drawImage(tile, sx - 40, sy);
    plat::setScale(1, 0.25);
    plat::drawImage(tile, sx, sy - 40);
    plat::setScale(1, 1);
    plat::setAlpha(1);
    return 0;
}
