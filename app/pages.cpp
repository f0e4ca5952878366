// The controls page and the help, inside the pause.
#include "pages.h"

#include <algorithm>

#include "texts.h"

namespace {

// The page's rows: the actions, then Standard and Zurück.
constexpr int defaultsRow = int(ActionCount), backRow = defaultsRow + 1, rowCount = backRow + 1;
// In characters: where the action's name, each of the four places and the buttons begin.
constexpr int nameColumn = 1, firstSlot = 21, slotChars = 14;
// Rows are counted in lines and may be fractions: at k = 1, line(3.4) is int(61.2) = 61 pixels
// below the top. The buttons and texts hang off ActionCount, so a new action moves them all down
// with it.
constexpr double firstRow = 3.4, buttonsAt = firstRow + ActionCount + 0.5, textAt = buttonsAt + 2.3;

// The four places begin at columns 21, 35, 49 and 63; the last ends at 77, inside the 80
// characters of the page.
int slotColumn(int column) { return firstSlot + slotChars * column; }
double rowLine(int row) { return row < defaultsRow ? firstRow + row : buttonsAt + (row - defaultsRow); }

bool padColumn(int column) { return column >= 2; }
// The row must be an action, since the button rows have no entry in these arrays. The reference
// points into the Controls passed in, so changing a binding means passing a copy and handing that
// to change().
Control& slotOf(Controls& c, int row, int column) {
    auto& slots = padColumn(column) ? c.pad[size_t(row)] : c.keys[size_t(row)];
    return slots[size_t(column % 2)];
}

// Fills the first "{}" alone; a text with two of them is passed through twice, the inner call
// filling the first.
std::string replaced(std::string s, const std::string& by) {
    size_t at = s.find("{}");
    return at == std::string::npos ? s : s.replace(at, 2, by);
}

// The bar starts one k above the text and is a full line high, the same band that cellAt tests, so
// what lights up is what the pointer hits.
void highlight(const PageLayout& l, int x, int y, int chars) {
    plat::setColor(255, 255, 255);
    plat::setAlpha(0.2);
    plat::drawRect(x - 2 * l.k, y - l.k, 8 * l.k * chars, 18 * l.k);
    plat::setAlpha(1);
}

void drawSlot(const PageLayout& l, const ControlsPage& p, int row, int column) {
    int x = l.column(slotColumn(column)), y = l.line(rowLine(row));
    bool chosen = p.row == row && p.column == column;
    // One character short of the place's width, which leaves a gap before the next column.
    if (chosen) highlight(l, x, y, slotChars - 1);
    Control c = slotOf(PlayerSettings.controls, row, column);
    std::string shown = chosen && p.capturing ? "?" : controlText(c);
    int grey = c == NoControl ? 128 : 255;  // an empty place in grey
    if (chosen) drawPageText(l, shown, x, y, 255, 210, 0);
    else drawPageText(l, shown, x, y, grey, grey, grey);
}

void drawButton(const PageLayout& l, const ControlsPage& p, int row, Text label) {
    int x = l.column(nameColumn), y = l.line(rowLine(row));
    if (p.row == row) highlight(l, x, y, 20);
    if (p.row == row) drawPageText(l, text(label), x, y, 255, 210, 0);
    else drawPageText(l, text(label), x, y);
}

// The row and column under a screen point; false when none is.
bool cellAt(const PageLayout& l, int x, int y, int& row, int& column) {
    for (int r = 0; r < rowCount; ++r) {
        // Bands of neighbouring actions meet without overlapping, so one row at most matches. The
        // half line above the buttons belongs to no row.
        int top = l.line(rowLine(r)) - l.k;
        if (y < top || y >= top + 18 * l.k) continue;
        if (r >= defaultsRow) {
            // Set even when x lies beside the button and the answer is false, so a caller may use
            // row and column only after true.
            row = r, column = 0;
            return x >= l.column(nameColumn) && x < l.column(nameColumn + 20);
        }
        // Shifted left by 2 * k like the highlight. Each place reaches to where the next begins,
        // so there is no dead strip between them.
        for (int c = 0; c < 4; ++c)
            if (x >= l.column(slotColumn(c)) - 2 * l.k && x < l.column(slotColumn(c) + slotChars) - 2 * l.k)
                return row = r, column = c, true;
    }
    return false;
}

// The note is replaced even when the bindings stay the same, and an empty one wipes the last
// message; changeSettings is called only for a real difference.
void change(const Controls& c, ControlsPage& p, std::string note) {
    Settings s = PlayerSettings;
    s.controls = c;
    p.note = std::move(note);
    if (s != PlayerSettings) changeSettings(s);
}

// The first control pressed that the chosen column takes binds; Escape or the pad's Back
// (the ways out, never bound) cancel. A key bound to end the game is a key like any other here.
void capture(ControlsPage& p, const std::vector<Control>& pressed) {
    auto wayOut = [](Control c) { return c == plat::KeyEscape || c == plat::KeyPadBack; };
    // Looked at before any binding, so a way out pressed in the same frame as another key still
    // cancels and leaves the bindings alone.
    if (std::any_of(pressed.begin(), pressed.end(), wayOut)) {
        p.capturing = false;
        return;
    }
    bool pad = padColumn(p.column);
    auto taken = std::find_if(pressed.begin(), pressed.end(), [pad](Control c) { return pad ? bindablePad(c) : bindableKey(c); });
    // Nothing fitting was pressed, for instance a pad button while a keyboard place waits: the
    // page goes on waiting.
    if (taken == pressed.end()) return;
    Controls c = PlayerSettings.controls;
    Action lost = bind(c, pad, Action(p.row), size_t(p.column % 2), *taken);
    std::string note;
    // Action::count stands for no action having lost anything. Otherwise the inner call puts in
    // the control's name and the outer one the name of the action that lost out.
    if (lost != Action::count) note = replaced(replaced(text(Text::Swapped), controlText(*taken)), actionText(lost));
    change(c, p, note);
    p.capturing = false;
}

// Enter, Space, the pad's A or a click: bind the chosen place anew, or the button's deed.
// False when the page is left.
bool choose(ControlsPage& p) {
    if (p.row == backRow) return false;
    if (p.row == defaultsRow) change(defaultControls(), p, text(Text::DefaultsRestored));
    else p.capturing = true, p.note.clear();
    return true;
}

bool readPointer(ControlsPage& p, const FrameInput& in) {
    PageLayout l = pageLayout();
    int row = 0, column = 0;
    bool on = cellAt(l, in.pointerX, in.pointerY, row, column);
    // Only a move selects. Without this a resting pointer would pull the choice back each frame
    // after the arrow keys had moved it.
    bool moved = in.pointerX != p.pointerX || in.pointerY != p.pointerY;
    p.pointerX = in.pointerX, p.pointerY = in.pointerY;
    if (on && moved) p.row = row, p.column = column;
    if (!on || in.pressed(Press::Click) == 0) return true;
    // A click selects what it hits even if the pointer has not moved since the last frame, so
    // choose() acts on the cell under it.
    p.row = row, p.column = column;
    return choose(p);
}

bool cleared(const std::vector<Control>& pressed) {
    return std::any_of(pressed.begin(), pressed.end(), [](Control c) { return c == plat::KeyDelete || c == plat::KeyBackspace; });
}

// The help's first page: a row per action, what the keyboard and mouse and the pad do.
std::string joined(const Slots& slots) {
    // Empty places are skipped, so a lone control in the second place gets no comma before it.
    // With none bound the text for NoControl stands in.
    std::string s;
    for (Control c : slots)
        if (c != NoControl) s += (s.empty() ? "" : ", ") + controlText(c);
    return s.empty() ? controlText(NoControl) : s;
}

void drawHelpControls(const PageLayout& l) {
    drawPagePanel(l, text(Text::HelpTitleControls));
    drawPageText(l, text(Text::ColumnKeys), l.column(firstSlot), l.line(2.2), 200, 200, 200);
    drawPageText(l, text(Text::ColumnPad), l.column(firstSlot + 2 * slotChars), l.line(2.2), 200, 200, 200);
    const Controls& c = PlayerSettings.controls;
    for (size_t a = 0; a < ActionCount; ++a) {
        int y = l.line(firstRow + double(a));
        drawPageText(l, actionText(Action(a)), l.column(nameColumn), y);
        drawPageText(l, joined(c.keys[a]), l.column(firstSlot), y);
        drawPageText(l, joined(c.pad[a]), l.column(firstSlot + 2 * slotChars), y);
    }
    drawPageText(l, text(PlayerSettings.aimAtPointer ? Text::HelpMouseAims : Text::HelpMouseTurns), l.column(nameColumn),
                 l.line(buttonsAt));
    drawPageText(l, text(Text::Sticks), l.column(nameColumn), l.line(buttonsAt + 1));
    drawPageText(l, text(Text::FixedKeys), l.column(nameColumn), l.line(buttonsAt + 2));
}

// An item's picture a line high at the start of a line, as it lies on the ground.
void drawItem(const PageLayout& l, int art, int x, int y) {
    const plat::Image* img = ItemImages[size_t(art)];
    if (!img || img->w <= 0 || img->h <= 0) return;
    // The longer side becomes 16 * k pixels and the shape is kept: a 32 x 64 picture at k = 2 is
    // scaled by 0.5 to 16 x 32.
    double scale = 16.0 * l.k / std::max(img->w, img->h);
    plat::setColor(255, 255, 255);
    plat::setScale(scale, scale);
    plat::drawImage(img, x + 8 * l.k, y + 8 * l.k);
    plat::setScale(1, 1);
}

void drawHelpDisplay(const PageLayout& l) {
    drawPagePanel(l, text(Text::HelpTitleDisplay));
    int x = l.column(nameColumn);
    const Text display[] = {Text::HelpDisplay1, Text::HelpDisplay2, Text::HelpDisplay3, Text::HelpDisplay4, Text::HelpDisplay5};
    for (size_t i = 0; i < std::size(display); ++i) drawPageText(l, text(display[i]), x, l.line(2.6 + double(i)));
    drawPageText(l, text(Text::HelpEnemies), x, l.line(8.2));
    drawPageText(l, text(Text::HelpRing), x, l.line(9.2));
    drawPageText(l, text(Text::HelpWeapons), x, l.line(10.2));
    drawPageText(l, text(Text::HelpItems), x, l.line(11.8));
    // The first-aid kits are kinds 0 and 1; the ammunition of weapon n is kind n + 1.
    drawItem(l, 0, x, l.line(13));
    drawPageText(l, text(Text::HelpFirstAid), l.column(nameColumn + 3), l.line(13));
    drawItem(l, 1, x, l.line(14.2));
    drawPageText(l, text(Text::HelpBigFirstAid), l.column(nameColumn + 3), l.line(14.2));
    // Weapons 0 to 4 give kinds 2 to 6, set three characters (24 * k pixels) apart, which leaves 8
    // * k between pictures 16 * k wide.
    for (int w = 0; w < 5; ++w) drawItem(l, w + 2, l.column(nameColumn + 3 * w), l.line(15.4));
    drawPageText(l, text(Text::HelpAmmo), l.column(nameColumn), l.line(16.6));
}

}  // namespace

