// The texts of each language. German is the game's own: its texts are the ones the game has
// always drawn and stay exactly so; another language only ever replaces them on the screen.
#include "texts.h"

#include <array>
#include <tuple>
#include <utility>

#include "world/world.h"

namespace {

using Entry = std::pair<Text, const char*>;

// Within 640 pixels (80 characters) a help line; a caption within 52 after "Lade: " or its
// like; a menu label within 21 characters and a value within 12; a heading of the table of
// best runs within 11.
const Entry german[] = {
    {Text::LoadingTitle, "Loading Tervana"},
    {Text::LoadingTagline, "Eine neue Insel bei jedem Start - viel Glück!"},
    {Text::LoadingPrefix, "Lade: "},
    {Text::Help1, "Steuere die braune Figur in der Mitte"},
    {Text::Help2, "mit WASD oder Pfeiltasten"},
    {Text::Help3, "Maus zum drehen und schießen"},
    {Text::Help4, "(Linke Maustaste kann gedrückt gehalten werden)"},
    {Text::Help5, "Die Figuren mit der Lebensanzeige sind Gegener, der Rest Items"},
    {Text::Help6, "1-5 Waffenauswahl"},
    {Text::Help7, "Oben links, 1. Balken Leben,"},
    {Text::Help8, "Oben links, 2.-6. Balken Munition für die Waffen"},
    {Text::Help9, "Die Datei map.txt enthällt die Parameter für die Map (readme.txt)"},
    {Text::StageTiles, "Tiles"},
    {Text::StageFigures, "Figuren"},
    {Text::StageShots, "Schuesse"},
    {Text::StageBlood, "Blut wird abgezapft"},
    {Text::StageItems, "Item"},
    {Text::PassCreate, "Erstelle Map"},
    {Text::PassSmooth, "Runde Ecken"},
    {Text::PassCheck, "Begehe Map"},
    {Text::PassFillWater, "Fuelle Ozeane"},
    {Text::PassDecorate, "Dekoriere Umgebung"},
    {Text::PassForests, "Suche Waelder"},
    {Text::StageEnemies, "Gegner werden geboren"},
    {Text::StageItemsPlaced, "Items werden verloren"},
    {Text::StageSounds, "Sounds werden aufgenommen"},
    {Text::StageDeathSound, "Leute sterben nicht lautlos!"},
    {Text::StageMaps, "Maps speichern"},
    {Text::HudLife, "HP:"},
    {Text::WeaponLabel, "W"},
    {Text::HudScore, "Score: "},
    {Text::PauseTitle, "Pause"},
    {Text::Resume, "Weiter"},
    {Text::Volume, "Lautstärke"},
    {Text::Sensitivity, "Mausempfindlichkeit"},
    {Text::Fullscreen, "Vollbild"},
    {Text::LanguageEntry, "Sprache"},
    {Text::DisplayEntry, "Anzeige"},
    {Text::EndGame, "Spiel beenden"},
    {Text::On, "An"},
    {Text::Off, "Aus"},
    {Text::DisplaySimple, "einfach"},
    {Text::DisplayDetailed, "ausführlich"},
    {Text::ScoreLabel, "Score: "},
    {Text::BestTitle, "Bestenliste"},
    {Text::BestScore, "Punkte"},
    {Text::BestDate, "Datum"},
    {Text::BestIsland, "Insel"},
    {Text::BestPlayed, "Spielzeit"},
    {Text::BestNew, "< neu"},
};

const Entry english[] = {
    {Text::LoadingTitle, "Loading Tervana"},
    {Text::LoadingTagline, "A new island every time you start - good luck!"},
    {Text::LoadingPrefix, "Loading: "},
    {Text::Help1, "Steer the brown figure in the middle"},
    {Text::Help2, "with WASD or the arrow keys"},
    {Text::Help3, "Mouse to turn and shoot"},
    {Text::Help4, "(you can hold the left mouse button down)"},
    {Text::Help5, "Figures with a life bar are enemies, the rest are items"},
    {Text::Help6, "1-5 choose a weapon"},
    {Text::Help7, "Top left, 1st bar: life,"},
    {Text::Help8, "Top left, 2nd-6th bars: ammunition for the weapons"},
    {Text::Help9, "The file map.txt holds the settings for the map (readme.txt)"},
    {Text::StageTiles, "Tiles"},
    {Text::StageFigures, "Figures"},
    {Text::StageShots, "Shots"},
    {Text::StageBlood, "Drawing blood"},
    {Text::StageItems, "Items"},
    {Text::PassCreate, "Creating the map"},
    {Text::PassSmooth, "Rounding corners"},
    {Text::PassCheck, "Walking the map"},
    {Text::PassFillWater, "Filling the oceans"},
    {Text::PassDecorate, "Decorating the land"},
    {Text::PassForests, "Looking for forests"},
    {Text::StageEnemies, "Enemies are being born"},
    {Text::StageItemsPlaced, "Items are being lost"},
    {Text::StageSounds, "Recording the sounds"},
    {Text::StageDeathSound, "Nobody dies in silence!"},
    {Text::StageMaps, "Saving the maps"},
    {Text::HudLife, "HP:"},
    {Text::WeaponLabel, "W"},
    {Text::HudScore, "Score: "},
    {Text::PauseTitle, "Paused"},
    {Text::Resume, "Resume"},
    {Text::Volume, "Volume"},
    {Text::Sensitivity, "Mouse sensitivity"},
    {Text::Fullscreen, "Full screen"},
    {Text::LanguageEntry, "Language"},
    {Text::DisplayEntry, "Heads-up display"},
    {Text::EndGame, "End game"},
    {Text::On, "On"},
    {Text::Off, "Off"},
    {Text::DisplaySimple, "simple"},
    {Text::DisplayDetailed, "detailed"},
    {Text::ScoreLabel, "Score: "},
    {Text::BestTitle, "Best runs"},
    {Text::BestScore, "Score"},
    {Text::BestDate, "Date"},
    {Text::BestIsland, "Island"},
    {Text::BestPlayed, "Time played"},
    {Text::BestNew, "< new"},
};

struct Table {
    const char* name;
    const Entry* entries;
    size_t size;
};
constexpr std::array<Table, size_t(Language::count)> tables = {{
    {"Deutsch", german, std::size(german)},
    {"English", english, std::size(english)},
}};

using Lookup = std::array<const char*, size_t(Text::count)>;

Lookup lookupOf(const Table& t) {
    Lookup l;
    l.fill("");
    for (size_t i = 0; i < t.size; ++i) l[size_t(t.entries[i].first)] = t.entries[i].second;
    return l;
}

const Lookup& lookup(Language l) {
    static const std::array<Lookup, size_t(Language::count)> all = [] {
        std::array<Lookup, size_t(Language::count)> a;
        for (size_t i = 0; i < a.size(); ++i) a[i] = lookupOf(tables[i]);
        return a;
    }();
    return all[size_t(l) < all.size() ? size_t(l) : 0];
}

// The six generation passes in their order, then the enemies and the items.
constexpr std::array<Text, WorldSteps> stepTexts = {Text::PassCreate,   Text::PassSmooth,  Text::PassCheck,
                                                     Text::PassFillWater, Text::PassDecorate, Text::PassForests,
                                                     Text::StageEnemies, Text::StageItemsPlaced};
static_assert(std::tuple_size_v<decltype(GenerationPasses)> == WorldSteps - 2, "a key for every generation pass");

}  // namespace

const char* languageName(Language l) { return tables[size_t(l) < tables.size() ? size_t(l) : 0].name; }

const char* text(Text t, Language l) { return lookup(l)[size_t(t)]; }

const char* text(Text t) { return text(t, PlayerSettings.language); }

Text worldStepText(int n) { return stepTexts[size_t(n)]; }
