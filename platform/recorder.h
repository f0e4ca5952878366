// A backend without a window, for tests and benchmarks: it logs every draw call and state
// change with its arguments, plays input from a script and reads a clock the test sets.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform.h"

namespace plat {

// One logged call. Numbers go to a..d in the order of the call's arguments.
struct Call {
    enum Op { Present, Clear, Color, Alpha, Blend, Rotation, Scale, Image, Rect, Line, Text, Play, MovePointer,
              CanvasNew, DrawInto, CanvasDraw, CanvasFree };
    Op op;
    double a = 0, b = 0, c = 0, d = 0;
    std::string text;  // image or sound file, or the text drawn
};

struct Recorder : Backend {
    bool logging = true;  // off for long runs that only need the game's state
    std::vector<Call> log;
    int presents = 0;
    int32_t clock = clockStart;   // the machine's time; millis reads it less the time held
    int clockStepPerPresent = 0;  // added to the clock at every present
    HeldClock gameClock;
    // Called at every present after the clock has stepped, with the number of presents so
    // far, so that a test can script what happens frame by frame.
    std::function<void(int)> onPresent;

    // Scripted input. `held` and `buttons` stay as set; `hits` and `clicks` are taken by
    // readDevices, as are `focusLost` and `padLost`.
    std::set<int> held;
    std::map<int, int> hits;
    std::set<int> buttons;
    int pointerX = 0, pointerY = 0;
    bool pointerHidden = false;
    bool pointerFree = false;  // shown by showPointer, until hidePointer
    int placedX = 0;           // where movePointer put it last
    bool quit = false;
    std::map<int, int> clicks;
    int focusLost = 0;
    bool hasFocus = true;
    int volume = 100;
    bool full = false;

    // Files that loadImage / loadSound treat as missing; every other name loads.
    std::set<std::string> missing;
    bool graphicsFail = false;
    bool displayAbsent = false;  // openGraphics fails as without any display
    std::vector<std::string> errors;  // messages shown through showError

    bool openGraphics(int w, int h, int depth, int rate, std::string& error) override;
    // Counts the canvases still made when the graphics close, which a real backend would take.
    void closeGraphics() override { canvasesLeftAtClose += liveCanvases(); }
    int canvasesLeftAtClose = 0;
    void present() override;
    void clear() override;
    void setColor(int r, int g, int b) override;
    void setAlpha(double a) override;
    void setBlend(int mode) override;
    void setRotation(double degrees) override;
    void setScale(double sx, double sy) override;
    void drawImage(const Image* img, double x, double y) override;
    void drawRect(double x, double y, double w, double h) override;
    void drawLine(double x1, double y1, double x2, double y2) override;
    void drawText(std::string_view utf8, double x, double y) override;
    Image* loadImage(const std::string& file) override;
    Sound* loadSound(const std::string& file) override;
    void playSound(const Sound* s) override;
    // Unless shown for a menu, the pointer is captured: its travel is its distance from where
    // it was last moved to, and it goes back there, as a captured pointer's would.
    void readDevices(Devices& d) override;
    void movePointer(int x, int y) override;
    void hidePointer() override { pointerHidden = true, pointerFree = false; }
    // Asked at every question for a quit request; true makes the request arrive, so a test
    // can close the window in the middle of a loading stage.
    std::function<bool()> quitWhen;
    bool quitRequested() override {
        if (quitWhen && quitWhen()) quit = true;
        return quit;
    }
    int32_t millis() override { return int32_t(gameClock.read(clock)); }
    void showError(const std::string&, const std::string& message) override { errors.push_back(message); }

    // Canvases, off unless a test switches them on. Each has a number from 1 up, logged as
    // CanvasNew(w, h, number), DrawInto(number, or 0 for the screen), CanvasDraw(x, y,
    // number) and CanvasFree(number). While `canvasLimit` canvases exist, no more are made.
    bool canvases = false;
    int canvasLimit = 1 << 30;
    bool canvasesOffered() override { return canvases; }
    Canvas* createCanvas(int w, int h) override;
    bool drawInto(Canvas* c) override;
    void drawCanvas(const Canvas* c, int x, int y) override;
    void releaseCanvas(Canvas* c) override;
    int liveCanvases() const { return int(canvasList.size()); }

    void showPointer() override { pointerHidden = false, pointerFree = true; }
    void holdClock(bool held) override { gameClock.hold(held, clock); }
    void setVolume(int percent) override { volume = percent; }
    bool fullscreen() override { return full; }
    void setFullscreen(bool on) override { full = on; }

    // Gamepads: the sticks and triggers a test scripts (`pad` facts stay as set), losses it
    // scripts, and every rumble asked for, as (strength, ms).
    Devices padSet;
    int padLost = 0;
    std::vector<std::pair<double, int>> rumbles;
    void rumble(double strength, int ms) override {
        if (logging) rumbles.emplace_back(strength, ms);
    }

    // The drawing state as the calls left it, so tests can check what a pass restores.
    int r = 255, g = 255, b = 255, blend = BlendAlpha;
    double alpha = 1, rotation = 0, scaleX = 1, scaleY = 1;
    int width = 0, height = 0, depth = 0, rate = 0;

    // Helpers for tests.
    std::vector<Call> calls(Call::Op op) const;
    void clearLog() { log.clear(); }

  private:
    std::vector<std::unique_ptr<plat::Image>> images;
    std::vector<std::unique_ptr<plat::Sound>> sounds;
    std::vector<std::unique_ptr<plat::Canvas>> canvasList;
    int canvasesMade = 0;
    void add(Call::Op op, double a = 0, double b = 0, double c = 0, double d = 0, std::string text = {});
};

}  // namespace plat
