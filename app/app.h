// The game shell: start-up, the loading sequence with its progress screen, the main loop,
// the score screen and the display, replays, the pause and the player's settings. The state
// the world and the actors share with it lives below them, in state/state.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/controls.h"
#include "platform/platform.h"
#include "state/input.h"
#include "state/state.h"

// The application; never instantiated. init, laden and run return 0 when all went well;
// on a failure they have already told the user (stderr and a message box) and return 1.
struct Tapp {
    static int init();
    // init's second half, for settings and a seed that come from elsewhere (a replay):
    // checks the settings, opens the graphics and sets the drawing state.
    static int openScreen();
    // Closes the graphics, the ground's canvases released first.
    static void closeScreen();
    static int laden();
    static int ladeb(int percent, const std::string& caption);
    static int run();
    static int drawhub();
};

// Resets every global and registry to its start-up state, so tests can run a game twice:
// the shell's own state as a whole (ShellState, at the end), the shared state, the world's,
// the actors', the display's and the ground's.
void resetGame();

struct LandBlocks;

// The pieces of Tapp::run, callable one by one so tests can drive the game frame by frame.
// Draws cells in 1..2048 until one is walkable; `land` (of the grid as it is) only makes it faster.
void randomLandCell(int& x, int& y, const LandBlocks* land = nullptr);
// Places the player on the cell loading drew (and forgets it), or else on a random walkable
// cell drawn now, and centres the pointer.
void startPlay();
// One frame of play with this input, from clearing the screen to presenting it; the same for
// a run played and a replay, which feeds it the recorded input.
void playFrame(const FrameInput& in);
// One frame of play with the devices' input of this moment, recorded when a recording runs.
void playFrame();
// The devices of this frame, read once, as the player's input through the player's controls
// and settings: the game's only reading of them (input.cpp). `pressed`, when given, gets the
// controls pressed in the frame (pressedControls), for the controls page.
FrameInput readInput(std::vector<Control>* pressed = nullptr);
// The detailed display's word on an empty weapon (hud.cpp): startPlay forgets the last one;
// playFrame tells, before the shots, whether the player asks to fire and the selected weapon
// is empty, so that an attempt's start sounds EmptyWeaponSound once and flashes its label.
void startHud();
void hudFireRequest(bool wanted, bool selectedEmpty);
// Where the pointer aims, drawn over the display (hud.cpp); leaves the standing drawing state.
void drawCrosshair(int x, int y);
void startScore();  // forgets the presses made before the score screen shows
// One frame of the score screen; true once it was closed (Enter, Space). The input it read
// goes to `read` when given.
bool scoreFrame(FrameInput* read = nullptr);

// --- the world made beside the loading screens (worldwork.cpp) ------------------------------
// The world's steps on a thread of its own: the six generation passes (the last one also
// checks the island's size), the enemies, then the items followed by the player's start cell.
constexpr int WorldSteps = 8;
struct StartCell {
    int x, y;
    bool operator==(const StartCell&) const = default;
};
const char* worldStepCaption(int step);  // the caption of the loading screen that waits for it
// What the player reads when the memory ran out in a loading stage.
std::string memoryRanOut(const std::string& caption);
// Starts the steps on the dice as they stand; does nothing while they run already. Laden
// calls it once its first screen shows.
void startWorldWork();
// Stops the steps at their next look (the carve, the placements, between steps) and waits for
// the thread to end; nothing when none runs. Every way out of laden calls it.
void stopWorldWork();
// Waits until step `step` is done, looking for a quit request every few milliseconds: false
// when one came (the steps are then stopped) or they were stopped before it. `failure` gets
// what the step reports, empty when it went well; what it threw beyond a lack of memory is
// thrown here.
bool awaitWorldStep(int step, std::string& failure);
bool worldWorkDone();  // every step done and none failed: the main thread may read the world

// --- recording the run (record.cpp) -----------------------------------------------------------
struct StateMark;
// Arms (or disarms) the recording of the next run of play into last.replay; a replay that
// plays is never recorded, as only the game's own loop records.
void recordReplays(bool on);
// After each frame of play: the frame's input, a short check of the state after it, and every
// second a mark of the state. The first call starts the file.
void recordFrame(const FrameInput& in);
// Once after the last frame of play (game over, the window closed, ended in the pause): the
// end mark, and the file closed.
void recordEnd();
StateMark stateNow(uint32_t frame);  // the state by part, as the marks hold it
uint16_t quickCheck();               // the short check of every frame

