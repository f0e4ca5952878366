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
    PauseTitle, Resume, Volume, Sensitivity, Fullscreen, LanguageEntry, DisplayEntry, EndGame, On, Off,
    DisplaySimple, DisplayDetailed,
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
