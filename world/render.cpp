// The island's tiles: the visible part of it drawn column by column, and one cell's tile for
// the chunks of the ground (ground.cpp).
#include <algorithm>

#include "state/state.h"
#include "world.h"

// Two cells of margin on every side keep the screen covered at any offset and bring the
// softening copies of the cells just off screen onto it. Divisions truncate toward zero.
CellRange cellsInView(int cx, int cy, int w, int h) {
    return CellRange{std::max(cx / 64 - 2, 0), std::min((cx + w) / 64 + 2, MapSize - 1),
                     std::max(cy / 64 - 2, 0), std::min((cy + h) / 64 + 2, MapSize - 1)};
}

void drawGroundTiles(int cx, int cy, int w, int h) {
    if (!plat::shows()) return;
    CellRange r = cellsInView(cx, cy, w, h);
    for (int x = r.x0; x <= r.x1; ++x) {
        for (int y = r.y0; y <= r.y1; ++y) {
            uint8_t cell = cellAt(x, y);
            TTiles::draw(x, y, getbits(cell, 5, 6) >> 1, getbits(cell, 0, 4) >> 3, TMap::getpos(x, y));
        }
    }
}

// Blocked cells show a tree (or water) at a fixed grey; walkable ones their terrain,
// brighter the more open their surroundings.
static int tileGrey(int height, int p) { return 8 * (p == -1 ? 16 : height) + 30; }

// The left and upper neighbours are already drawn, so the two squeezed half-alpha copies
// lie over their edges next to this cell. (ox, oy) is the world pixel at the top-left
// corner of what is drawn into: the camera for the screen, a chunk's corner for a canvas.
static void drawTile(int x, int y, int kind, int height, int p, int ox, int oy) {
    if (p == -1 && kind != 1) kind = 4;
    int grey = tileGrey(height, p);
    plat::setColor(grey, grey, grey);
    const plat::Image* tile = TileImages[size_t(kind)];
    double sx = 64 * x - ox, sy = 64 * y - oy;
    plat::drawImage(tile, sx, sy);
    plat::setAlpha(0.5);
    plat::setScale(0.25, 1);
    plat::drawImage(tile, sx - 40, sy);
    plat::setScale(1, 0.25);
    plat::drawImage(tile, sx, sy - 40);
    plat::setScale(1, 1);
    plat::setAlpha(1);
}

int TTiles::draw(int x, int y, int kind, int height, int p) {
    drawTile(x, y, kind, height, p, CameraX, CameraY);
    return 0;
}

void drawGroundCell(int x, int y, int ox, int oy) {
    uint8_t cell = cellAt(x, y);
    drawTile(x, y, getbits(cell, 5, 6) >> 1, getbits(cell, 0, 4) >> 3, TMap::getpos(x, y), ox, oy);
}

int groundGrey(int x, int y) { return tileGrey(getbits(cellAt(x, y), 0, 4) >> 3, TMap::getpos(x, y)); }
