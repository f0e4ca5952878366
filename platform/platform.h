// The game's only door to the machine: window and pixels, images, sound, input, files,
// the clock and the dice. Nothing outside platform/ includes SDL, libpng, libvorbisfile
// or a system header; the game calls the free functions at the bottom of this file.
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "twister.h"

namespace plat {

// A loaded picture. Backends derive their own record from it; the game only passes it back.
struct Image {
    std::string file;
    int w = 0, h = 0;
    virtual ~Image() = default;
};

// A decoded sound, played whole.
struct Sound {
    std::string file;
    double seconds = 0;
    virtual ~Sound() = default;
};

// An off-screen picture the game draws into once and shows often; the backend owns it.
struct Canvas {
    int w = 0, h = 0;
    virtual ~Canvas() = default;
};

// The largest side of a window, a picture or a texture: what every renderer of our time
// takes, and far beyond any screen. Larger ones are refused rather than attempted.
constexpr int maxSide = 16384;

// Blend modes by the numbers the game uses.
enum Blend { BlendMask = 1, BlendSolid = 2, BlendAlpha = 3, BlendLight = 4, BlendShade = 5 };

// Windows virtual-key codes used by the game; letters and digits are their ASCII codes. The
// keys are known by their place on the keyboard (keyName), whatever the layout prints on them.
enum Key { KeyBackspace = 8, KeyEnter = 13, KeyPause = 19, KeyEscape = 27, KeySpace = 32, KeyLeft = 37, KeyUp = 38,
           KeyRight = 39, KeyDown = 40, KeyDelete = 0x2E, KeyF1 = 0x70 };
// A gamepad's buttons, by Windows' own gamepad codes: any connected pad presses them as keys.
// The triggers have codes of their own there too, but a pad reports them as how far they are
// pulled (Devices), never as keys.
enum PadKey { KeyPadA = 0xC3, KeyPadB = 0xC4, KeyPadX = 0xC5, KeyPadY = 0xC6, KeyPadRightShoulder = 0xC7,
              KeyPadLeftShoulder = 0xC8, KeyPadLeftTrigger = 0xC9, KeyPadRightTrigger = 0xCA, KeyPadUp = 0xCB,
              KeyPadDown = 0xCC, KeyPadLeft = 0xCD, KeyPadRight = 0xCE, KeyPadStart = 0xCF, KeyPadBack = 0xD0,
              KeyPadLeftStick = 0xD1, KeyPadRightStick = 0xD2 };
// The mouse's buttons by number: 1 the left, 2 the right, 3 the middle, 4 and 5 the side
// buttons (back and forward); the wheel's notches are presses of 6 (up) and 7 (down).
constexpr int MouseButtons = 8, WheelUp = 6, WheelDown = 7;

// The name of a key's place on the keyboard, as a US keyboard labels it ("W", "LeftShift",
// "Keypad7", "Semicolon"), or of a pad's button ("PadA", "PadLT"); null for a code that
// names no key. A file that keeps keys keeps these names, so a key stays the same key on
// every layout. keyNamed is its reverse, in any case ("leftshift"): the code, or 0 for a name
// that is none. sameLetters compares names so.
const char* keyName(int vk);
int keyNamed(std::string_view name);
bool sameLetters(std::string_view a, std::string_view b);
// Whether the code is a pad's (its buttons and triggers) rather than the keyboard's.
constexpr bool isPadKey(int vk) { return vk >= KeyPadA && vk <= KeyPadRightStick; }

// What the devices did since the last frame, as facts: which keys and buttons, how far the
// pointer, where the pad's sticks and triggers stand, and the clock. What they mean is the
// game's to say; a backend fills one of these once per frame.
struct Devices {
    // By virtual key (keyboard and every pad's buttons): down now, or pressed and let go since
    // the last frame, so that a tap between two frames is seen; and the presses since then
    // (a key's auto-repeat is no press), at most 255.
    std::array<uint8_t, 256> held{}, presses{};
    // The mouse's buttons by number (MouseButtons), as the keys; a notch of the wheel is a
    // press, and its button counts as held in that frame.
    std::array<uint8_t, MouseButtons> buttonHeld{}, buttonPresses{};
    int travelX = 0;                 // pixels the pointer travelled sideways while hidden
    int pointerX = 0, pointerY = 0;  // where it is in the picture
    // The pad used last: its sticks from -1 to 1 (x right, y down the screen) and its triggers
    // from 0 to 1; all 0 when none is plugged in.
    bool pad = false;
    float leftX = 0, leftY = 0, rightX = 0, rightY = 0, leftTrigger = 0, rightTrigger = 0;
    int focusLosses = 0;  // times the window lost the focus or was minimised
    bool focused = true;
    int padLosses = 0;    // times the pad used last was unplugged
    int32_t clock = 0;    // millis at the reading
};

// What a backend implements. Drawing state (colour, alpha, blend, rotation, scale) stays
// until changed. Images are drawn centred on their handle (the image centre), rotated
// clockwise by the rotation and scaled about it; rectangles and text rotate and scale
// about their top-left corner.
struct Backend {
    virtual ~Backend() = default;

