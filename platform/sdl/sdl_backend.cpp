// The SDL2 backend: window and renderer, drawing state, images, text, input, the clock
// and error boxes. Sound lives in sdl_audio.cpp, the image atlas in sdl_atlas.cpp.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "platform/os.h"
#include "sdl_state.h"

namespace plat {

// Generated at build time from a console font: fontCodes[] and fontGlyphs[][16].
#include "font_glyphs.inc"

// The glyph atlas: 16 columns of 10 x 18 cells, each an 8 x 16 glyph inside a 1 px gap.
static constexpr int glyphSlots = int(sizeof fontCodes / sizeof fontCodes[0]);
static constexpr int cellW = 10, cellH = 18, atlasColumns = 16;
static constexpr int atlasW = atlasColumns * cellW, atlasH = (glyphSlots + atlasColumns - 1) / atlasColumns * cellH;

static uint64_t steadyMillis() {
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

SdlBackend::SdlBackend() : st(std::make_unique<SdlState>()) { st->clockOrigin = steadyMillis(); }

SdlBackend::~SdlBackend() { closeGraphics(); }

// --- opening and closing ------------------------------------------------------------------

static std::string sdlError(const std::string& what) { return what + ": " + SDL_GetError(); }

// Sets `error` and says the step failed.
static bool failWith(std::string& error, const std::string& why) {
    error = why;
    return false;
}

static Uint32 formatForDepth(int depth) {
    if (depth <= 8) return SDL_PIXELFORMAT_INDEX8;
    if (depth <= 16) return SDL_PIXELFORMAT_RGB565;
    return SDL_PIXELFORMAT_RGB888;
}

static bool createWindow(SdlState& s, int w, int h, int depth, int rate, std::string& error) {
    // The player may resize the window; on a HiDPI display it draws at the real pixel size. A
    // full screen in a display mode of its own becomes resizable only once it is a window.
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= s.fullscreen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE;
    s.window = SDL_CreateWindow("Tervana", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!s.window) return failWith(error, sdlError("cannot open a " + std::to_string(w) + " x " + std::to_string(h) + " window"));
    if (!s.fullscreen) return true;
    SDL_DisplayMode want{formatForDepth(depth), w, h, rate, nullptr}, mode;
    if (SDL_GetClosestDisplayMode(SDL_GetWindowDisplayIndex(s.window), &want, &mode) && SDL_SetWindowDisplayMode(s.window, &mode) == 0)
        return true;
    // No such mode: cover the desktop instead and let the renderer scale the picture.
    SDL_SetWindowFullscreen(s.window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    return true;
}

// The refresh of the display the window is on, in frames a second; 0 when unknown. Where the
// display does not say its own, SDL reports the rate a full screen asked for, so only a rate
// that one of the display's own modes of that size states is taken.
static int refreshRate(SdlState& s) {
    int display = SDL_GetWindowDisplayIndex(s.window);
    SDL_DisplayMode now, mode;
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &now) != 0 || now.refresh_rate <= 0) return 0;
    for (int i = 0; i < SDL_GetNumDisplayModes(display); ++i)
        if (SDL_GetDisplayMode(display, i, &mode) == 0 && mode.w == now.w && mode.h == now.h && mode.refresh_rate == now.refresh_rate)
            return now.refresh_rate;
    return 0;
}

// The frame rate is the speed of play everywhere. The retrace paces the frames only in a full
// screen whose refresh is that rate; anywhere else the window's schedule does, for a retrace
// at another rate would set another speed.
static bool retraceKeepsTheRate(SdlState& s) { return s.fullscreen && s.rate > 0 && refreshRate(s) == s.rate; }

static void startPacing(SdlState& s) {
    if (s.renderer && s.vsync != retraceKeepsTheRate(s)) {
        bool want = !s.vsync;
        s.vsync = SDL_RenderSetVSync(s.renderer, want ? 1 : 0) == 0 ? want : false;
    }
    s.pacer.start(s.vsync ? 0 : s.rate, int64_t(steadyMillis()));
}

// Without a graphics card OpenGL is Mesa's software rasteriser: loading it took a quarter of
// a second and 75 MiB here, and it drew the game's frame in twice the time SDL's own software
// renderer takes, once the ground is kept in canvases. The player's own SDL_RENDER_DRIVER
// still wins, for SDL prefers the environment to a hint.
static void chooseDriver() {
    if (graphicsCard()) return;
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    // The window's own pixels, not an OpenGL texture behind them, which would load it after all.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

static bool createRenderer(SdlState& s, std::string& error) {
    // SDL's default driver (OpenGL where there is one) with its command batching measured
    // fastest here.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    chooseDriver();
    s.vsync = retraceKeepsTheRate(s);
    Uint32 flags = s.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    s.renderer = SDL_CreateRenderer(s.window, -1, flags);
    if (!s.renderer) return failWith(error, sdlError("cannot create a renderer"));
    SDL_RendererInfo about;
    s.software = SDL_GetRendererInfo(s.renderer, &about) == 0 && std::strcmp(about.name, "software") == 0;
    // The picture keeps config.txt's size and is scaled to fill the window or screen, its
    // shape kept, with black bars where the shapes differ. Fractional scales are allowed:
    // whole-number steps would leave a 1024 x 768 picture at its own size in most maximised
    // windows, and the game's images, turned and filtered anyway, have no pixel grid to keep.
    SDL_RenderSetLogicalSize(s.renderer, s.width, s.height);
    SDL_RendererInfo info;
    if (s.vsync && SDL_GetRendererInfo(s.renderer, &info) == 0 && !(info.flags & SDL_RENDERER_PRESENTVSYNC)) s.vsync = false;
    return true;
}

// Whether what is drawn reaches its target pixel for pixel: not while the window's picture
// is scaled to fit a resized window, a full screen of another size or a HiDPI display.
static bool unscaled(SdlState& s) {
    float sx = 1, sy = 1;
    SDL_RenderGetScale(s.renderer, &sx, &sy);
    SDL_Rect view;
    SDL_RenderGetViewport(s.renderer, &view);
    return sx == 1 && sy == 1 && view.x == 0 && view.y == 0;
}

// SDL tells the window's scale, maps the pointer into the picture and follows a resized
// window only while drawing goes to the window itself: a texture drawn into has its own.
template <class F>
static void atTheWindow(SdlState& s, F&& f) {
    SDL_Texture* was = s.renderer ? SDL_GetRenderTarget(s.renderer) : nullptr;
    if (was) SDL_SetRenderTarget(s.renderer, nullptr);
    f();
    if (was) SDL_SetRenderTarget(s.renderer, was);
}

// Where drawing goes when it goes into no canvas.
static SDL_Texture* screenTexture(const SdlState& s) { return s.intoPicture ? s.picture : nullptr; }

// Chosen between two frames, while drawing goes to the window: the software renderer draws
// the next frame into the picture whenever it would otherwise scale every image of it.
static void choosePicture(SdlState& s) {
    if (!s.software || s.target || s.intoPicture) return;
    bool scaled = !unscaled(s);
    if (scaled && !s.picture) {
        // In the window's own format: SDL scales filtered only between pixels of one format.
        s.picture = SDL_CreateTexture(s.renderer, SDL_GetWindowPixelFormat(s.window), SDL_TEXTUREACCESS_TARGET, s.width, s.height);
        if (s.picture) SDL_SetTextureBlendMode(s.picture, SDL_BLENDMODE_NONE);
        if (s.picture) SDL_SetTextureScaleMode(s.picture, SDL_ScaleModeLinear);  // as the images are scaled
    }
    s.intoPicture = scaled && s.picture && SDL_SetRenderTarget(s.renderer, s.picture) == 0;
}

// The frame drawn into the picture goes to the window, scaled into the black bars' frame.
static void showPicture(SdlState& s) {
    if (!s.intoPicture || s.target) return;
    s.intoPicture = false;
    SDL_SetRenderTarget(s.renderer, nullptr);
    SDL_SetRenderDrawColor(s.renderer, 0, 0, 0, 255);
    SDL_RenderClear(s.renderer);
    SDL_RenderCopy(s.renderer, s.picture, nullptr, nullptr);
}

static void paintGlyph(std::vector<uint32_t>& px, int slot) {
    int x0 = slot % atlasColumns * cellW + 1, y0 = slot / atlasColumns * cellH + 1;
    for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 8; ++col)
            if (fontGlyphs[slot][row] & (0x80 >> col)) px[size_t((y0 + row) * atlasW + x0 + col)] = 0xFFFFFFFFu;
}

// All glyphs in one white texture whose alpha is the glyph shape; colour comes per vertex.
static bool createFont(SdlState& s, std::string& error) {
    std::vector<uint32_t> px(size_t(atlasW * atlasH), 0x00FFFFFFu);
    std::fill(std::begin(s.glyphSlot), std::end(s.glyphSlot), -1);
    for (int slot = 0; slot < glyphSlots; ++slot) {
        paintGlyph(px, slot);
        if (fontCodes[slot] < 256) s.glyphSlot[fontCodes[slot]] = slot;
    }
    s.font = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, atlasW, atlasH);
    if (!s.font) return failWith(error, sdlError("cannot create the font texture"));
    SDL_UpdateTexture(s.font, nullptr, px.data(), atlasW * 4);
    SDL_SetTextureScaleMode(s.font, SDL_ScaleModeNearest);  // crisp pixels even when enlarged
    return true;
}