// --- replays (replay.cpp) -------------------------------------------------------------------
// Which of the assets' properties shape play, as a hash; a replay must have been recorded
// with the same.
uint32_t assetFingerprint();
// "Tervana 0.1.0, replay format 1": what `tervana --version` prints and every check names.
std::string versionLine();
// `tervana --check-replay FILE`: replays on a backend without window or sound, as fast as
// it can. 0 when every checkpoint matches, 1 when the game's state differs from the
// recording, 2 for a file that cannot be played through; each said on stdout or stderr. The
// first line on stdout names this program's version and, once read, the recording one's.
int checkReplay(const std::string& file);
// `tervana --replay FILE`: shows the replay in the window of the backend in use at its frame
// rate, then its score screen; Escape or the close button end it. Exit codes as checkReplay's.
// The file is read before the play folder is chosen.
int watchReplay(const std::string& file);
// How every message names a replay file: the replay "x.replay" (globals.cpp, beside the
// shell's state, so that the code a replay starts can name it without calling the replay back).
std::string replayName(const std::string& file);
// --- what the player sets, kept in settings.txt in the play folder ------------------------
// The languages of the texts the game draws (texts.h), in the order the menu steps through them.
enum class Language { German, English, count };
struct Settings {
    int volume = 100;       // percent of every sound, 0..100 in steps of 10
    int sensitivity = 100;  // hundredths of a degree of turn per pixel of mouse travel
    bool fullscreen = false;
    Language language = Language::German;
    // The heads-up display adds numbers, the selected weapon, the score and a word when the
    // selected weapon is empty; without it, the six bars alone.
    bool detailedHud = false;
    // The figure faces the pointer, shown as a crosshair; without it the mouse's sideways
    // travel turns the figure, as written for the game.
    bool aimAtPointer = false;
    Controls controls = defaultControls();
    bool operator==(const Settings&) const = default;
};
constexpr const char* SettingsFile = "settings.txt";

// Reads the file; whatever is missing, damaged or not the game's own gives the defaults, line
// by line. A file that is there but cannot be read gives the defaults too, and says why in
// `unreadable` when given. The bindings follow the numbers, a line each; what of them the
// game cannot use (names it does not know, a control bound twice, lines of a later version)
// leaves those actions at their defaults, and `ignoredLines` gets one message for all of it.
Settings readSettings(const std::string& file, std::string* unreadable = nullptr, std::string* ignoredLines = nullptr);
// Writes under a temporary name and replaces the old file only when all was written; false
// when it could not (the game goes on with the settings it has).
bool writeSettings(const std::string& file, const Settings& s);
// Called by Tapp::init once the graphics are open: reads settings.txt and hands the volume,
// the turn and, for a window, the full screen to the platform. A settings.txt that is there
// but cannot be read is said once on stderr and never written over: changes then last until
// the game ends, and the first change says so.
void startSettings();
// Called after every frame: the full screen switched by Alt+Enter or F11 is written down.
void keepSettings();
// The pause menu's change: handed to the platform and written down.
void changeSettings(const Settings& s);

// --- the pause: between two frames of play, outside the game -------------------------------
enum class PauseEnd { Resume, EndGame, Close };
// Called by Tapp::run with each frame's input: true when P, the Pause key or a pad's Start
// was pressed, the window lost the focus or was minimised, or the pad that drove the player
// was unplugged since the last frame.
bool pauseWanted(const FrameInput& in);
// Called with the first frame's input: true when the window went away while loading and
// still is, so that play starts paused; a focus that came back, and a pad unplugged while
// loading, are forgotten.
bool awayAtStart(const FrameInput& in);
// Runs the pause menu over the still, dimmed picture until the player resumes (P, Weiter, a
// pad's B or Start), ends the game (Escape, Spiel beenden) or closes the window; `help` opens
// it on the help (F1). A pad's rumble stops at once. No frame of play runs and the game clock
// stands still meanwhile; the pointer is free and shown, and taken back after (takePointer).
PauseEnd pauseGame(bool help = false);
// The pointer held by the game again: hidden and held in the window, and, turning by the
// mouse, back in the middle.
void takePointer();

// --- the shell's own state --------------------------------------------------------------------
// One record, which resetGame puts back as a whole, so that no field can be left out of it.
// The names below stand for its fields.
struct ShellState {
    uint32_t worldSeed = 0;  // the seed the world was made from, set by Tapp::init
    // True while a replay plays: no export files are written and no new replay is recorded.
    bool replaying = false;
    std::string replayFile;  // the replay that plays, while replaying
    plat::Sound* emptyWeaponSound = nullptr;  // loaded with the shots' sounds
    // The player's cell, drawn right after the items; set once the last step is done.
    std::optional<StartCell> loadedStartCell;
    Settings playerSettings;
    InputCarry inputCarry;  // what reading the devices carries to the next frame (input.h)
    // settings.txt (settings.cpp): the full screen as last seen, so that only a switch is
    // written down; a file there but unreadable, kept in memory, and whether that was said.
    bool shownFullscreen = false, settingsKeptInMemory = false, toldSettingsKept = false;
    // The detailed display's word on an empty weapon (hud.cpp): whether the last frame asked
    // the empty weapon to fire, and the frames of play its label still flashes.
    bool emptyWasRefused = false;
    int emptyFlashFrames = 0;
    bool operator==(const ShellState&) const = default;
};
extern ShellState shell;
inline uint32_t& WorldSeed = shell.worldSeed;
inline bool& Replaying = shell.replaying;
inline plat::Sound*& EmptyWeaponSound = shell.emptyWeaponSound;
inline std::optional<StartCell>& LoadedStartCell = shell.loadedStartCell;
inline Settings& PlayerSettings = shell.playerSettings;
inline InputCarry& InputState = shell.inputCarry;
