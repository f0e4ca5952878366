// The window's place on the screen where SDL's idea of it and the display's differ: a full
// screen that no window manager carried out, and the window a full screen of config.txt's
// leaves behind.
#include <algorithm>

#include "sdl_state.h"

#if defined(TERVANA_X11) && defined(SDL_VIDEO_DRIVER_X11)
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#endif

namespace plat {

// SDL takes a full-screen window for the size of the screen (or of the display mode it chose)
// as soon as it asks the window manager for it, and lays out the picture for that size. Where
// no window manager answers (a kiosk, a bare X server) the window keeps its old size and
// place, and the picture is cut off. The window is then moved and sized as a window manager
// would have done; the X server's notice of the change tells SDL the size it really has.
void keepFullScreenWhole(SdlState& s) {
#if defined(TERVANA_X11) && defined(SDL_VIDEO_DRIVER_X11)
    // Two round trips to the X server: a few times a second is soon enough to mend a picture
    // no window manager placed, and keeps them out of most frames.
    if (!s.window || !s.fullscreen || s.presents % 8 != 0) return;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(s.window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    Window window = info.info.x11.window, root = 0, child = 0;
    int x = 0, y = 0, rootX = 0, rootY = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    SDL_Rect screen;
    int believedW = 0, believedH = 0;
    SDL_GetWindowSize(s.window, &believedW, &believedH);
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(s.window), &screen) != 0 ||
        !XGetGeometry(display, window, &root, &x, &y, &w, &h, &border, &depth) ||
        !XTranslateCoordinates(display, window, root, 0, 0, &rootX, &rootY, &child))
        return;
    if (int(w) == believedW && int(h) == believedH && rootX == screen.x && rootY == screen.y) return;
    XMoveResizeWindow(display, window, screen.x, screen.y, unsigned(believedW), unsigned(believedH));
    XFlush(display);
#else
    (void)s;
#endif
}

// A window of the picture's size, or of its shape as large as fits, centred on the display
// the full screen was on and wholly inside what the desktop leaves free there.
void placeFirstWindow(SdlState& s) {
    SDL_Rect free;
    int display = SDL_GetWindowDisplayIndex(s.window);
    if (display < 0 || SDL_GetDisplayUsableBounds(display, &free) != 0 || free.w <= 0 || free.h <= 0) {
        SDL_SetWindowSize(s.window, s.width, s.height);
        return;
    }
    int top = 0, left = 0, bottom = 0, right = 0;  // the window manager's frame, where known
    SDL_GetWindowBordersSize(s.window, &top, &left, &bottom, &right);
    int roomW = std::max(1, free.w - left - right), roomH = std::max(1, free.h - top - bottom);
    double k = std::min({1.0, double(roomW) / s.width, double(roomH) / s.height});
    int w = std::max(1, int(s.width * k)), h = std::max(1, int(s.height * k));
    SDL_SetWindowSize(s.window, w, h);
    SDL_SetWindowPosition(s.window, free.x + left + (roomW - w) / 2, free.y + top + (roomH - h) / 2);
}

}  // namespace plat