// A small white image on the first atlas page, from which rectangles are filled.
static bool createWhite(SdlState& s, std::string& error) {
    s.white = SdlImage{};
    s.white.w = s.white.h = 2;
    if (!placeImage(s, s.white, std::vector<uint8_t>(16, 255))) return failWith(error, sdlError("cannot create the image atlas"));
    return true;
}

// Without a display SDL falls back to drawing into memory, where nobody could see or play
// the game; only tests ask for such a driver by name.
// Why no display could be used, naming the one the environment asks for.
static std::string displayUnreachable() {
    std::string x = environment("DISPLAY"), wayland = environment("WAYLAND_DISPLAY");
    const char* sdl = SDL_GetError();
    std::string detail = sdl && *sdl ? std::string(" (") + sdl + ")" : "";
    if (!x.empty() || !wayland.empty())
        return "cannot reach the display \"" + (x.empty() ? wayland : x) + "\" named by " +
               (x.empty() ? "WAYLAND_DISPLAY" : "DISPLAY") + detail +
               ": is its server running, and may this user draw on it?";
    return "no display was found: neither DISPLAY nor WAYLAND_DISPLAY is set" + detail;
}

static bool realDisplay() {
    const char* driver = SDL_GetCurrentVideoDriver();
    std::string name = driver ? driver : "";
    if (name != "offscreen" && name != "dummy") return true;
    return environment("SDL_VIDEODRIVER") == name;
}

static void startInput(SdlState& s) {
    s.keys = KeyCounter{};
    std::fill(std::begin(s.buttons), std::end(s.buttons), false);
    std::fill(std::begin(s.buttonHits), std::end(s.buttonHits), 0);
    s.focusLosses = 0, s.travelX = 0;
    s.pointerX = s.width / 2, s.pointerY = s.height / 2;
    s.quit = false;
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
}

// "100,250,400": the frames whose pictures are wanted; anything that is no number is passed over.
static std::vector<long> frameNumbers(const std::string& list) {
    std::vector<long> out;
    for (size_t at = 0; at < list.size();) {
        size_t end = list.find(',', at);
        if (end == std::string::npos) end = list.size();
        char* stop = nullptr;
        std::string item = list.substr(at, end - at);
        long n = std::strtol(item.c_str(), &stop, 10);
        if (!item.empty() && *stop == 0 && n > 0) out.push_back(n);
        at = end + 1;
    }
    return out;
}