    // Opens a window of w x h for depth 0, else the full screen at that depth. On failure
    // returns false and says why in `error`; the program can then report and stop.
    // `noDisplay` is then true when no display could be reached at all, which no setting
    // of the game would change.
    virtual bool openGraphics(int w, int h, int depth, int rate, std::string& error) = 0;
    bool noDisplay = false;
    virtual void closeGraphics() = 0;
    virtual void present() = 0;  // paced; also collects pending input
    virtual void clear() = 0;
    virtual void setColor(int r, int g, int b) = 0;  // each channel clamped to 0..255
    virtual void setAlpha(double a) = 0;             // clamped to 0..1
    virtual void setBlend(int mode) = 0;
    virtual void setRotation(double degrees) = 0;
    virtual void setScale(double sx, double sy) = 0;
    virtual void drawImage(const Image* img, double x, double y) = 0;  // null draws nothing
    virtual void drawRect(double x, double y, double w, double h) = 0;
    virtual void drawLine(double x1, double y1, double x2, double y2) = 0;
    virtual void drawText(std::string_view utf8, double x, double y) = 0;
    // False for a backend that shows nothing (the one replays are checked on): the game may
    // then leave out work whose only outcome is drawing, never anything its state depends on.
    virtual bool shows() { return true; }

    // Null when the file is missing or cannot be used; `loadError` then says why, in words
    // that follow the file's name ("not found", "damaged: ...").
    virtual Image* loadImage(const std::string& file) = 0;
    virtual Sound* loadSound(const std::string& file) = 0;
    std::string loadError;
    virtual void playSound(const Sound* s) = 0;  // null plays nothing

    // Once per frame: what the devices did since the last call (see Devices), the game's only
    // reading of the keys, the mouse, the pads and the window's focus.
    virtual void readDevices(Devices& d) = 0;
    virtual void movePointer(int x, int y) = 0;
    virtual void hidePointer() = 0;
    // True once the player asked to end the program: the window's close button, SIGTERM or
    // Ctrl+C. Also collects pending input when that was last done more than a few
    // milliseconds ago, so a long loading stage can ask often and still answer at once.
    virtual bool quitRequested() = 0;

    // Reading of a monotonic millisecond clock that starts far above 0 (see clockStart).
    virtual int32_t millis() = 0;

    // A message box where a display exists; stderr is written by the caller.
    virtual void showError(const std::string& title, const std::string& message) = 0;

    // What the key at this place shows on the player's keyboard ("Z" where a German keyboard
    // has its Z at a US keyboard's Y), in characters the built-in font draws; empty where the
    // backend does not know the layout, or the label is not drawn.
    virtual std::string keyLabel(int /*vk*/) { return {}; }

