// Inside the SDL backend: the state its drawing, input and audio files share. Included by
// platform/sdl/sdl_*.cpp, and by the tests that look inside the backend.
#pragma once

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "sdl_backend.h"
#include "sdl_mix.h"
#include "sdl_pad.h"

namespace plat {

struct SdlImage : Image {
    SDL_Texture* tex = nullptr;  // an atlas page, or the image's own texture when too large
    SDL_Rect src{};              // where the image lies in `tex`
};

// An off-screen canvas: a texture the renderer can draw into.
struct SdlCanvas : Canvas {
    SDL_Texture* tex = nullptr;
    unsigned fbo = 0;  // an OpenGL framebuffer reading the texture, for copies by blit; 0 when none
};

// OpenGL's entry points for copying canvases by framebuffer blit (sdl_blit.cpp), looked up at
// the first copy: `ready` 1 when found, -1 when the renderer is not OpenGL or lacks them.
struct GlBlit {
    int ready = 0;
    bool warm = false;  // a first copy has run on this OpenGL context (its first costs ~80 ms on llvmpipe)
    void *getIntegerv = nullptr, *genFramebuffers = nullptr, *deleteFramebuffers = nullptr, *bindFramebuffer = nullptr,
         *framebufferTexture2D = nullptr, *checkFramebufferStatus = nullptr, *blitFramebuffer = nullptr;
};

// A shared texture that images are packed onto in shelves, left to right, top to bottom.
struct AtlasPage {
    SDL_Texture* tex = nullptr;
    int side = 0;                  // pages are square
    int x = 0, y = 0, shelfH = 0;  // the next free spot and the height of its shelf
};

// The audio device and what it plays. `mixer` is shared with SDL's audio thread and
// touched only while the device is locked.
struct SdlAudio {
    SDL_AudioDeviceID device = 0;  // 0: no device, plays are silent
    Mixer mixer;
    std::vector<std::unique_ptr<SdlSound>> sounds;
    int volume = 100;  // kept for a device opened later
};

// Starts SDL's audio and opens the device; false when SDL has no audio at all. Without a
// device `device` stays 0 and plays are silent.
bool openAudio(SdlAudio& audio);
void closeAudio(SdlAudio& audio);
// Null when the file cannot be used as a sound; `error` then says why.
SdlSound* decodeOgg(const std::string& file, std::string& error);
void startVoice(SdlAudio& audio, const SdlSound* s);
void setMasterVolume(SdlAudio& audio, int percent);

struct SdlState;
// Puts decoded RGBA pixels into a texture for `img` (tex and src); false when no texture
// can be made. See sdl_atlas.cpp.
bool placeImage(SdlState& s, SdlImage& img, const std::vector<uint8_t>& rgba);

// The current drawing state, kept until changed.
struct DrawState {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    int blend = BlendAlpha;
    double rotation = 0, sx = 1, sy = 1;
    double cosR = 1, sinR = 0;  // of the rotation, kept for every corner drawn
};

struct SdlState {
    bool videoUp = false, audioUp = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    int width = 0, height = 0;  // the picture's size, however large the window is drawn
    int depth = 0, rate = 0;    // as config.txt asks
    bool fullscreen = false, vsync = false;
    bool neverWindowed = false;  // opened as a full screen and not left yet
    Pacer pacer;
    DrawState draw;
    std::vector<std::unique_ptr<SdlImage>> images;
    std::vector<AtlasPage> pages;
    SdlImage white;  // white pixels on the first page that rectangles are filled from

    // Canvases, and where drawing goes: into `target`, or onto the screen when null.
    std::vector<std::unique_ptr<SdlCanvas>> canvases;
    SdlCanvas* target = nullptr;
    GlBlit gl;
    // SDL's own software renderer draws (no graphics card). While it must scale the picture to
    // the window, each frame is drawn at the picture's own size into `picture`, scaled once
    // at the present (`intoPicture`), instead of every image being scaled on its own.
    bool software = false, intoPicture = false;
    SDL_Texture* picture = nullptr;

    // Text: one atlas of every glyph; `glyphSlot` maps a code point below 256 to its
    // place in the atlas, or -1 for a character that is not drawn.
    SDL_Texture* font = nullptr;
    int glyphSlot[256] = {};
    std::vector<SDL_Vertex> vertices;  // scratch for one text's quads
    std::vector<int> indices;

    KeyCounter keys;
    bool buttons[MouseButtons] = {};
    int buttonHits[MouseButtons] = {};
    int pointerX = 0, pointerY = 0;
    bool relative = false, quit = false;
    int travelX = 0;  // sideways travel of the hidden pointer since readDevices
    int focusLosses = 0;

    HeldClock clock;  // on the steady clock's milliseconds since clockOrigin

    uint64_t clockOrigin = 0;  // steady clock, ms, at construction
    uint64_t lastPump = 0;     // steady clock, ms, when the window's events were last collected

    // Frame log for measuring the real game (TERVANA_FRAME_LOG names the file): one line
    // per present, the wall clock in microseconds, the draw calls of that frame, the times
    // it turned drawing into a canvas, and the microseconds the frame was busy: from the end
    // of the previous present's wait to the end of its own picture, so that what the frame
    // cost shows apart from how late the system woke it; and of those, the microseconds spent
    // in SDL_RenderPresent, where the renderer finishes the picture and hands it over.
    std::FILE* frameLog = nullptr;
    int64_t presentUs = 0;
    int drawsThisFrame = 0, fillsThisFrame = 0;
    int64_t frameBegan = 0;  // steady clock, microseconds
    // Pictures of chosen frames beside the frame log, for comparing a game with its replay
    // frame for frame (TERVANA_FRAME_SHOTS: present numbers from 1, loading screens counted).
    std::string frameLogName;
    std::vector<long> shotFrames;
    long presents = 0;
    SdlAudio audio;
    Pads pads;
};

// Copies the canvas to the screen by OpenGL's framebuffer blit; false, having done nothing,
// where that cannot be done (sdl_blit.cpp). forgetBlit lets go of what the copy made.
bool blitCanvas(SdlState& s, SdlCanvas& c, int x, int y);
void forgetBlit(SdlState& s, SdlCanvas& c);
// Makes a new canvas ready to be copied by blit: its framebuffer, and on a context that has
// not copied yet, a first copy that leaves the screen as it was.
void readyBlit(SdlState& s, SdlCanvas& c);

// Where a full screen was asked for but the window is not where SDL takes it to be, moves it
// there: once no window manager carries the request out (sdl_window.cpp).
void keepFullScreenWhole(SdlState& s);
// Sizes and centres the window a full screen of the game's opening leaves as it ends.
void placeFirstWindow(SdlState& s);

// Sends stderr to /dev/null while it lives: the libraries under SDL report what the game
// reports itself in its own words (no sound card, no Wayland display), and the game
// writes nothing else to the console.
struct QuietStderr {
    int saved = -1;
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;
};

}  // namespace plat