// The frame as drawn: the picture's own pixels, or where OpenGL scales it to the window, the
// window's pixels inside the black bars, which SDL reads at the window's scale.
static bool readFrame(SdlState& s, std::vector<uint8_t>& rgba, int& w, int& h) {
    SDL_Rect view;
    float sx = 1, sy = 1;
    int outW = 0, outH = 0;
    SDL_RenderGetViewport(s.renderer, &view);
    SDL_RenderGetScale(s.renderer, &sx, &sy);
    if (SDL_GetRendererOutputSize(s.renderer, &outW, &outH) != 0) return false;
    w = std::min(outW, int(std::lround(double(view.w) * sx))), h = std::min(outH, int(std::lround(double(view.h) * sy)));
    rgba.assign(size_t(outW) * size_t(outH) * 4, 0);  // room for all SDL could read
    if (SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), outW * 4) != 0) return false;
    for (int y = 1; y < h; ++y) std::memmove(&rgba[size_t(y) * size_t(w) * 4], &rgba[size_t(y) * size_t(outW) * 4], size_t(w) * 4);
    rgba.resize(size_t(w) * size_t(h) * 4);
    return true;
}

// The picture of the frame about to be presented, as <frame log>-<number>.png.
static void saveFrame(SdlState& s) {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    std::string file = s.frameLogName + "-" + std::to_string(s.presents) + ".png", error;
    if (!readFrame(s, rgba, w, h) || !savePng(file, w, h, rgba.data(), error))
        reportWarning("cannot keep the picture of frame " + std::to_string(s.presents) + " in \"" + file + "\": " +
                      (error.empty() ? SDL_GetError() : error));
}

bool SdlBackend::openGraphics(int w, int h, int depth, int rate, std::string& error) {
    SdlState& s = *st;
    if (s.window) return failWith(error, "the graphics are already open");
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide)
        return failWith(error, "cannot open a " + std::to_string(w) + " x " + std::to_string(h) + " window: size out of range");
    noDisplay = false;
    int started;
    {
        QuietStderr quiet;  // libwayland's own complaint when there is no Wayland display
        started = SDL_Init(SDL_INIT_VIDEO);
    }
    startMark("video driver up");
    if (started != 0) {
        noDisplay = true;
        return failWith(error, displayUnreachable());
    }
    s.videoUp = true;
    if (!realDisplay()) {
        closeGraphics();
        noDisplay = true;
        return failWith(error, displayUnreachable());
    }
    s.audioUp = openAudio(s.audio);  // no sound device only means silence
    startMark("audio up");
    // One pixel of mouse travel is one pixel of travelX, however large the window is.
    SDL_SetHint(SDL_HINT_MOUSE_RELATIVE_SCALING, "0");
    s.width = w, s.height = h, s.depth = depth, s.rate = rate, s.fullscreen = s.neverWindowed = depth != 0;
    auto marked = [](bool done, const char* what) {
        if (done) startMark(what);
        return done;
    };
    if (!marked(createWindow(s, w, h, depth, rate, error), "window") || !marked(createRenderer(s, error), "renderer") ||
        !marked(createFont(s, error) && createWhite(s, error), "font and atlas")) {
        closeGraphics();
        return false;
    }
    s.draw = DrawState{};
    Switches on = switches();
    std::string log = on.frameLog, why;
    if (!log.empty() && !(s.frameLog = openOwnFile(log, true, why)))
        reportWarning("cannot write the frame log \"" + log + "\" named by TERVANA_FRAME_LOG: " + why);
    s.frameLogName = log, s.presents = 0, s.shotFrames = frameNumbers(on.frameShots);
    startPacing(s);
    startInput(s);
    openPads(s);
    keepFullScreenWhole(s);
    choosePicture(s);
    return true;
}

void SdlBackend::closeGraphics() {
    SdlState& s = *st;
    closeAudio(s.audio);
    s.images.clear(), s.pages.clear(), s.white = SdlImage{};  // their textures go with the renderer
    s.canvases.clear(), s.target = nullptr, s.gl = GlBlit{};  // their framebuffers go with OpenGL
    s.picture = nullptr, s.intoPicture = s.software = false;
    if (s.renderer) SDL_DestroyRenderer(s.renderer);
    if (s.window) SDL_DestroyWindow(s.window);
    s.renderer = nullptr, s.window = nullptr, s.font = nullptr, s.relative = false;
    if (s.frameLog) std::fclose(s.frameLog);
    s.frameLog = nullptr;
    closePads(s);
    if (s.videoUp || s.audioUp) SDL_Quit();
    s.videoUp = s.audioUp = false;
}

// --- frame ---------------------------------------------------------------------------------