PageLayout pageLayout() {
    // The smaller ratio decides so that both directions count: 1920 x 1080 gives min(3, 2) = 2.
    // Below 640 x 480 the scale stays at 1.
    int k = std::max(1, std::min(ScreenWidth / 640, ScreenHeight / 480));
    int height = int(textAt + 4) * 18 * k;
    // The top keeps at least 4 * k because the panel reaches that far above it; a page higher than
    // the screen therefore starts at the upper edge and runs off the lower one.
    return PageLayout{k, std::max(0, (ScreenWidth - 640 * k) / 2), std::max(4 * k, (ScreenHeight - height) / 2)};
}

void drawPagePanel(const PageLayout& l, const std::string& title) {
    plat::setRotation(0);
    plat::setBlend(plat::BlendAlpha);
    plat::setColor(0, 0, 0);
    plat::setAlpha(0.6);
    // The panel is laid over this dimming, so under it 0.4 * 0.25 = a tenth of the game's picture
    // still shows.
    plat::drawRect(0, 0, ScreenWidth, ScreenHeight);
    plat::setAlpha(0.75);
    // The height adds back the 4 * k by which the panel starts above the top, so its lower edge
    // falls exactly on line textAt + 4.
    plat::drawRect(l.left, l.top - 4 * l.k, 640 * l.k, l.line(textAt + 4) - l.top + 4 * l.k);
    plat::setAlpha(1);
    plat::setColor(255, 255, 255);
    plat::setScale(2 * l.k, 2 * l.k);
    plat::drawText(title, l.column(nameColumn), l.top);
    plat::setScale(1, 1);
}