    // --- off-screen canvases ---------------------------------------------------------------
    // The defaults are a backend without canvases. Whether canvases can be made and copied
    // now: not without graphics, nor while the picture is scaled (a canvas's copy would no
    // longer be its pixels). Those made earlier stay their holder's to release; a holder
    // releases every canvas before the graphics close, which take whatever is left with them.
    virtual bool canvasesOffered() { return false; }
    // A w x h canvas whose pixels are undefined until drawn, ready to be copied: whatever a
    // first copy sets up is done here, the screen left as it was. Null when none can be made.
    virtual Canvas* createCanvas(int, int) { return nullptr; }
    // Sends every later draw (clear included) into the canvas, or back to the screen for
    // null; false when it cannot. The drawing state is the screen's and stays as it is.
    virtual bool drawInto(Canvas* c) { return c == nullptr; }
    // Copies the whole canvas unblended, unscaled and unturned, its top-left corner on the
    // screen pixel (x, y); the drawing state plays no part.
    virtual void drawCanvas(const Canvas*, int, int) {}
    virtual void releaseCanvas(Canvas*) {}  // null releases nothing

    // --- pausing, the pointer for a menu, and what the player sets -------------------------
    // The defaults are a backend whose window never goes away and that has nothing to set.
    // The pause lives outside the game: while it lasts no game frame runs, and these calls
    // keep the clock and the pointer out of the game's way.
    // Shows the pointer and lets it leave the window; hidePointer takes it back.
    virtual void showPointer() {}
    // While held, millis stands still; once let go it runs on from the reading it stood at,
    // so the game never sees the time that passed in between.
    virtual void holdClock(bool) {}
    // Every sound's loudness in percent, 0 to 100, applied to the sum before the limiter.
    virtual void setVolume(int) {}
    // Whether the window fills the screen, and a switch between the window and the desktop's
    // full screen (Alt+Enter and F11 switch it too, inside the backend).
    virtual bool fullscreen() { return false; }
    virtual void setFullscreen(bool) {}