// The keys the game knows by their place (keyName), by SDL's number of that place.
struct Place {
    SDL_Scancode sc;
    int vk;
};
constexpr Place places[] = {
    {SDL_SCANCODE_0, '0'}, {SDL_SCANCODE_RETURN, KeyEnter}, {SDL_SCANCODE_KP_ENTER, KeyEnter},
    {SDL_SCANCODE_ESCAPE, KeyEscape}, {SDL_SCANCODE_BACKSPACE, KeyBackspace}, {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_SPACE, KeySpace}, {SDL_SCANCODE_PAUSE, KeyPause}, {SDL_SCANCODE_CAPSLOCK, 0x14},
    {SDL_SCANCODE_PAGEUP, 0x21}, {SDL_SCANCODE_PAGEDOWN, 0x22}, {SDL_SCANCODE_END, 0x23}, {SDL_SCANCODE_HOME, 0x24},
    {SDL_SCANCODE_LEFT, KeyLeft}, {SDL_SCANCODE_UP, KeyUp}, {SDL_SCANCODE_RIGHT, KeyRight}, {SDL_SCANCODE_DOWN, KeyDown},
    {SDL_SCANCODE_INSERT, 0x2D}, {SDL_SCANCODE_DELETE, KeyDelete},
    {SDL_SCANCODE_KP_0, 0x60}, {SDL_SCANCODE_KP_1, 0x61}, {SDL_SCANCODE_KP_2, 0x62}, {SDL_SCANCODE_KP_3, 0x63},
    {SDL_SCANCODE_KP_4, 0x64}, {SDL_SCANCODE_KP_5, 0x65}, {SDL_SCANCODE_KP_6, 0x66}, {SDL_SCANCODE_KP_7, 0x67},
    {SDL_SCANCODE_KP_8, 0x68}, {SDL_SCANCODE_KP_9, 0x69}, {SDL_SCANCODE_KP_MULTIPLY, 0x6A},
    {SDL_SCANCODE_KP_PLUS, 0x6B}, {SDL_SCANCODE_KP_MINUS, 0x6D}, {SDL_SCANCODE_KP_PERIOD, 0x6E},
    {SDL_SCANCODE_KP_DIVIDE, 0x6F},
    {SDL_SCANCODE_F1, 0x70}, {SDL_SCANCODE_F2, 0x71}, {SDL_SCANCODE_F3, 0x72}, {SDL_SCANCODE_F4, 0x73},
    {SDL_SCANCODE_F5, 0x74}, {SDL_SCANCODE_F6, 0x75}, {SDL_SCANCODE_F7, 0x76}, {SDL_SCANCODE_F8, 0x77},
    {SDL_SCANCODE_F9, 0x78}, {SDL_SCANCODE_F10, 0x79}, {SDL_SCANCODE_F12, 0x7B},
    {SDL_SCANCODE_LSHIFT, 0xA0}, {SDL_SCANCODE_RSHIFT, 0xA1}, {SDL_SCANCODE_LCTRL, 0xA2}, {SDL_SCANCODE_RCTRL, 0xA3},
    {SDL_SCANCODE_LALT, 0xA4}, {SDL_SCANCODE_RALT, 0xA5},
    {SDL_SCANCODE_SEMICOLON, 0xBA}, {SDL_SCANCODE_EQUALS, 0xBB}, {SDL_SCANCODE_COMMA, 0xBC}, {SDL_SCANCODE_MINUS, 0xBD},
    {SDL_SCANCODE_PERIOD, 0xBE}, {SDL_SCANCODE_SLASH, 0xBF}, {SDL_SCANCODE_GRAVE, 0xC0},
    {SDL_SCANCODE_LEFTBRACKET, 0xDB}, {SDL_SCANCODE_BACKSLASH, 0xDC}, {SDL_SCANCODE_RIGHTBRACKET, 0xDD},
    {SDL_SCANCODE_APOSTROPHE, 0xDE}, {SDL_SCANCODE_NONUSBACKSLASH, 0xE2},
};
// F11 is the window's own (the full screen) and never reaches the game.

static int windowsKey(SDL_Scancode sc) {
    // Letters and digits by their place on the keyboard, so WASD works on any layout.
    if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return 'A' + (sc - SDL_SCANCODE_A);
    if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return '1' + (sc - SDL_SCANCODE_1);
    for (const Place& p : places)
        if (p.sc == sc) return p.vk;
    return -1;
}

static SDL_Scancode placeOf(int vk) {
    if (vk >= 'A' && vk <= 'Z') return SDL_Scancode(SDL_SCANCODE_A + (vk - 'A'));
    if (vk >= '1' && vk <= '9') return SDL_Scancode(SDL_SCANCODE_1 + (vk - '1'));
    for (const Place& p : places)
        if (p.vk == vk) return p.sc;
    return SDL_SCANCODE_UNKNOWN;
}

// SDL numbers the buttons left 1, middle 2, right 3; the game's numbering has right 2.
// The side buttons (X1, X2) are 4 and 5 in both.
static int gameButton(int sdlButton) {
    if (sdlButton == SDL_BUTTON_RIGHT) return 2;
    if (sdlButton == SDL_BUTTON_MIDDLE) return 3;
    return sdlButton;
}

// A notch of the wheel is a press of its button; a wheel that turns the other way round
// (natural scrolling) says so, and its notches count the way the finger moved.
static void wheel(SdlState& s, const SDL_MouseWheelEvent& w) {
    int notches = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.y : w.y;
    if (notches > 0) s.buttonHits[WheelUp] += notches;
    if (notches < 0) s.buttonHits[WheelDown] -= notches;
}

static void pointerMotion(SdlState& s, const SDL_MouseMotionEvent& m) {
    if (!s.relative) {
        s.pointerX = m.x, s.pointerY = m.y;
        return;
    }
    // The real pointer is captured; a virtual one travels with the motion, stopping at the
    // window edges as a free pointer would.
    s.travelX += m.xrel;
    s.pointerX = std::clamp(s.pointerX + m.xrel, 0, s.width - 1);
    s.pointerY = std::clamp(s.pointerY + m.yrel, 0, s.height - 1);
}

