/*
 * Turns drawing calls into log entries through one shared helper and hands out images, sounds and
 * canvases that the recorder itself owns. Setters store the same values they log, so the log and
 * the current state agree while logging is on. A test fills the public fields, present moves the
 * clock and runs the test's hook, and readDevices turns the script into one snapshot, using up
 * presses and losses as it goes.
 */
#include "recorder.h"

#include <algorithm>
#include <memory>

namespace plat {

void Recorder::add(Call::Op op, double a, double b, double c, double d, std::string text) {
    // With logging off only the entry is dropped; state, clock and counters still change in the
    // callers.
    if (logging) log.push_back(Call{op, a, b, c, d, std::move(text)});
}

bool Recorder::openGraphics(int w, int h, int dep, int hz, std::string& error) {
    // Set on every attempt, so a later call with a display present clears it again.
    noDisplay = displayAbsent;
    if (displayAbsent) {
        error = "no display was found";
        return false;
    }
    if (graphicsFail || w <= 0 || h <= 0) {
        error = "cannot open a " + std::to_string(w) + " x " + std::to_string(h) + " window";
        return false;
    }
    width = w, height = h, depth = dep, rate = hz;
    return true;
}

void Recorder::present() {
    ++presents;
    // The clock and the log entry come before the hook, so a script run from onPresent sees the
    // new time and finds this Present logged.
    clock += clockStepPerPresent;
    add(Call::Present);
    if (onPresent) onPresent(presents);
}

void Recorder::clear() { add(Call::Clear); }

void Recorder::setColor(int red, int green, int blue) {
    // Clamped before logging: (300, -5, 128) is stored and logged as (255, 0, 128).
    r = std::clamp(red, 0, 255), g = std::clamp(green, 0, 255), b = std::clamp(blue, 0, 255);
    add(Call::Color, r, g, b);
}

void Recorder::setAlpha(double a) {
    alpha = std::clamp(a, 0.0, 1.0);
    add(Call::Alpha, alpha);
}

void Recorder::setBlend(int mode) {
    blend = mode;
    add(Call::Blend, mode);
}

void Recorder::setRotation(double degrees) {
    rotation = degrees;
    add(Call::Rotation, degrees);
}

void Recorder::setScale(double sx, double sy) {
    scaleX = sx, scaleY = sy;
    add(Call::Scale, sx, sy);
}

void Recorder::drawImage(const Image* img, double x, double y) {
    if (img) add(Call::Image, x, y, 0, 0, img->file);
}

void Recorder::drawRect(double x, double y, double w, double h) { add(Call::Rect, x, y, w, h); }

void Recorder::drawLine(double x1, double y1, double x2, double y2) { add(Call::Line, x1, y1, x2, y2); }

void Recorder::drawText(std::string_view utf8, double x, double y) { add(Call::Text, x, y, 0, 0, std::string(utf8)); }

Image* Recorder::loadImage(const std::string& file) {
    if (missing.count(file)) {
        loadError = "not found";
        return nullptr;
    }
    auto img = std::make_unique<Image>();
    img->file = file;
    // No file is opened; every image that loads is 64 x 64.
    img->w = img->h = 64;
    images.push_back(std::move(img));
    // The list holds owning pointers, so the address handed out stays valid when the vector grows.
    return images.back().get();
}

Sound* Recorder::loadSound(const std::string& file) {
    if (missing.count(file)) {
        loadError = "not found";
        return nullptr;
    }
    auto s = std::make_unique<Sound>();
    s->file = file;
    sounds.push_back(std::move(s));
    return sounds.back().get();
}

void Recorder::playSound(const Sound* s) {
    if (s) add(Call::Play, 0, 0, 0, 0, s->file);
}

// Presses scripted for a key or button, taken by the reading.
static uint8_t take(std::map<int, int>& counts, int code) {
    auto it = counts.find(code);
    if (it == counts.end()) return 0;
    int n = it->second;
    // The whole count goes at once, even the part above 255 that the result cannot carry: 300
    // presses read as 255, then as 0.
    counts.erase(it);
    return uint8_t(std::clamp(n, 0, 255));
}

// As the SDL backend reads them: a key pressed since the last reading counts as held.
void Recorder::readDevices(Devices& d) {
    d = Devices{};
    for (int vk = 0; vk < 256; ++vk) {
        d.presses[size_t(vk)] = take(hits, vk);
        // Uses the presses taken one line above, so that order matters. With hits {65: 2} and
        // nothing held, key 65 reads as 2 presses and held, and at the next reading as neither.
        d.held[size_t(vk)] = held.count(vk) != 0 || d.presses[size_t(vk)] > 0;
    }
    // Buttons count from 1; slot 0 keeps its reset value.
    for (int b = 1; b < MouseButtons; ++b) {
        d.buttonPresses[size_t(b)] = take(clicks, b);
        d.buttonHeld[size_t(b)] = buttons.count(b) != 0 || d.buttonPresses[size_t(b)] > 0;
    }
    d.pointerX = pointerX, d.pointerY = pointerY;
    // Exchanging with 0 reports each scripted loss in one reading only.
    d.focusLosses = std::exchange(focusLost, 0), d.focused = hasFocus, d.padLosses = std::exchange(padLost, 0);
    d.clock = millis();
    // Placed at 100 and scripted to 130, the pointer gives a travel of 30 and returns to 100, so
    // the next reading gives 0. The snapshot's pointerX was copied before and still says 130.
    if (!pointerFree) d.travelX = pointerX - placedX, pointerX = placedX;
    d.pad = padSet.pad;
    d.leftX = padSet.leftX, d.leftY = padSet.leftY, d.rightX = padSet.rightX, d.rightY = padSet.rightY;
    d.leftTrigger = padSet.leftTrigger, d.rightTrigger = padSet.rightTrigger;
}


void Recorder::movePointer(int x, int y) {
    // Moving placedX along keeps this jump from being read as travel.
    pointerX = x, pointerY = y, placedX = x;
    add(Call::MovePointer, x, y);
}

// A canvas of the recorder is only its size and its number.
namespace {
struct RecCanvas : Canvas {
    int number = 0;
};
// The cast holds only for canvases made by createCanvas; null stands for the screen and gives 0.
int numberOf(const Canvas* c) { return c ? static_cast<const RecCanvas*>(c)->number : 0; }
}  // namespace

Canvas* Recorder::createCanvas(int w, int h) {
    // A refused canvas is neither logged nor numbered.
    if (!canvases || liveCanvases() >= canvasLimit || w <= 0 || h <= 0) return nullptr;
    auto c = std::make_unique<RecCanvas>();
    // The counter never goes down, so numbers are not reused: after canvas 1 is released, the next
    // is 2.
    c->w = w, c->h = h, c->number = ++canvasesMade;
    add(Call::CanvasNew, w, h, c->number);
    canvasList.push_back(std::move(c));
    return canvasList.back().get();
}

bool Recorder::drawInto(Canvas* c) {
    add(Call::DrawInto, numberOf(c));
    return true;
}

void Recorder::drawCanvas(const Canvas* c, int x, int y) {
    if (c) add(Call::CanvasDraw, x, y, numberOf(c));
}

void Recorder::releaseCanvas(Canvas* c) {
    auto it = std::find_if(canvasList.begin(), canvasList.end(), [c](const auto& p) { return p.get() == c; });
    // Null, or a canvas no longer in the list, is ignored without a log entry.
    if (it == canvasList.end()) return;
    // Logged before the erase, which destroys the canvas and its number.
    add(Call::CanvasFree, numberOf(c));
    canvasList.erase(it);
}

std::vector<Call> Recorder::calls(Call::Op op) const {
    std::vector<Call> out;
    std::copy_if(log.begin(), log.end(), std::back_inserter(out), [op](const Call& c) { return c.op == op; });
    return out;
}

}  // namespace plat
