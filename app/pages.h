// The pause menu's pages beside the menu itself: the controls page, where the player binds
// keys, buttons and pad buttons to the actions, and the help, two pages of what does what.
// Both run inside the pause (pause.cpp), over the dimmed game, and read the frame's input.
#pragma once

#include <string>
#include <vector>

#include "app.h"

// Where a page's text goes: a scale that reads alike at 640 x 480 and at 1920 x 1080, a
// column of 80 characters centred on the screen, and lines 18 pixels high at that scale.
struct PageLayout {
    int k, left, top;
    int line(double n) const { return top + int(n * 18 * k); }
    int column(int chars) const { return left + 8 * k * chars; }
};
PageLayout pageLayout();
// The dimmed game and a dark panel under the page, with its title; leaves the standing state.
void drawPagePanel(const PageLayout& l, const std::string& title);
// Text at a page's scale in a colour, its top-left corner at (x, y).
void drawPageText(const PageLayout& l, const std::string& s, int x, int y, int r = 255, int g = 255, int b = 255);

// The controls page: which action and which of its four places (two for the keyboard and
// mouse, two for the pads) is chosen, whether it waits for the control to bind, and what
// the page says of the last change.
struct ControlsPage {
    int row = 0;     // an action, then Standard, then Zurück
    int column = 0;  // 0 and 1 the keyboard and mouse, 2 and 3 the pad
    bool capturing = false;
    std::string note;
    int pointerX = -1, pointerY = -1;  // where the pointer was, to tell a move from a rest
};
void drawControlsPage(const ControlsPage& p);
// One frame's input; false once the page is left (Zurück, Escape, the pad's B).
bool readControlsPage(ControlsPage& p, const FrameInput& in, const std::vector<Control>& pressed);

// The help: page 0 the controls as bound now, page 1 the display and the pick-ups.
struct HelpPage {
    int page = 0;
};
void drawHelpPage(const HelpPage& h);
// One frame's input; false once the help is left.
bool readHelpPage(HelpPage& h, const FrameInput& in);