static void switchFullscreen(SdlState& s, bool on) {
    if (!s.window || on == s.fullscreen) return;
    if (SDL_SetWindowFullscreen(s.window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) return;
    if (!on) SDL_SetWindowResizable(s.window, SDL_TRUE);
    // SDL would bring back the window it began with, which for a full screen is the screen's
    // size at the screen's corner: config.txt's size, centred, is the window the player knows.
    if (!on && s.neverWindowed) placeFirstWindow(s);
    s.neverWindowed = false;
    s.fullscreen = on;
    startPacing(s);
}

// Alt+Enter and F11 belong to the window, not to the game: their Enter reaches nothing else.
static bool switchesFullscreen(const SDL_KeyboardEvent& k) {
    SDL_Scancode sc = k.keysym.scancode;
    bool enter = sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER;
    return sc == SDL_SCANCODE_F11 || (enter && (k.keysym.mod & KMOD_ALT));
}

static void windowEvent(SdlState& s, const SDL_WindowEvent& w) {
    if (w.event == SDL_WINDOWEVENT_FOCUS_LOST || w.event == SDL_WINDOWEVENT_MINIMIZED) ++s.focusLosses;
}

static void keyDown(SdlState& s, const SDL_KeyboardEvent& k) {
    if (!switchesFullscreen(k)) s.keys.press(windowsKey(k.keysym.scancode), k.repeat != 0);
    else if (!k.repeat) switchFullscreen(s, !s.fullscreen);
}

static void button(SdlState& s, const SDL_MouseButtonEvent& e) {
    int b = gameButton(e.button);
    if (b < 1 || b >= WheelUp) return;
    s.buttons[b] = e.type == SDL_MOUSEBUTTONDOWN;
    if (s.buttons[b]) ++s.buttonHits[b];
}

static void handleEvent(SdlState& s, const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT: s.quit = true; break;
        case SDL_WINDOWEVENT: windowEvent(s, e.window); break;
        case SDL_KEYDOWN: keyDown(s, e.key); break;
        case SDL_KEYUP: s.keys.release(windowsKey(e.key.keysym.scancode)); break;
        case SDL_MOUSEMOTION: pointerMotion(s, e.motion); break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: button(s, e.button); break;
        case SDL_MOUSEWHEEL: wheel(s, e.wheel); break;
        default: padEvent(s, e); break;
    }
}

static void pumpEvents(SdlState& s) {
    s.lastPump = steadyMillis();
    if (!s.videoUp) return;
    stepVirtualPad(s);
    atTheWindow(s, [&s] {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(s, e);
    });
}

static int64_t steadyMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

static void logFrame(SdlState& s, int64_t busy) {
    using namespace std::chrono;
    long long us = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    std::fprintf(s.frameLog, "%lld %d %d %lld %lld\n", us, s.drawsThisFrame, s.fillsThisFrame, (long long)busy, (long long)s.presentUs);
    if (std::fflush(s.frameLog) == 0 && !std::ferror(s.frameLog)) return;  // read while the game runs
    // A full disk or a file size limit: said once, and the game plays on without its log.
    reportWarning("cannot write the frame log \"" + s.frameLogName + "\": " + std::strerror(errno) + "; no more frames are logged");
    std::fclose(s.frameLog);
    s.frameLog = nullptr;
}

void SdlBackend::present() {
    SdlState& s = *st;
    if (!s.renderer) return;
    ++s.presents;
    if (s.frameLog && std::find(s.shotFrames.begin(), s.shotFrames.end(), s.presents) != s.shotFrames.end()) saveFrame(s);
    int64_t handing = steadyMicros();
    showPicture(s);
    SDL_RenderPresent(s.renderer);
    int64_t done = steadyMicros(), busy = s.frameBegan ? done - s.frameBegan : 0;
    s.presentUs = done - handing;
    int64_t wait = s.pacer.wait(int64_t(steadyMillis()));
    if (wait > 0) SDL_Delay(Uint32(wait));
    if (s.frameLog) logFrame(s, busy), s.frameBegan = steadyMicros();
    s.drawsThisFrame = s.fillsThisFrame = 0;
    pumpEvents(s);
    keepFullScreenWhole(s);
    choosePicture(s);
}

void SdlBackend::clear() {
    if (!st->renderer) return;
    SDL_SetRenderDrawColor(st->renderer, 0, 0, 0, 255);
    SDL_RenderClear(st->renderer);
}

bool SdlBackend::readPixels(std::vector<uint8_t>& rgba) {
    SdlState& s = *st;
    if (!s.renderer) return false;
    int w = 0, h = 0;  // a scaled window's pixels are not the frame's
    return readFrame(s, rgba, w, h) && w == s.width && h == s.height;
}

// --- drawing state ---------------------------------------------------------------------

void SdlBackend::setColor(int r, int g, int b) {
    st->draw.r = uint8_t(std::clamp(r, 0, 255));
    st->draw.g = uint8_t(std::clamp(g, 0, 255));
    st->draw.b = uint8_t(std::clamp(b, 0, 255));
}

void SdlBackend::setAlpha(double a) {
    a = std::isnan(a) ? 1.0 : std::clamp(a, 0.0, 1.0);
    st->draw.a = uint8_t(a * 255.0 + 0.5);
}

void SdlBackend::setBlend(int mode) { st->draw.blend = mode; }
void SdlBackend::setRotation(double degrees) {
    st->draw.rotation = degrees;
    st->draw.cosR = cosDeg(degrees), st->draw.sinR = sinDeg(degrees);
}
void SdlBackend::setScale(double sx, double sy) { st->draw.sx = sx, st->draw.sy = sy; }

static SDL_BlendMode sdlBlend(int mode) {
    switch (mode) {
        case BlendSolid: return SDL_BLENDMODE_NONE;
        case BlendLight: return SDL_BLENDMODE_ADD;   // source * alpha + screen
        case BlendShade: return SDL_BLENDMODE_MOD;   // source * screen
        default: return SDL_BLENDMODE_BLEND;         // alpha; mask images are 0/1 alpha
    }
}

// A point given relative to an anchor, scaled then turned clockwise about it.
static SDL_FPoint place(const DrawState& d, double ax, double ay, double u, double v) {
    u *= d.sx, v *= d.sy;
    return SDL_FPoint{float(ax + u * d.cosR - v * d.sinR), float(ay + u * d.sinR + v * d.cosR)};
}

// True when a shape within `radius` of (x, y), however turned, cannot touch the screen or
// the canvas drawn into.
static bool offScreen(const SdlState& s, double x, double y, double radius) {
    int w = s.target ? s.target->w : s.width, h = s.target ? s.target->h : s.height;
    return x + radius < 0 || y + radius < 0 || x - radius > w || y - radius > h;
}

// --- drawing ---------------------------------------------------------------------------

