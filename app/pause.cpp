// The pause and its menu. The pause stands between two frames of play and is no part of the
// game: while it lasts no frame of play runs, the game clock stands still and the picture
// is the game as the last frame left it, drawn again without a step, dimmed, under the menu.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "app.h"
#include "pages.h"
#include "texts.h"
#include "world/world.h"

namespace {

enum Item { Resume, Volume, Sensitivity, Fullscreen, LanguageItem, Display, Aim, ControlsItem, HelpItem, EndGame, itemCount };
constexpr std::array<Text, itemCount> labels = {Text::Resume,       Text::Volume,      Text::Sensitivity,   Text::Fullscreen,
                                                Text::LanguageEntry, Text::DisplayEntry, Text::AimEntry,     Text::ControlsEntry,
                                                Text::HelpEntry,    Text::EndGame};
// The turn's steps in hundredths of a degree per pixel; 100 is one degree, as without a menu.
constexpr std::array<int, 10> sensitivities = {25, 50, 75, 100, 125, 150, 200, 250, 300, 400};

// The menu shows its rows, or one of its pages over them.
enum class Page { Rows, Controls, Help };

struct Menu {
    int selected = Resume;
    int pointerX = -1, pointerY = -1;  // where the pointer was, to tell a move from a rest
    std::optional<PauseEnd> end;
    Page page = Page::Rows;
    ControlsPage controls;
    HelpPage help;
};

// Rows of 33 characters: 21 for the label, 12 for the value ("ausführlich"). The text scale
// grows with the screen so the menu reads the same at 640 x 480 and at 1920 x 1080, as far as
// the menu fits the screen's height; the menu is the title (48 high at scale 1) and 24 for
// each row, and its panel reaches 8 beyond.
constexpr int labelChars = 21, rowChars = 33, menuHeight = 48 + 24 * itemCount;
struct Layout {
    int k, left, top;  // text scale, the rows' left edge, the title's top
    int rowTop(int i) const { return top + 48 * k + 24 * k * i; }
    int valueLeft() const { return left + 8 * k * labelChars; }
    int width() const { return 8 * k * rowChars; }
};

Layout layout() {
    int k = std::max(1, std::min({ScreenWidth / 320, ScreenHeight / 240, ScreenHeight / (menuHeight + 16)}));
    return Layout{k, (ScreenWidth - 8 * k * rowChars) / 2, (ScreenHeight - menuHeight * k) / 2};
}

// Characters, not bytes: "ä" is two bytes of UTF-8 and one character on the screen.
int characters(const std::string& s) {
    return int(std::count_if(s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The row under a screen point, or -1.
int rowAt(const Layout& l, int x, int y) {
    if (x < l.left || x >= l.left + l.width() || y < l.rowTop(0)) return -1;
    int i = (y - l.rowTop(0)) / (24 * l.k);
    return i < itemCount ? i : -1;
}

std::string percent(int v) { return std::to_string(v) + " %"; }

std::string degrees(int hundredths) {
    std::string cents = std::to_string(hundredths % 100);
    return std::to_string(hundredths / 100) + "," + (cents.size() < 2 ? "0" : "") + cents;
}

std::string valueText(int item) {
    const Settings& s = PlayerSettings;
    if (item == Volume) return "< " + percent(s.volume) + " >";
    if (item == Sensitivity) return "< " + degrees(s.sensitivity) + " >";
    if (item == Fullscreen) return text(plat::fullscreen() ? Text::On : Text::Off);
    if (item == LanguageItem) return languageName(s.language);
    if (item == Display) return text(s.detailedHud ? Text::DisplayDetailed : Text::DisplaySimple);
    if (item == Aim) return text(s.aimAtPointer ? Text::AimPointer : Text::AimTurn);
    return std::string();
}

// The next step of a value up or down; a value between steps (written by hand) goes to the
// step on that side.
int stepVolume(int v, int dir) { return std::clamp(dir > 0 ? (v / 10 + 1) * 10 : ((v + 9) / 10 - 1) * 10, 0, 100); }

int stepSensitivity(int v, int dir) {
    if (dir > 0) {
        auto up = std::upper_bound(sensitivities.begin(), sensitivities.end(), v);
        return up == sensitivities.end() ? sensitivities.back() : *up;
    }
    auto down = std::lower_bound(sensitivities.begin(), sensitivities.end(), v);
    return down == sensitivities.begin() ? sensitivities.front() : *(down - 1);
}

void change(int item, int dir) {
    Settings s = PlayerSettings;
    if (item == Volume) s.volume = stepVolume(s.volume, dir);
    if (item == Sensitivity) s.sensitivity = stepSensitivity(s.sensitivity, dir);
    if (item == Fullscreen) plat::setFullscreen(!plat::fullscreen());
    int languages = int(Language::count);
    if (item == LanguageItem) s.language = Language((int(s.language) + languages + dir) % languages);
    if (item == Display) s.detailedHud = !s.detailedHud;
    if (item == Aim) s.aimAtPointer = !s.aimAtPointer;
    if (s != PlayerSettings) changeSettings(s);
    keepSettings();
}

// A page opens with nothing chosen by the pointer: where it rests selects nothing until it moves.
void open(Menu& m, Page page) {
    m.page = page;
    if (page == Page::Controls) m.controls = ControlsPage{}, m.controls.pointerX = m.pointerX, m.controls.pointerY = m.pointerY;
    if (page == Page::Help) m.help = HelpPage{};
}

void choose(Menu& m) {
    if (m.selected == Resume) m.end = PauseEnd::Resume;
    if (m.selected == Fullscreen || m.selected == LanguageItem || m.selected == Display || m.selected == Aim)
        change(m.selected, 1);
    if (m.selected == ControlsItem) open(m, Page::Controls);
    if (m.selected == HelpItem) open(m, Page::Help);
    if (m.selected == EndGame) m.end = PauseEnd::EndGame;
}

// Each press steps once: two presses of Down within one frame move the choice by two.
void readKeys(Menu& m, const FrameInput& in) {
    for (int n = in.pressed(Press::Up); n > 0; --n) m.selected = (m.selected + itemCount - 1) % itemCount;
    for (int n = in.pressed(Press::Down); n > 0; --n) m.selected = (m.selected + 1) % itemCount;
    for (int n = in.pressed(Press::Left); n > 0; --n) change(m.selected, -1);
    for (int n = in.pressed(Press::Right); n > 0; --n) change(m.selected, 1);
    for (int n = in.pressed(Press::Choose); n > 0 && !m.end && m.page == Page::Rows; --n) choose(m);
    if (in.pressed(Press::Resume)) m.end = PauseEnd::Resume;
    if (in.pressed(Press::End)) m.end = PauseEnd::EndGame;
    if (in.pressed(Press::Help) && !m.end) open(m, Page::Help);
}

// Pointing selects; a click chooses, or on a value steps it: down on its left half ("<"),
// up anywhere else on the row.
void readMouse(Menu& m, const FrameInput& in) {
    Layout l = layout();
    int x = in.pointerX, y = in.pointerY, row = rowAt(l, x, y);
    bool moved = x != m.pointerX || y != m.pointerY;
    m.pointerX = x, m.pointerY = y;
    if (row >= 0 && moved) m.selected = row;
    if (in.pressed(Press::Click) == 0 || row < 0) return;
    m.selected = row;
    if (row == Volume || row == Sensitivity) change(row, x < l.valueLeft() + 4 * l.k * (rowChars - labelChars) ? -1 : 1);
    else choose(m);
}

void drawStill() {
    plat::clear();
    plat::setRotation(0);
    TMap::draw(CameraX, CameraY, ScreenWidth, ScreenHeight);
    Tblood::draw();
    plat::setColor(255, 255, 255);
    TItem::drawAll();
    Tfigur::drawAll();
    tshot::drawAll();
    Tapp::drawhub();
}

void drawRow(const Layout& l, int i, bool selected) {
    int y = l.rowTop(i);
    if (selected) {
        plat::setColor(255, 255, 255);
        plat::setAlpha(0.2);
        plat::drawRect(l.left - 4 * l.k, y, l.width() + 8 * l.k, 20 * l.k);
        plat::setAlpha(1);
    }
    if (selected) plat::setColor(255, 210, 0);
    else plat::setColor(255, 255, 255);
    plat::setScale(l.k, l.k);
    plat::drawText(text(labels[size_t(i)]), l.left, y + 2 * l.k);
    plat::drawText(valueText(i), l.valueLeft(), y + 2 * l.k);
    plat::setScale(1, 1);
}

// The dimmed game, a dark panel and the rows; leaves the standing drawing state.
void drawMenu(const Menu& m) {
    Layout l = layout();
    plat::setRotation(0);
    plat::setBlend(plat::BlendAlpha);
    plat::setColor(0, 0, 0);
    plat::setAlpha(0.6);
    plat::drawRect(0, 0, ScreenWidth, ScreenHeight);
    plat::drawRect(l.left - 12 * l.k, l.top - 8 * l.k, l.width() + 24 * l.k, (menuHeight + 16) * l.k);
    plat::setAlpha(1);
    plat::setColor(255, 255, 255);
    plat::setScale(2 * l.k, 2 * l.k);
    std::string title = text(Text::PauseTitle);
    plat::drawText(title, (ScreenWidth - 16 * l.k * characters(title)) / 2, l.top);
    plat::setScale(1, 1);
    for (int i = 0; i < itemCount; ++i) drawRow(l, i, i == m.selected);
    plat::setColor(255, 255, 255);
}

// Resuming waits until both ways of firing are let go: a press that chose Weiter fires not.
bool over(const Menu& m, const FrameInput& in) { return m.end && (*m.end != PauseEnd::Resume || (!in.fire && !in.altFire)); }

void draw(const Menu& m) {
    drawStill();
    if (m.page == Page::Rows) drawMenu(m);
    if (m.page == Page::Controls) drawControlsPage(m.controls);
    if (m.page == Page::Help) drawHelpPage(m.help);
    plat::present();
}

// A page left goes back to the rows; the pointer resting where it was selects nothing there.
void read(Menu& m, const FrameInput& in, const std::vector<Control>& pressed) {
    bool stays = true;
    if (m.page == Page::Controls) stays = readControlsPage(m.controls, in, pressed);
    else if (m.page == Page::Help) stays = readHelpPage(m.help, in);
    else {
        readKeys(m, in);
        if (m.page == Page::Rows) readMouse(m, in);
    }
    if (!stays) m.page = Page::Rows, m.pointerX = in.pointerX, m.pointerY = in.pointerY;
}

}  // namespace

// Start pauses as P does; so does unplugging the pad that drives the player.
bool pauseWanted(const FrameInput& in) { return in.pause; }

// A pad unplugged while loading took nothing from a game that had not begun.
bool awayAtStart(const FrameInput& in) { return in.away; }

// Presses made while playing mean nothing to the menu: the first reading takes them. Asked
// for by F1, the pause opens on the help.
PauseEnd pauseGame(bool help) {
    plat::rumble(0, 0);
    plat::holdClock(true);
    plat::showPointer();
    FrameInput in = readInput();
    // Where the pointer rests when the menu opens (the centre, in play) selects nothing: the
    // menu opens on Weiter, and pointing selects once the pointer moves.
    Menu m;
    m.pointerX = in.pointerX, m.pointerY = in.pointerY;
    if (help) open(m, Page::Help);
    while (!over(m, in)) {
        draw(m);
        std::vector<Control> pressed;
        in = readInput(&pressed);
        if (plat::quitRequested()) m.end = PauseEnd::Close;
        if (m.end) continue;
        read(m, in, pressed);
        keepSettings();
    }
    if (*m.end != PauseEnd::Close) takePointer();
    plat::holdClock(false);
    return *m.end;
}

// Turning by the mouse starts with the pointer in the middle, as play always has; aiming at
// it goes on from where the player left it.
void takePointer() {
    plat::hidePointer();
    if (!PlayerSettings.aimAtPointer) plat::movePointer(ScreenWidth / 2, ScreenHeight / 2);
}