void drawPageText(const PageLayout& l, const std::string& s, int x, int y, int r, int g, int b) {
    plat::setColor(r, g, b);
    plat::setScale(l.k, l.k);
    plat::drawText(s, x, y);
    // Scale and colour go back to 1 and white after each text, so callers never inherit them and
    // must set their own before drawing anything else.
    plat::setScale(1, 1);
    plat::setColor(255, 255, 255);
}

void drawControlsPage(const ControlsPage& p) {
    PageLayout l = pageLayout();
    drawPagePanel(l, text(Text::ControlsTitle));
    drawPageText(l, text(Text::ColumnKeys), l.column(slotColumn(0)), l.line(2.2), 200, 200, 200);
    drawPageText(l, text(Text::ColumnPad), l.column(slotColumn(2)), l.line(2.2), 200, 200, 200);
    for (int row = 0; row < defaultsRow; ++row) {
        drawPageText(l, actionText(Action(row)), l.column(nameColumn), l.line(rowLine(row)));
        for (int column = 0; column < 4; ++column) drawSlot(l, p, row, column);
    }
    drawButton(l, p, defaultsRow, Text::ControlsDefaults);
    drawButton(l, p, backRow, Text::ControlsBack);
    int x = l.column(nameColumn);
    Text prompt = padColumn(p.column) ? Text::CapturePadPrompt : Text::CapturePrompt;
    if (p.capturing) drawPageText(l, replaced(text(prompt), actionText(Action(p.row))), x, l.line(textAt), 255, 210, 0);
    else drawPageText(l, text(Text::ControlsHint), x, l.line(textAt), 200, 200, 200);
    if (!p.note.empty()) drawPageText(l, p.note, x, l.line(textAt + 1), 255, 210, 0);
    drawPageText(l, text(Text::FixedKeys), x, l.line(textAt + 2), 200, 200, 200);
    drawPageText(l, text(Text::Sticks), x, l.line(textAt + 3), 200, 200, 200);
}