// Each texel times the colour and alpha, in the current blend mode.
static void useTexture(SDL_Texture* tex, const DrawState& d) {
    SDL_SetTextureColorMod(tex, d.r, d.g, d.b);
    SDL_SetTextureAlphaMod(tex, d.a);
    SDL_SetTextureBlendMode(tex, sdlBlend(d.blend));
}

// The software renderer places an image on whole pixels, cutting fractions toward zero, which
// moves one left of a canvas's edge by a pixel against the same image on the screen; rounded
// here, an image lands on the same pixels wherever it is drawn.
static void snap(SDL_FRect& r) {
    float right = std::floor(r.x + r.w + 0.5f), bottom = std::floor(r.y + r.h + 0.5f);
    r.x = std::floor(r.x + 0.5f), r.y = std::floor(r.y + 0.5f);
    r.w = right - r.x, r.h = bottom - r.y;
}

void SdlBackend::drawImage(const Image* img, double x, double y) {
    SdlState& s = *st;
    auto* im = static_cast<const SdlImage*>(img);
    if (!im || !s.renderer) return;
    ++s.drawsThisFrame;
    const DrawState& d = s.draw;
    double w = im->w * d.sx, h = im->h * d.sy;
    if (offScreen(s, x, y, 0.5 * std::hypot(w, h))) return;
    SDL_FRect dst{float(x - std::fabs(w) / 2), float(y - std::fabs(h) / 2), float(std::fabs(w)), float(std::fabs(h))};
    if (s.software) snap(dst);
    int flip = (w < 0 ? SDL_FLIP_HORIZONTAL : 0) | (h < 0 ? SDL_FLIP_VERTICAL : 0);
    useTexture(im->tex, d);
    SDL_RenderCopyExF(s.renderer, im->tex, &im->src, &dst, d.rotation, nullptr, SDL_RendererFlip(flip));
}

static void useDrawColor(SdlState& s) {
    SDL_SetRenderDrawColor(s.renderer, s.draw.r, s.draw.g, s.draw.b, s.draw.a);
    SDL_SetRenderDrawBlendMode(s.renderer, sdlBlend(s.draw.blend));
}

void SdlBackend::drawRect(double x, double y, double w, double h) {
    SdlState& s = *st;
    const DrawState& d = s.draw;
    if (!s.renderer || !(w > 0) || !(h > 0)) return;
    ++s.drawsThisFrame;
    if (offScreen(s, x, y, std::hypot(w * d.sx, h * d.sy))) return;
    double w2 = w * d.sx, h2 = h * d.sy;  // a negative scale mirrors about the corner
    SDL_FRect r{float(std::min(x, x + w2)), float(std::min(y, y + h2)), float(std::fabs(w2)), float(std::fabs(h2))};
    SDL_FPoint corner{float(x) - r.x, float(y) - r.y};
    // Filled from the atlas's white block rather than as an untextured shape: switching
    // between the two costs llvmpipe as much as a switch of texture.
    useTexture(s.white.tex, d);
    SDL_RenderCopyExF(s.renderer, s.white.tex, &s.white.src, &r, d.rotation, &corner, SDL_FLIP_NONE);
}

void SdlBackend::drawLine(double x1, double y1, double x2, double y2) {
    if (!st->renderer) return;
    ++st->drawsThisFrame;
    useDrawColor(*st);
    SDL_RenderDrawLineF(st->renderer, float(x1), float(y1), float(x2), float(y2));
}

