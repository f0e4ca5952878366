// The game shell: settings, shared globals and asset tables, start-up, the loading
// sequence with its progress screen, the main loop, the score screen and the display.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "actors/actors.h"
#include "platform/platform.h"

// Settings from config.txt, read once by Tapp::init.
extern int32_t ScreenWidth, ScreenHeight, ScreenDepth, ScreenHertz;

extern FigurRef Player;
extern int32_t CameraX, CameraY;  // world pixel at the screen's top-left corner
extern int32_t GameOver;          // 0 while playing; 1 the player died; 2 Escape

// Asset tables; a slot is null until the loading sequence fills it.
extern std::array<plat::Image*, 6> TileImages;
extern std::array<plat::Image*, 6> FigureImages;
extern std::array<plat::Image*, 7> ItemImages;
extern std::array<plat::Image*, 13> ShotImages;
extern std::array<plat::Sound*, 5> ShotSounds;
extern plat::Image* BloodImage;
extern plat::Sound* DeathSound;

// The application; never instantiated. init, laden and run return 0 when all went well;
// on a failure they have already told the user (stderr and a message box) and return 1.
struct Tapp {
    static int init();
    static int laden();
    static int ladeb(int percent, const std::string& caption);
    static int run();
    static int drawhub();
};

// The fewest walkable cells an island may have: placing 3001 enemies and 5001 items by
// random draws over the whole grid must end quickly (see laden.cpp).
constexpr long smallestIsland = 8192;

// Resets every global and registry to its start-up state, so tests can run a game twice.
void resetGame();

// The pieces of Tapp::run, callable one by one so tests can drive the game frame by frame.
void randomLandCell(int& x, int& y);  // draws cells in 1..2048 until one is walkable
void startPlay();   // places the player on a random walkable cell and centres the pointer
void playFrame();   // one frame of play, from clearing the screen to presenting it
void startScore();  // forgets Enter and Space presses made before the score screen shows
bool scoreFrame();  // one frame of the score screen; true once Enter or Space was pressed

// --- what the player sets, kept in settings.txt in the play folder ------------------------
struct Settings {
    int volume = 100;       // percent of every sound, 0..100 in steps of 10
    int sensitivity = 100;  // hundredths of a degree of turn per pixel of mouse travel
    bool fullscreen = false;
    bool operator==(const Settings&) const = default;
};
extern Settings PlayerSettings;
constexpr const char* SettingsFile = "settings.txt";

// Reads the file; whatever is missing, damaged or not the game's own gives the defaults, line
// by line, and lines after the known ones are left for later versions.
Settings readSettings(const std::string& file);
// Writes under a temporary name and replaces the old file only when all was written; false
// when it could not (the game goes on with the settings it has).
bool writeSettings(const std::string& file, const Settings& s);
// Called by Tapp::init once the graphics are open: reads settings.txt and hands the volume,
// the turn and, for a window, the full screen to the platform.
void startSettings();
// Called after every frame: the full screen switched by Alt+Enter or F11 is written down.
void keepSettings();
// The pause menu's change: handed to the platform and written down.
void changeSettings(const Settings& s);

// --- the pause: between two frames of play, outside the game -------------------------------
enum class PauseEnd { Resume, EndGame, Close };
// Called by Tapp::run before each frame of play: true when P or the Pause key was pressed or
// the window lost the focus or was minimised since the last frame.
bool pauseWanted();
// Called once before the first frame of play: true when the window went away while loading
// and still is, so that play starts paused; a focus that came back is forgotten.
bool awayAtStart();
// Runs the pause menu over the still, dimmed picture until the player resumes (P, Weiter),
// ends the game (Escape, Spiel beenden) or closes the window. No frame of play runs and the
// game clock stands still meanwhile; the pointer is free and shown, and hidden again after.
PauseEnd pauseGame();
