// Every text the game draws, by meaning, with one table per language: a further language is
// one more table in texts.cpp and one more name in Language.
#pragma once

#include <string>

#include "app.h"

enum class Text {
    // the loading screens
    LoadingTitle, LoadingTagline, LoadingPrefix,
    Help1, Help2, Help3, Help4, Help5, Help6, Help7, Help8, Help9,
    StageTiles, StageFigures, StageShots, StageBlood, StageItems,
    PassCreate, PassSmooth, PassCheck, PassFillWater, PassDecorate, PassForests,
    StageEnemies, StageItemsPlaced, StageSounds, StageDeathSound, StageMaps,
    // the heads-up display; a weapon's label is WeaponLabel, its number and ":"
    HudLife, WeaponLabel, HudScore,
    // the pause menu
    PauseTitle, Resume, Volume, Sensitivity, Fullscreen, LanguageEntry, DisplayEntry, AimEntry, ControlsEntry,
    HelpEntry, EndGame, On, Off, DisplaySimple, DisplayDetailed, AimTurn, AimPointer,
    // the controls page: the actions in the order of Action, then the page's own texts
    ActForward, ActBackward, ActLeft, ActRight, ActFire, ActAltFire, ActWeapon1, ActWeapon2, ActWeapon3, ActWeapon4,
    ActWeapon5, ActNextWeapon, ActPreviousWeapon, ActPause, ActEnd,
    ControlsTitle, ColumnKeys, ColumnPad, ControlsDefaults, ControlsBack, ControlsHint, CapturePrompt, CapturePadPrompt,
    Swapped, DefaultsRestored, FixedKeys, Sticks,
    // the names of keys and buttons that differ by language (keyLabel)
    KeyEnterName, KeySpaceName, KeyBackspaceName, KeyTabName, KeyCapsName, KeyLeftShiftName, KeyRightShiftName,
    KeyLeftCtrlName, KeyRightCtrlName, KeyLeftAltName, KeyRightAltName, KeyUpName, KeyDownName, KeyLeftName,
    KeyRightName, KeyInsertName, KeyDeleteName, KeyHomeName, KeyEndName, KeyPageUpName, KeyPageDownName,
    KeyPauseName, KeypadName, MouseLeftName, MouseRightName, MouseMiddleName, MouseBackName, MouseForwardName,
    WheelUpName, WheelDownName, PadUpName, PadDownName, PadLeftName, PadRightName, PadLeftStickName,
    PadRightStickName, NoKeyName,
    // the help pages
    HelpTitleControls, HelpTitleDisplay, HelpMouseTurns, HelpMouseAims, HelpPages, HelpDisplay1, HelpDisplay2,
    HelpDisplay3, HelpDisplay4, HelpDisplay5, HelpEnemies, HelpItems, HelpFirstAid, HelpBigFirstAid, HelpAmmo,
    HelpWeapons, HelpRing,
    // the score screen: the score follows; with the detailed display, the table of best runs
    ScoreLabel, BestTitle, BestScore, BestDate, BestIsland, BestPlayed, BestNew,
    count
};

// What a language calls itself in the menu.
const char* languageName(Language l);
// The text in the language given; empty when its table lacks it (the tests see to it that none does).
const char* text(Text t, Language l);
// The text in the player's language.
const char* text(Text t);
// The loading screen's key of world step n (see worldStepCaption): a pass, the enemies, the items.
Text worldStepText(int n);
// What the player reads for an action, and for a control: the key's label on the player's
// keyboard where the layout gives one, else its name in the player's language.
const char* actionText(Action a);
std::string controlText(Control c);