// Next code point of UTF-8 text; a malformed byte comes back as 0xFFFD (not drawn).
static uint32_t nextCodePoint(std::string_view t, size_t& i) {
    auto byte = [&](size_t k) { return k < t.size() ? uint8_t(t[k]) : uint8_t(0); };
    uint8_t b0 = byte(i);
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 6 ? 2 : (b0 >> 4) == 14 ? 3 : (b0 >> 3) == 30 ? 4 : 0;
    if (len == 0) {
        ++i;
        return 0xFFFD;
    }
    uint32_t cp = len == 1 ? b0 : b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        if ((byte(i + size_t(k)) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = cp << 6 | (byte(i + size_t(k)) & 0x3F);
    }
    i += size_t(len);
    return cp;
}

static void addGlyph(SdlState& s, int slot, int column, double x, double y, SDL_Color c) {
    float u0 = float(slot % atlasColumns * cellW + 1) / atlasW, v0 = float(slot / atlasColumns * cellH + 1) / atlasH;
    float u1 = u0 + 8.0f / atlasW, v1 = v0 + 16.0f / atlasH;
    double left = 8.0 * column;
    int base = int(s.vertices.size());
    s.vertices.push_back(SDL_Vertex{place(s.draw, x, y, left, 0), c, {u0, v0}});
    s.vertices.push_back(SDL_Vertex{place(s.draw, x, y, left + 8, 0), c, {u1, v0}});
    s.vertices.push_back(SDL_Vertex{place(s.draw, x, y, left + 8, 16), c, {u1, v1}});
    s.vertices.push_back(SDL_Vertex{place(s.draw, x, y, left, 16), c, {u0, v1}});
    for (int k : {0, 1, 2, 0, 2, 3}) s.indices.push_back(base + k);
}

// The whole text goes out as one batch of quads from the glyph atlas.
void SdlBackend::drawText(std::string_view utf8, double x, double y) {
    SdlState& s = *st;
    if (!s.renderer || utf8.empty()) return;
    ++s.drawsThisFrame;
    const DrawState& d = s.draw;
    if (offScreen(s, x, y, std::hypot(8.0 * double(utf8.size()) * d.sx, 16.0 * d.sy))) return;
    s.vertices.clear(), s.indices.clear();
    SDL_Color c{d.r, d.g, d.b, d.a};
    int column = 0;
    for (size_t i = 0; i < utf8.size();) {
        uint32_t cp = nextCodePoint(utf8, i);
        int slot = cp < 256 ? s.glyphSlot[cp] : -1;
        if (slot >= 0) addGlyph(s, slot, column++, x, y, c);
    }
    if (s.indices.empty()) return;
    SDL_SetTextureBlendMode(s.font, sdlBlend(d.blend));
    SDL_RenderGeometry(s.renderer, s.font, s.vertices.data(), int(s.vertices.size()), s.indices.data(), int(s.indices.size()));
}

// --- assets ---------------------------------------------------------------------------

// The largest texture the renderer takes, which bounds the images it can draw.
static void maxTexture(SdlState& s, int& w, int& h) {
    SDL_RendererInfo info;
    w = h = maxSide;
    if (SDL_GetRendererInfo(s.renderer, &info) != 0) return;
    if (info.max_texture_width > 0) w = info.max_texture_width;
    if (info.max_texture_height > 0) h = info.max_texture_height;
}

// A picture or sound as large as the memory allows: running out is one more reason a file
// cannot be loaded, said in words.
template <typename Load>
static auto withinMemory(std::string& error, Load load) -> decltype(load()) {
    try {
        return load();
    } catch (const std::bad_alloc&) {
        error = "there is not enough memory to load it";
        return nullptr;
    }
}

Image* SdlBackend::loadImage(const std::string& file) {
    Image* img = withinMemory(loadError, [&] { return loadImageFile(file); });
    startMark("image " + file);
    return img;
}

Sound* SdlBackend::loadSound(const std::string& file) {
    Sound* snd = withinMemory(loadError, [&] { return loadSoundFile(file); });
    startMark("sound " + file);
    return snd;
}

Image* SdlBackend::loadImageFile(const std::string& file) {
    SdlState& s = *st;
    int w = 0, h = 0, maxW = 0, maxH = 0;
    std::vector<uint8_t> rgba;
    auto refuse = [this](std::string why) -> Image* {
        loadError = std::move(why);
        return nullptr;
    };
    loadError = whyUnreadable(file);
    if (!loadError.empty()) return nullptr;
    if (!s.renderer) return refuse("the graphics are not open");
    if (!loadPng(file, w, h, rgba, loadError)) return nullptr;
    maxTexture(s, maxW, maxH);
    if (w > maxW || h > maxH)
        return refuse("the image is " + std::to_string(w) + " x " + std::to_string(h) +
                      " pixels, larger than the largest texture of this graphics driver (" + std::to_string(maxW) +
                      " x " + std::to_string(maxH) + ")");
    auto img = std::make_unique<SdlImage>();
    img->file = file, img->w = w, img->h = h;
    if (!placeImage(s, *img, rgba)) return refuse(sdlError("no texture could be made for it"));
    s.images.push_back(std::move(img));
    return s.images.back().get();
}

Sound* SdlBackend::loadSoundFile(const std::string& file) {
    loadError = whyUnreadable(file);
    if (!loadError.empty()) return nullptr;
    SdlSound* snd = decodeOgg(file, loadError);
    if (snd) st->audio.sounds.emplace_back(snd);
    return snd;
}

void SdlBackend::playSound(const Sound* s) { startVoice(st->audio, static_cast<const SdlSound*>(s)); }

void SdlBackend::pauseAudio(bool paused) {
    if (st->audio.device) SDL_PauseAudioDevice(st->audio.device, paused ? 1 : 0);
}

// --- canvases --------------------------------------------------------------------------

// A canvas is copied onto whole pixels of the screen, unfiltered; scaled, its copies would
// no longer be those pixels, so while OpenGL scales the picture the backend offers none (those
// made stay, for when it is not). The software renderer draws a scaled frame at its own size
// into the picture, where they serve as ever.
bool SdlBackend::canvasesOffered() {
    SdlState& s = *st;
    return s.renderer && SDL_RenderTargetSupported(s.renderer) && unscaled(s);
}

Canvas* SdlBackend::createCanvas(int w, int h) {
    SdlState& s = *st;
    int most = 0, mostH = 0;  // a software renderer states no bound of its own
    maxTexture(s, most, mostH);
    if (!canvasesOffered() || w <= 0 || h <= 0 || w > most || h > mostH) return nullptr;
    SDL_Texture* tex = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!tex) return nullptr;
    // Copied 1:1 onto whole pixels, the nearest texel is the exact one; and where the renderer
    // scales the picture (a full screen in a mode the display lacks), neighbouring canvases
    // still meet without a seam, which filtering clamped at each canvas's edge would show.
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeNearest);
    auto c = std::make_unique<SdlCanvas>();
    c->w = w, c->h = h, c->tex = tex;
    readyBlit(s, *c);
    s.canvases.push_back(std::move(c));
    return s.canvases.back().get();
}

bool SdlBackend::drawInto(Canvas* c) {
    SdlState& s = *st;
    if (!s.renderer) return c == nullptr;
    auto* target = static_cast<SdlCanvas*>(c);
    if (SDL_SetRenderTarget(s.renderer, target ? target->tex : screenTexture(s)) != 0) return false;
    s.target = target;
    if (target) ++s.fillsThisFrame;
    return true;
}

void SdlBackend::drawCanvas(const Canvas* c, int x, int y) {
    SdlState& s = *st;
    auto* canvas = static_cast<const SdlCanvas*>(c);
    if (!canvas || !s.renderer) return;
    ++s.drawsThisFrame;
    if (blitCanvas(s, *const_cast<SdlCanvas*>(canvas), x, y)) return;
    SDL_Rect dst{x, y, canvas->w, canvas->h};
    SDL_RenderCopy(s.renderer, canvas->tex, nullptr, &dst);
}

void SdlBackend::releaseCanvas(Canvas* c) {
    SdlState& s = *st;
    auto it = std::find_if(s.canvases.begin(), s.canvases.end(), [c](const auto& p) { return p.get() == c; });
    if (it == s.canvases.end()) return;
    if (s.target == c) drawInto(nullptr);
    forgetBlit(s, **it);
    SDL_DestroyTexture((*it)->tex);
    s.canvases.erase(it);
}

