// The heads-up display: life and the five weapons' ammunition as bars in the top-left; the
// detailed display adds to them without moving them.
#include "actors/actors.h"
#include "app.h"
#include "texts.h"

#include <algorithm>
#include <string>

namespace {

// Length and colour of a bar both follow L = v / 1000 * 255, held as a float: red grows
// with the value. The length is not clamped, so a value above 1000 draws past 255 pixels.
void drawBar(double value, int y) {
    float L = float(value / 1000.0 * 255.0);
    plat::setColor(int(L), int(255 - L), 128);
    plat::drawRect(20, y, L, 18);
}

std::string weaponLabel(int i) { return text(Text::WeaponLabel) + std::to_string(i + 1) + ":"; }

// The detailed display's columns right of a full bar: the number, then the selected weapon's mark.
constexpr int numberLeft = 282, markLeft = 330;

// What a request to fire with an empty weapon shows: as long as a short blink, whatever the
// frame rate.
int flashLength() { return std::max(1, (ScreenHertz > 0 ? ScreenHertz : 60) * 2 / 5); }

// A shot costs one unit while a weapon holds 0 or more, so n units are n + 1 shots: the
// number is the shots left, 0 exactly when the weapon is empty.
std::string shotsLeft(int32_t units) { return std::to_string(std::max<int64_t>(0, int64_t(units) + 1)); }

void drawDetails() {
    plat::setColor(255, 255, 255);
    plat::drawText(std::to_string(std::max(0, int(Player->HP))), numberLeft, 2);
    for (int i = 0; i < 5; ++i) plat::drawText(shotsLeft(Player->weapons[size_t(i)]), numberLeft, 20 * i + 22);
    std::string score = text(Text::HudScore) + std::to_string(Player->EP);
    plat::drawText(score, ScreenWidth - 8 * int(score.size()) - 4, 2);
    int w = std::clamp(Player->weapon, 0, 4);
    plat::setColor(255, 210, 0);
    plat::drawText("<", markLeft, 20 * w + 22);
    if (shell.emptyFlashFrames > 0) {
        plat::drawRect(0, 20 * w + 21, 26, 18);
        plat::setColor(200, 0, 0);
        plat::drawText(weaponLabel(w), 0, 20 * w + 22);
    }
    plat::setColor(255, 255, 255);
}

}  // namespace

void startHud() { shell.emptyWasRefused = false, shell.emptyFlashFrames = 0; }

// A request counts once when it starts: pressing the button on an empty weapon, running dry
// while holding it, or choosing an empty weapon while holding it; holding on says nothing more.
void hudFireRequest(bool wanted, bool selectedEmpty) {
    bool refused = wanted && selectedEmpty;
    if (shell.emptyFlashFrames > 0) --shell.emptyFlashFrames;
    if (refused && !shell.emptyWasRefused && PlayerSettings.detailedHud) {
        plat::playSound(EmptyWeaponSound);
        shell.emptyFlashFrames = flashLength();
    }
    shell.emptyWasRefused = refused;
}

// Four arms around a gap and a dot, white on a dark edge, so it shows on sand and on grass.
void drawCrosshair(int x, int y) {
    struct Arm {
        int dx, dy, w, h;
    };
    constexpr Arm arms[] = {{-14, -1, 8, 2}, {6, -1, 8, 2}, {-1, -14, 2, 8}, {-1, 6, 2, 8}, {-1, -1, 2, 2}};
    plat::setRotation(0);
    plat::setColor(0, 0, 0);
    plat::setAlpha(0.6);
    for (const Arm& a : arms) plat::drawRect(x + a.dx - 1, y + a.dy - 1, a.w + 2, a.h + 2);
    plat::setAlpha(1);
    plat::setColor(255, 255, 255);
    for (const Arm& a : arms) plat::drawRect(x + a.dx, y + a.dy, a.w, a.h);
}

int Tapp::drawhub() {
    plat::setRotation(0);
    drawBar(Player->HP, 1);
    for (int i = 0; i < 5; ++i) {
        drawBar(Player->weapons[size_t(i)], 20 * i + 21);
        plat::drawText(weaponLabel(i), 0, 20 * i + 22);
    }
    // Drawn last, so it takes the colour of the fifth weapon's bar.
    plat::drawText(text(Text::HudLife), 0, 0);
    if (PlayerSettings.detailedHud) drawDetails();
    return 0;
}
