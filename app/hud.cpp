// The heads-up display: life and the five weapons' ammunition as bars in the top-left.
#include "actors/actors.h"
#include "app.h"

#include <string>

// Length and colour of a bar both follow L = v / 1000 * 255, held as a float: red grows
// with the value. The length is not clamped, so a value above 1000 draws past 255 pixels.
static void drawBar(double value, int y) {
    float L = float(value / 1000.0 * 255.0);
    plat::setColor(int(L), int(255 - L), 128);
    plat::drawRect(20, y, L, 18);
}

int Tapp::drawhub() {
    plat::setRotation(0);
    drawBar(Player->HP, 1);
    for (int i = 0; i < 5; ++i) {
        drawBar(Player->weapons[size_t(i)], 20 * i + 21);
        plat::drawText("W" + std::to_string(i + 1) + ":", 0, 20 * i + 22);
    }
    // Drawn last, so it takes the colour of the fifth weapon's bar.
    plat::drawText("HP:", 0, 0);
    return 0;
}