    // --- gamepads ---------------------------------------------------------------------------
    // The defaults are a backend without pads. The pad used last is the one readDevices reports.
    // A pulse of the driving pad's rumble, where it has one: strength 0 to 1 for `ms`
    // milliseconds. Strength 0 stops every pad's rumble at once.
    virtual void rumble(double /*strength*/, int /*ms*/) {}
};

// The game clock starts here so that every reading is far beyond the 2000 ms that the
// game's lifetimes compare against, and stays positive for weeks of play.
constexpr int32_t clockStart = 1000000;

void use(Backend* b);  // installs the backend the free functions below talk to

// Turns SIGTERM and Ctrl+C (SIGINT) into a quit request, which the backend reports through
// quitRequested like the close button, so the program can end cleanly at any moment, and
// makes a write beyond the file size limit fail like one to a full disk instead of ending
// the program. The program entry calls it first; tools that want the default (end at once)
// do not.
void catchQuitSignals();
bool quitSignalled();
Backend& backend();
Backend* backendInUse();  // null before the first use

// --- drawing, assets, input and clock: thin forwards to the backend -------------------
inline bool openGraphics(int w, int h, int depth, int rate, std::string& err) { return backend().openGraphics(w, h, depth, rate, err); }
inline void present() { backend().present(); }
inline void clear() { backend().clear(); }
inline void setColor(int r, int g, int b) { backend().setColor(r, g, b); }
inline void setAlpha(double a) { backend().setAlpha(a); }
inline void setBlend(int mode) { backend().setBlend(mode); }
inline void setRotation(double deg) { backend().setRotation(deg); }
inline void setScale(double sx, double sy) { backend().setScale(sx, sy); }
inline void drawImage(const Image* img, double x, double y) { backend().drawImage(img, x, y); }
inline void drawRect(double x, double y, double w, double h) { backend().drawRect(x, y, w, h); }
inline void drawLine(double x1, double y1, double x2, double y2) { backend().drawLine(x1, y1, x2, y2); }
inline void drawText(std::string_view s, double x, double y) { backend().drawText(s, x, y); }
inline bool shows() { return backend().shows(); }
inline Image* loadImage(const std::string& f) { return backend().loadImage(f); }
inline Sound* loadSound(const std::string& f) { return backend().loadSound(f); }
inline const std::string& loadError() { return backend().loadError; }
inline void playSound(const Sound* s) { backend().playSound(s); }
inline void readDevices(Devices& d) { backend().readDevices(d); }
inline void movePointer(int x, int y) { backend().movePointer(x, y); }
inline void hidePointer() { backend().hidePointer(); }
inline bool quitRequested() { return backend().quitRequested(); }
inline int32_t millis() { return backend().millis(); }

// --- off-screen canvases: thin forwards as above ---------------------------------------
inline bool canvasesOffered() { return backend().canvasesOffered(); }
inline Canvas* createCanvas(int w, int h) { return backend().createCanvas(w, h); }
inline bool drawInto(Canvas* c) { return backend().drawInto(c); }
inline void drawCanvas(const Canvas* c, int x, int y) { backend().drawCanvas(c, x, y); }
inline void releaseCanvas(Canvas* c) { backend().releaseCanvas(c); }

// --- pausing and what the player sets: thin forwards as above ----------------------------
inline void showPointer() { backend().showPointer(); }
inline void holdClock(bool held) { backend().holdClock(held); }
inline void setVolume(int percent) { backend().setVolume(percent); }
inline bool fullscreen() { return backend().fullscreen(); }
inline void setFullscreen(bool on) { backend().setFullscreen(on); }

// --- gamepads: thin forwards as above ------------------------------------------------------
inline void rumble(double strength, int ms) { backend().rumble(strength, ms); }

// Writes the message to stderr and, where a display exists, shows it in a message box.
// Both show the message as `visible` makes it.
void reportError(const std::string& message);
// Writes the message to stderr only, for trouble that does not stop the game.
void reportWarning(const std::string& message);
// Text from a file or a device made safe to print: control characters (C0, DEL, C1) and
// bytes that are no UTF-8 become \xNN, so none reaches the terminal; the rest stays as it is.
std::string visible(std::string_view text);

// --- random numbers: one seeded generator shared by the whole game --------------------
void seed(uint32_t s);
int rnd(int a, int b);             // uniform in the inclusive range, bounds in either order
// rnd(a, a + span - 1) for a span that is a power of two up to 2^31, drawn from `dice` (the
// generator rnd draws from): the same numbers, inline, for loops that draw millions.
Twister& dice();
inline int rndSpan(Twister& dice, int a, uint32_t span) { return int(int64_t(a) + int64_t(dice() & (span - 1))); }
double rndReal(double a, double b);  // from the smaller bound up to, not including, the larger
// While one lives, the thread that made it alone may use the generator (the world's thread
// while it makes the world): a seed's world is the draws in a fixed order, so a draw from any
// other thread meanwhile would change every seed's island and break every replay. Such a
// draw ends the program at once with a message on stderr. One holder at a time.
struct DiceHeld {
    DiceHeld();
    ~DiceHeld();
    DiceHeld(const DiceHeld&) = delete;
    DiceHeld& operator=(const DiceHeld&) = delete;
};
uint32_t systemSeed();             // differs at every start (the system's time)
// A hash of the generator's state, which leaves the state as it is: replays compare it.
uint32_t randomFingerprint();
// A seed written by a person (TERVANA_SEED, --seed): decimal digits only, 0 to 4294967295;
// false for anything else, so a typo is never taken silently for seed 0.
bool parseSeed(std::string_view text, uint32_t& seed);

// --- maths in degrees -------------------------------------------------------------------
double sinDeg(double deg);
double cosDeg(double deg);
double atan2Deg(double y, double x);

// --- text to integer: "+"/"-", then "$" hex, "%" binary or decimal digits ----------------
// A number beyond 32 bits wraps like a 32-bit register.
int32_t textToInt(std::string_view line);
// The same conversion, false when the number does not fit in 32 signed bits (`value` is then
// what textToInt gives), for files where such a number means damage.
bool textToIntFits(std::string_view line, int32_t& value);

// --- text for people -------------------------------------------------------------------------
// The text with lines of at most `columns` characters (UTF-8 counted by character): a line
// is broken at the space before a word that would run past the end, the space becoming the
// line feed; a word longer than a line is broken where the line ends. Line feeds of the text
// stay; every other character stays as it is. 0 columns leaves the text as it is.
std::string wrapText(std::string_view text, size_t columns);

// --- files ------------------------------------------------------------------------------
// Reads the leading lines of a settings file: a line feed or a zero byte ends a line,
// carriage returns are dropped, a UTF-8 byte order mark at the very start is skipped, and a
// line beyond the end of the file reads as empty. The file is read as the lines are asked
// for, never further, so a settings file that never ends (a link to /dev/zero, a huge sparse
// file) costs no more than the lines the game needs.
struct LineReader {
    // Only the leading characters of a line can matter to the number read from it.
    static constexpr size_t keptChars = 4096;
    // A line still running after this many bytes means the file is no settings file at all.
    static constexpr size_t longestLine = size_t(1) << 20;

