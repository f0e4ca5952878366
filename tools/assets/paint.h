// The asset generator's paint box: a float RGBA canvas, anti-aliased shapes given by
// signed distances, periodic noise for tiles, and the makers of every picture.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace assets {

// Straight (not premultiplied) colour, every channel 0..1.
struct Color {
    float r = 0, g = 0, b = 0, a = 0;
};

struct Canvas {
    int w = 0, h = 0;
    std::vector<Color> px;  // rows top to bottom
    // Shapes given to fill are drawn enlarged by zoom and turned clockwise about (zx, zy),
    // then moved by (dx, dy) canvas pixels. turnCos and turnSin hold the turn; see turnCanvas.
    float zoom = 1, zx = 0, zy = 0, dx = 0, dy = 0, turnCos = 1, turnSin = 0;
};

Canvas makeCanvas(int w, int h, Color fill = {});
Color rgb(int r, int g, int b, float a = 1);
Color mix(Color a, Color b, float t);
Color scaled(Color c, float f);  // RGB times f, alpha kept
float clamp01(float v);
float smooth(float e0, float e1, float x);

void turnCanvas(Canvas& cv, float degrees);

// The point of the shapes' plane that the centre of canvas pixel (x, y) shows.
inline void shapePoint(const Canvas& cv, int x, int y, float& fx, float& fy) {
    float px = (x + 0.5f - cv.dx - cv.zx) / cv.zoom, py = (y + 0.5f - cv.dy - cv.zy) / cv.zoom;
    fx = cv.zx + px * cv.turnCos + py * cv.turnSin;
    fy = cv.zy + py * cv.turnCos - px * cv.turnSin;
}

// Lays c over pixel (x, y) with coverage k (0..1); pixels outside the canvas are ignored.
void over(Canvas& cv, int x, int y, Color c, float k);

// Paints every pixel whose centre lies inside dist (a signed distance in pixels, negative
// inside) with paint(x, y); the edge gets one pixel of anti-aliasing.
template <class Dist, class Paint>
void fill(Canvas& cv, Dist dist, Paint paint) {
    for (int y = 0; y < cv.h; ++y)
        for (int x = 0; x < cv.w; ++x) {
            float fx, fy;
            shapePoint(cv, x, y, fx, fy);
            float k = clamp01(0.5f - dist(fx, fy) * cv.zoom);
            if (k > 0) over(cv, x, y, paint(fx, fy), k);
        }
}

// Signed distances, in pixels.
float circleDist(float x, float y, float cx, float cy, float r);
float ellipseDist(float x, float y, float cx, float cy, float rx, float ry);
float boxDist(float x, float y, float cx, float cy, float hw, float hh, float round);
float capsuleDist(float x, float y, float ax, float ay, float bx, float by, float r);

// Light on a dome of radii (rx, ry) over (cx, cy), lit from the upper left: about 1.15 at
// the highlight, 0.6 at the far rim. Gives figures and items their volume.
float dome(float x, float y, float cx, float cy, float rx, float ry);

// Value noise in 0..1 that repeats every `period` pixels on both axes; `cells` lattice
// cells span one period. fbm adds `octaves` layers, each of twice the cells, half the weight.
float periodicNoise(float x, float y, int period, int cells, uint32_t seed);
float fbm(float x, float y, int period, int cells, int octaves, uint32_t seed);

// Fills fully transparent pixels with the colour of their opaque neighbours, so that
// filtered drawing shows no dark fringe around a shape.
void bleedEdges(Canvas& cv);
// Frames a cutout for any ground: a thin dark outline hugging its shape, then a soft
// shadow under it (no offset, since figures and items are drawn at every rotation).
void addOutline(Canvas& cv, Color c);
void addShadow(Canvas& cv, float blur, float strength);
bool saveCanvas(const Canvas& cv, const std::string& file, std::string& error);

// The pictures, each drawn from fixed seeds: the same every run.
Canvas makeTile(int kind);  // 0 earth, 1 water, 2 grass, 3 sand, 4 tree, 5 foliage
Canvas makeFigure(int look);  // 0 the brown player, 1..4 the enemy looks
// Draws a figure's parts without outline or shadow, through the canvas' zoom and move;
// at zoom 1 and no move it faces up with its shoulders' centre at (32, 34).
void drawFigure(Canvas& cv, int look);
Canvas makeIcon(int size);  // the program's icon, size x size pixels
Canvas makeBullet();
Canvas makePlasma();
Canvas makeLaser();
Canvas makeBomb();
Canvas makeFlame(int frame);  // 0..7
Canvas makeBlood();
Canvas makeMedkit(int size);  // 0 first aid, 1 the large kit
Canvas makeAmmo(int weapon);  // 0..4, the weapon kind the box feeds

}  // namespace assets