bool readControlsPage(ControlsPage& p, const FrameInput& in, const std::vector<Control>& pressed) {
    // While a place waits, the frame's presses go to capture() alone: an arrow does not move the
    // choice and Escape ends the waiting, not the page. The press that began the waiting was read
    // a frame earlier and cannot bind itself.
    if (p.capturing) {
        capture(p, pressed);
        return true;
    }
    if (in.pressed(Press::End) > 0 || in.pressed(Press::Resume) > 0) return false;
    // Adding rowCount - 1 steps back without going negative: from row 0 it wraps to Zurück.
    for (int n = in.pressed(Press::Up); n > 0; --n) p.row = (p.row + rowCount - 1) % rowCount;
    for (int n = in.pressed(Press::Down); n > 0; --n) p.row = (p.row + 1) % rowCount;
    // Columns stop at the edges instead of wrapping, and a Left and a Right in one frame cancel
    // out.
    p.column = std::clamp(p.column - in.pressed(Press::Left) + in.pressed(Press::Right), 0, 3);
    // The row test keeps slotOf off the button rows, which have no places to empty.
    if (p.row < defaultsRow && cleared(pressed)) {
        Controls c = PlayerSettings.controls;
        slotOf(c, p.row, p.column) = NoControl;
        change(c, p, "");
    }
    // Comes after the moves, so Down and Enter within one frame choose the new row. Several
    // presses count as one.
    if (in.pressed(Press::Choose) > 0 && !choose(p)) return false;
    return readPointer(p, in);
}

void drawHelpPage(const HelpPage& h) {
    PageLayout l = pageLayout();
    if (h.page == 0) drawHelpControls(l);
    else drawHelpDisplay(l);
    drawPageText(l, text(Text::HelpPages), l.column(nameColumn), l.line(textAt + 3), 200, 200, 200);
}

// Left and Right turn the pages; a click turns to the next, and from the last leaves.
bool readHelpPage(HelpPage& h, const FrameInput& in) {
    if (in.pressed(Press::Choose) + in.pressed(Press::End) + in.pressed(Press::Resume) + in.pressed(Press::Help) > 0)
        return false;
    // Turned before the click is looked at: Right and a click in one frame on page 0 go to page 1
    // and then leave.
    h.page = std::clamp(h.page - in.pressed(Press::Left) + in.pressed(Press::Right), 0, 1);
    if (in.pressed(Press::Click) == 0) return true;
    // Compares the page before the step: 0 becomes 1 and the help stays, 1 becomes 2 and it is
    // left. The 2 is not drawn, as the pause opens the help with a fresh HelpPage.
    return h.page++ == 0;
}