    // Set by open, or by readLine when a line runs past longestLine or reading fails: says
    // which file, in which folder, and what is wrong ("cannot read \"config.txt\" in ...").
    std::string error;

    LineReader() = default;
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();
    bool open(const std::string& file);  // false (with `error`) when the file cannot be read
    void openText(std::string text);     // in-memory source, for tests and tools
    std::string readLine();
    bool atEnd();  // nothing is left to read

  private:
    void* f = nullptr;
    std::string name, data;  // the file's name; bytes read from it but not yet taken
    size_t pos = 0;
    int lines = 0;
    bool started = false;
    bool refill();
    int next();  // the next byte, or -1 at the end of the source
    void fail(const std::string& why);
};

// Writes a whole file. The caller learns of every failure (create, write, close) and gets
// a message naming the file, so a partial file is never taken for success.
struct FileWriter {
    void* f = nullptr;
    std::string file, error;
    std::string temp;    // while replacing: the name written under until close
    std::string target;  // while replacing: what close puts in place (a link's own file)
    bool adding = false;  // close never replaces what is there (add)
    FileWriter() = default;
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;
    bool create(const std::string& name);  // writes straight into the file
    // Writes under a temporary name in the same folder and puts the file in the old one's
    // place only when all of it was written, so a full disk or any other failure leaves the
    // old file whole (and no temporary file behind). A link of the writer's own is written
    // through: it stays and its file gets the content. A link of another user in a folder
    // everyone may write to (such as /tmp) is refused, as the kernel's protected links would.
    // A device is written into as it is; a named pipe or a socket is refused.
    bool replace(const std::string& name);
    // As replace, but close puts the file in place only where no entry is by then: what
    // another process placed meanwhile stays, and counts as written. Links are not followed.
    bool add(const std::string& name);
    bool write(const void* data, size_t n);
    bool writeLine(std::string_view line);  // the line, then CR LF
    bool close();                           // true only when everything reached the file
    ~FileWriter();