// --- input ------------------------------------------------------------------------------

// A key or button pressed and let go since the last reading counts as held, so that a tap
// between two frames is seen; what was counted starts again from 0.
void SdlBackend::readDevices(Devices& d) {
    SdlState& s = *st;
    d = Devices{};
    for (int vk = 0; vk < 256; ++vk) {
        int n = std::min(s.keys.take(vk), 255);
        d.presses[size_t(vk)] = uint8_t(n);
        d.held[size_t(vk)] = s.keys.down(vk) || n > 0;
    }
    for (int b = 1; b < MouseButtons; ++b) {
        int n = std::min(std::exchange(s.buttonHits[b], 0), 255);
        d.buttonPresses[size_t(b)] = uint8_t(n);
        d.buttonHeld[size_t(b)] = s.buttons[b] || n > 0;
    }
    d.travelX = std::exchange(s.travelX, 0);
    d.pointerX = s.pointerX, d.pointerY = s.pointerY;
    d.focusLosses = std::exchange(s.focusLosses, 0);
    d.focused = s.window && (SDL_GetWindowFlags(s.window) & SDL_WINDOW_INPUT_FOCUS);
    d.padLosses = std::exchange(s.pads.losses, 0);
    padFacts(s.pads, d);
    d.clock = millis();
}
void SdlBackend::rumble(double strength, int ms) { padRumble(st->pads, strength, ms); }
void SdlBackend::setVolume(int percent) { setMasterVolume(st->audio, percent); }
bool SdlBackend::fullscreen() { return st->fullscreen; }
void SdlBackend::setFullscreen(bool on) { switchFullscreen(*st, on); }

// The layout's name for the place, where the font draws all of it: "Z", "Ö", "#". SDL names a
// letter key by its small letter where the letter is no ASCII one; keys show capitals.
std::string SdlBackend::keyLabel(int vk) {
    SDL_Scancode sc = placeOf(vk);
    if (sc == SDL_SCANCODE_UNKNOWN || !st->videoUp) return {};
    std::string label = SDL_GetKeyName(SDL_GetKeyFromScancode(sc));
    const std::pair<const char*, const char*> capitals[] = {{"\xC3\xA4", "\xC3\x84"}, {"\xC3\xB6", "\xC3\x96"}, {"\xC3\xBC", "\xC3\x9C"}};
    for (const auto& [small, capital] : capitals)
        if (label == small) return capital;
    for (const char* drawn : {"\xC3\x84", "\xC3\x96", "\xC3\x9C", "\xC3\x9F"})
        if (label == drawn) return label;
    bool ascii = !label.empty() && std::all_of(label.begin(), label.end(), [](char c) { return c >= 32 && c < 127; });
    return ascii ? label : std::string();
}

// Loading stages ask between pieces of their work; collecting the window's events at most
// every few milliseconds keeps that cheap while a close request is still seen at once.
bool SdlBackend::quitRequested() {
    SdlState& s = *st;
    uint64_t now = steadyMillis();
    if (now - s.lastPump >= 5) pumpEvents(s);
    return s.quit || quitSignalled();
}

void SdlBackend::movePointer(int x, int y) {
    SdlState& s = *st;
    s.pointerX = x, s.pointerY = y;
    int wx = x, wy = y;  // the window's pixels, where the picture is scaled
    if (s.renderer) atTheWindow(s, [&] { SDL_RenderLogicalToWindow(s.renderer, float(x), float(y), &wx, &wy); });
    if (s.window && !s.relative) SDL_WarpMouseInWindow(s.window, wx, wy);
}

void SdlBackend::hidePointer() {
    SdlState& s = *st;
    if (!s.videoUp) return;
    SDL_ShowCursor(SDL_DISABLE);
    // Relative mode keeps the pointer from leaving the window while the player turns.
    s.relative = SDL_SetRelativeMouseMode(SDL_TRUE) == 0;
}

// The free pointer starts where the real one is, in the picture's pixels.
void SdlBackend::showPointer() {
    SdlState& s = *st;
    if (!s.videoUp) return;
    if (s.relative) SDL_SetRelativeMouseMode(SDL_FALSE), s.relative = false;
    SDL_ShowCursor(SDL_ENABLE);
    int wx = 0, wy = 0;
    SDL_GetMouseState(&wx, &wy);
    float lx = float(wx), ly = float(wy);
    if (s.renderer) atTheWindow(s, [&] { SDL_RenderWindowToLogical(s.renderer, wx, wy, &lx, &ly); });
    s.pointerX = int(lx), s.pointerY = int(ly);
}

// --- clock and errors -------------------------------------------------------------------

int32_t SdlBackend::millis() { return int32_t(st->clock.read(int64_t(steadyMillis() - st->clockOrigin)) + clockStart); }
void SdlBackend::holdClock(bool held) { st->clock.hold(held, int64_t(steadyMillis() - st->clockOrigin)); }

// Lines of a message box, in characters: some 500 pixels in the boxes' fonts, which fits the
// smallest screen the game opens on and reads at a glance.
static constexpr size_t messageColumns = 70;

static bool displayAvailable(const SdlState& s) {
    if (switches().noMessageBox) return false;
    std::string driver = environment("SDL_VIDEODRIVER");
    if (driver == "dummy" || driver == "offscreen") return false;
    return s.videoUp || !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty();
}

void SdlBackend::showError(const std::string& title, const std::string& message) {
    SdlState& s = *st;
    if (!displayAvailable(s)) return;
    if (s.relative) SDL_SetRelativeMouseMode(SDL_FALSE), s.relative = false;  // let the user reach the box
    if (s.videoUp) SDL_ShowCursor(SDL_ENABLE);
    // The box is as wide as its longest line, however wide the screen.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), wrapText(message, messageColumns).c_str(), nullptr);
}

}  // namespace plat