  private:
    bool openBeside();   // opens `temp`, a fresh name beside `target`
    bool putInPlace();   // moves `temp` to `target`; false, with `error`, when it cannot
};

// Opens a file of the game's own (settings, pictures, sounds, exports, logs) without ever
// waiting: a named pipe or a socket is refused, since opening a pipe would wait for a
// writer for ever; a device such as /dev/null is used as it is. Writing creates or empties
// the file. Null, with `why` as a phrase that follows the file's name, on failure.
std::FILE* openOwnFile(const std::string& name, bool writing, std::string& why);
// A link at `name` that another user placed in a folder everyone may write to but only
// owners may delete from (such as /tmp): FileWriter::replace refuses to write through it.
bool plantedLink(const std::string& name);
// The file that writing `name` would change: the target of a link, else the name itself.
std::string followLinks(const std::string& name);
// Removes the temporary files that replace, copyFile and placeLink left in `folder` when
// their process was killed; those of processes that still run stay.
void removeStaleTemporaries(const std::string& folder);
// Opens /dev/null on any of stdin, stdout and stderr that is closed, so that no file or
// connection opened later takes its number and receives the program's messages. The
// programs call it first thing.
void keepStandardStreams();
// The program's arguments as UTF-8 (on Windows taken from the system's wide command line:
// the narrow argv there is in the local code page, where a name like "Jürgen" does not fit).
std::vector<std::string> arguments(int argc, char** argv);

bool fileExists(const std::string& name);
// Where a file of this bare or relative name lies, for messages: "in the folder \"/x/y\"".
std::string whereIs(const std::string& file);
// Why a file cannot be opened for reading, as a phrase: "not found", "it is a folder", "it is
// a named pipe (FIFO)", "it is a link to ..., which does not exist"; empty when it can.
std::string whyUnreadable(const std::string& file);
std::string environment(const char* name);  // empty when unset

// The program's own environment switches, for testing and measuring; a player sets none.
// Read here and nowhere else, anew at every call, so a test may set one for a while.
struct Switches {
    std::string seed;        // TERVANA_SEED: the world's seed, for the same island every start
    std::string sweep;       // TERVANA_SWEEP: "plain" or "avx2", the build of the game's sweep
    std::string frameLog;    // TERVANA_FRAME_LOG: a file that gets one line per frame shown
    std::string frameShots;  // TERVANA_FRAME_SHOTS: which frames to save as pictures, "60,150"
    std::string startLog;    // TERVANA_START_LOG: a file that gets a line per step of the start
    bool noBlit = false;     // TERVANA_NO_BLIT (set at all): canvases copied without the GL blit
    bool noMessageBox = false;  // TERVANA_NO_MESSAGEBOX (not empty): errors only on stderr
    std::string virtualPad;  // TERVANA_VIRTUAL_PAD: a script for a pad made inside the game
};
Switches switches();
// With TERVANA_START_LOG set, appends "<wall clock in microseconds> <what>" to that file, the
// clock the frame log uses: a timeline of the start (bench/startup.sh). Nothing otherwise.
void startMark(std::string_view what);
bool readFile(const std::string& name, std::string& out);
bool makeDirectory(const std::string& path);
bool changeDirectory(const std::string& path);
std::string currentDirectory();

// PNG codec: 8-bit RGBA, rows top to bottom. Data without alpha comes back with pure black
// transparent, as the game's images expect. A failed load says why in `error`, as a phrase
// that follows the file's name; pictures wider or higher than maxSide are refused.
bool loadPng(const std::string& file, int& w, int& h, std::vector<uint8_t>& rgba, std::string& error);
bool savePng(const std::string& file, int w, int h, const uint8_t* rgba, std::string& error);
// Writes 8-bit RGB without an alpha channel (for tests and tools that need such files).
bool savePngRgb(const std::string& file, int w, int h, const uint8_t* rgb, std::string& error);

// --- helpers shared by the backends, kept here so they can be tested alone -------------
// Frame pacing of a window: frame times 1000 div rate apart, the remainder spread so that
// `rate` frames fill every second; a late frame does not wait and restarts the schedule.
struct Pacer {
    int rate = 0;
    int64_t next = 0;  // when the next frame is due; 0 before the first present
    int frame = 0;     // frame number within the current second of the schedule
    void start(int framesPerSecond, int64_t now);
    int64_t wait(int64_t now);  // how long present must wait now; advances the schedule
};

// A millisecond clock that can be held: the readings skip the time it stood still.
struct HeldClock {
    bool held = false;
    int64_t heldAt = 0, heldFor = 0;  // the reading of `now` when held; all the time held before
    int64_t read(int64_t now) const { return (held ? heldAt : now) - heldFor; }
    void hold(bool on, int64_t now);
};

// Pixels of travel to whole units at a scale, the fraction carried on.
struct TurnScale {
    double perPixel = 1, carry = 0;
    int travel(int pixels);
    bool operator==(const TurnScale&) const = default;
};

// Press counts per virtual key since the last query, counted from the moment the graphics open.
struct KeyCounter {
    int held[256] = {};
    int hits[256] = {};
    void press(int vk, bool repeat);
    void release(int vk);
    bool down(int vk) const;
    int take(int vk);
};

}  // namespace plat
