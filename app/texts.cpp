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
    {Text::AimEntry, "Zielen"},
    {Text::ControlsEntry, "Steuerung"},
    {Text::HelpEntry, "Hilfe"},
    {Text::EndGame, "Spiel beenden"},
    {Text::On, "An"},
    {Text::Off, "Aus"},
    {Text::DisplaySimple, "einfach"},
    {Text::DisplayDetailed, "ausführlich"},
    {Text::AimTurn, "Drehen"},
    {Text::AimPointer, "Zeiger"},
    {Text::ActForward, "Vorwärts"},
    {Text::ActBackward, "Rückwärts"},
    {Text::ActLeft, "Links"},
    {Text::ActRight, "Rechts"},
    {Text::ActFire, "Feuern"},
    {Text::ActAltFire, "Feuern (wie Enter)"},
    {Text::ActWeapon1, "Waffe 1"},
    {Text::ActWeapon2, "Waffe 2"},
    {Text::ActWeapon3, "Waffe 3"},
    {Text::ActWeapon4, "Waffe 4"},
    {Text::ActWeapon5, "Waffe 5"},
    {Text::ActNextWeapon, "Nächste Waffe"},
    {Text::ActPreviousWeapon, "Vorige Waffe"},
    {Text::ActPause, "Pause"},
    {Text::ActEnd, "Spiel beenden"},
    {Text::ControlsTitle, "Steuerung"},
    {Text::ColumnKeys, "Tastatur und Maus"},
    {Text::ColumnPad, "Gamepad"},
    {Text::ControlsDefaults, "Standard"},
    {Text::ControlsBack, "Zurück"},
    {Text::ControlsHint, "Enter: neu belegen   Entf: löschen   Esc: zurück"},
    {Text::CapturePrompt, "Drücke eine Taste oder Maustaste für \"{}\" - Esc bricht ab"},
    {Text::CapturePadPrompt, "Drücke einen Knopf am Pad für \"{}\" - Esc oder Back bricht ab"},
    {Text::Swapped, "\"{}\" war bei \"{}\": getauscht"},
    {Text::DefaultsRestored, "Alle Tasten sind wieder wie zu Beginn"},
    {Text::FixedKeys, "Immer: Esc und Back am Pad beenden, F1 Hilfe, F11 Vollbild"},
    {Text::Sticks, "Linker Stick: gehen   Rechter Stick: zielen"},
    {Text::KeyEnterName, "Enter"},
    {Text::KeySpaceName, "Leertaste"},
    {Text::KeyBackspaceName, "Rücktaste"},
    {Text::KeyTabName, "Tab"},
    {Text::KeyCapsName, "Feststell"},
    {Text::KeyLeftShiftName, "Umschalt l."},
    {Text::KeyRightShiftName, "Umschalt r."},
    {Text::KeyLeftCtrlName, "Strg links"},
    {Text::KeyRightCtrlName, "Strg rechts"},
    {Text::KeyLeftAltName, "Alt"},
    {Text::KeyRightAltName, "Alt Gr"},
    {Text::KeyUpName, "Pfeil hoch"},
    {Text::KeyDownName, "Pfeil runter"},
    {Text::KeyLeftName, "Pfeil links"},
    {Text::KeyRightName, "Pfeil rechts"},
    {Text::KeyInsertName, "Einfg"},
    {Text::KeyDeleteName, "Entf"},
    {Text::KeyHomeName, "Pos1"},
    {Text::KeyEndName, "Ende"},
    {Text::KeyPageUpName, "Bild hoch"},
    {Text::KeyPageDownName, "Bild runter"},
    {Text::KeyPauseName, "Pause"},
    {Text::KeypadName, "Num "},
    {Text::MouseLeftName, "Maus links"},
    {Text::MouseRightName, "Maus rechts"},
    {Text::MouseMiddleName, "Maus Mitte"},
    {Text::MouseBackName, "Maus 4"},
    {Text::MouseForwardName, "Maus 5"},
    {Text::WheelUpName, "Rad hoch"},
    {Text::WheelDownName, "Rad runter"},
    {Text::PadUpName, "Kreuz hoch"},
    {Text::PadDownName, "Kreuz runter"},
    {Text::PadLeftName, "Kreuz links"},
    {Text::PadRightName, "Kreuz rechts"},
    {Text::PadLeftStickName, "L-Stick"},
    {Text::PadRightStickName, "R-Stick"},
    {Text::NoKeyName, "-"},
    {Text::HelpTitleControls, "Hilfe 1/2: Steuerung"},
    {Text::HelpTitleDisplay, "Hilfe 2/2: Anzeige und Items"},
    {Text::HelpMouseTurns, "Maus: nach links und rechts bewegen dreht die Figur"},
    {Text::HelpMouseAims, "Maus: die Figur schaut zum Fadenkreuz"},
    {Text::HelpPages, "Links/Rechts: blättern   Enter oder Esc: zurück"},
    {Text::HelpDisplay1, "Oben links: der erste Balken ist dein Leben (HP),"},
    {Text::HelpDisplay2, "die fünf darunter die Munition der Waffen W1 bis W5."},
    {Text::HelpDisplay3, "Ein voller Balken ist rot, ein fast leerer grün."},
    {Text::HelpDisplay4, "Anzeige ausführlich: Zahlen, die gewählte Waffe (<), die Punkte;"},
    {Text::HelpDisplay5, "eine leere Waffe klickt nur, und ihr Name blinkt rot."},
    {Text::HelpEnemies, "Figuren mit Lebensbalken sind Gegner: jeder besiegte bringt 10 Punkte."},
    {Text::HelpRing, "Grüne Striche am Ring um dich zeigen zu Gegnern in der Nähe."},
    {Text::HelpItems, "Alles andere am Boden sind Items, jedes bringt 1 Punkt:"},
    {Text::HelpFirstAid, "Erste Hilfe: +50 Leben"},
    {Text::HelpBigFirstAid, "Großer Verbandskasten: +250 Leben"},
    {Text::HelpAmmo, "Munition: W1 +500, W2 +250, W3 +166, W4 +125, W5 +100"},
    {Text::HelpWeapons, "W1 Gewehr, W2 Plasma, W3 Laser, W4 Splitterbombe, W5 Flammenwerfer"},
    {Text::ScoreLabel, "Score: "},
    {Text::BestTitle, "Bestenliste"},
    {Text::BestScore, "Punkte"},
    {Text::BestDate, "Datum"},
    {Text::BestIsland, "Insel"},
    {Text::BestPlayed, "Spielzeit"},
    {Text::BestNew, "< neu"},
};

// The order of the entries is free, since lookupOf puts each text at the place of its key. A key
// left out here draws as an empty text, not as the German one. Blanks at the end count: scoreFrame
// puts the number straight after "Score: ", and controlText the key straight after "Num ". A
// translation keeps as many {} as the German text has: one in the two capture prompts, two in
// Swapped.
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
    {Text::AimEntry, "Aiming"},
    {Text::ControlsEntry, "Controls"},
    {Text::HelpEntry, "Help"},
    {Text::EndGame, "End game"},
    {Text::On, "On"},
    {Text::Off, "Off"},
    {Text::DisplaySimple, "simple"},
    {Text::DisplayDetailed, "detailed"},
    {Text::AimTurn, "turn"},
    {Text::AimPointer, "pointer"},
    {Text::ActForward, "Forward"},
    {Text::ActBackward, "Backward"},
    {Text::ActLeft, "Step left"},
    {Text::ActRight, "Step right"},
    {Text::ActFire, "Fire"},
    {Text::ActAltFire, "Fire (as Enter)"},
    {Text::ActWeapon1, "Weapon 1"},
    {Text::ActWeapon2, "Weapon 2"},
    {Text::ActWeapon3, "Weapon 3"},
    {Text::ActWeapon4, "Weapon 4"},
    {Text::ActWeapon5, "Weapon 5"},
    {Text::ActNextWeapon, "Next weapon"},
    {Text::ActPreviousWeapon, "Previous weapon"},
    {Text::ActPause, "Pause"},
    {Text::ActEnd, "End game"},
    {Text::ControlsTitle, "Controls"},
    {Text::ColumnKeys, "Keyboard and mouse"},
    {Text::ColumnPad, "Gamepad"},
    {Text::ControlsDefaults, "Defaults"},
    {Text::ControlsBack, "Back"},
    {Text::ControlsHint, "Enter: bind   Delete: clear   Esc: back"},
    {Text::CapturePrompt, "Press a key or mouse button for \"{}\" - Esc cancels"},
    {Text::CapturePadPrompt, "Press a button on the pad for \"{}\" - Esc or Back cancels"},
    {Text::Swapped, "\"{}\" was bound to \"{}\": swapped"},
    {Text::DefaultsRestored, "Every binding is back to its default"},
    {Text::FixedKeys, "Always: Esc and the pad's Back end the game, F1 help, F11 full screen"},
    {Text::Sticks, "Left stick: walk   Right stick: aim"},
    {Text::KeyEnterName, "Enter"},
    {Text::KeySpaceName, "Space"},
    {Text::KeyBackspaceName, "Backspace"},
    {Text::KeyTabName, "Tab"},
    {Text::KeyCapsName, "Caps Lock"},
    {Text::KeyLeftShiftName, "Left Shift"},
    {Text::KeyRightShiftName, "Right Shift"},
    {Text::KeyLeftCtrlName, "Left Ctrl"},
    {Text::KeyRightCtrlName, "Right Ctrl"},
    {Text::KeyLeftAltName, "Left Alt"},
    {Text::KeyRightAltName, "Right Alt"},
    {Text::KeyUpName, "Up"},
    {Text::KeyDownName, "Down"},
    {Text::KeyLeftName, "Left"},
    {Text::KeyRightName, "Right"},
    {Text::KeyInsertName, "Insert"},
    {Text::KeyDeleteName, "Delete"},
    {Text::KeyHomeName, "Home"},
    {Text::KeyEndName, "End"},
    {Text::KeyPageUpName, "Page Up"},
    {Text::KeyPageDownName, "Page Down"},
    {Text::KeyPauseName, "Pause"},
    {Text::KeypadName, "Num "},
    {Text::MouseLeftName, "Left button"},
    {Text::MouseRightName, "Right button"},
    {Text::MouseMiddleName, "Wheel click"},
    {Text::MouseBackName, "Mouse 4"},
    {Text::MouseForwardName, "Mouse 5"},
    {Text::WheelUpName, "Wheel up"},
    {Text::WheelDownName, "Wheel down"},
    {Text::PadUpName, "D-pad up"},
    {Text::PadDownName, "D-pad down"},
    {Text::PadLeftName, "D-pad left"},
    {Text::PadRightName, "D-pad right"},
    {Text::PadLeftStickName, "L-stick"},
    {Text::PadRightStickName, "R-stick"},
    {Text::NoKeyName, "-"},
    {Text::HelpTitleControls, "Help 1/2: Controls"},
    {Text::HelpTitleDisplay, "Help 2/2: Display and items"},
    {Text::HelpMouseTurns, "Mouse: move it left and right to turn"},
    {Text::HelpMouseAims, "Mouse: your figure faces the crosshair"},
    {Text::HelpPages, "Left/Right: turn the page   Enter or Esc: back"},
    {Text::HelpDisplay1, "Top left: the first bar is your life (HP),"},
    {Text::HelpDisplay2, "the five below it the ammunition of weapons W1 to W5."},
    {Text::HelpDisplay3, "A full bar is red, an almost empty one green."},
    {Text::HelpDisplay4, "Detailed display: numbers, the selected weapon (<), the score;"},
    {Text::HelpDisplay5, "an empty weapon only clicks, and its label flashes red."},
    {Text::HelpEnemies, "Figures with a life bar are enemies: each one killed scores 10 points."},
    {Text::HelpRing, "Green marks on the ring around you point to enemies nearby."},
    {Text::HelpItems, "Everything else on the ground is an item, each worth 1 point:"},
    {Text::HelpFirstAid, "First aid: +50 life"},
    {Text::HelpBigFirstAid, "Large first-aid kit: +250 life"},
    {Text::HelpAmmo, "Ammunition: W1 +500, W2 +250, W3 +166, W4 +125, W5 +100"},
    {Text::HelpWeapons, "W1 rifle, W2 plasma, W3 laser, W4 fragment bomb, W5 flame thrower"},
    {Text::ScoreLabel, "Score: "},
    {Text::BestTitle, "Best runs"},
    {Text::BestScore, "Score"},
    {Text::BestDate, "Date"},
    {Text::BestIsland, "Island"},
    {Text::BestPlayed, "Time played"},
    {Text::BestNew, "< new"},
};

// One language's row. The entries are a plain pointer with a length because the arrays of the
// languages are separate types as soon as their lengths differ. The row owns nothing: arrays and
// literals last as long as the program.
struct Table {
    // The language's name in the language itself, so it reads the same whichever language is on
    // and needs no key in Text.
    const char* name;
    const Entry* entries;
    // How many entries the array holds, which may differ from Text::count; lookupOf stops its loop
    // here.
    size_t size;
};
// A row's place is the value of its Language, and that number is what settings.txt keeps (0
// Deutsch, 1 English), so swapping rows would change the language of players who already have a
// file. A language added to the enum needs its row here too: with too few rows this still
// compiles, and the last ones hold a null name and no entries. Row 0 is also what an unknown
// language falls back to.
constexpr std::array<Table, size_t(Language::count)> tables = {{
    {"Deutsch", german, std::size(german)},
    {"English", english, std::size(english)},
}};

using Lookup = std::array<const char*, size_t(Text::count)>;

// Turns a list of pairs into an array indexed by key, so that finding a text while drawing is one
// index and no search.
Lookup lookupOf(const Table& t) {
    Lookup l;
    // A new std::array of pointers holds no defined values. Filling it first makes a key without
    // an entry an empty string that can be drawn, not a wild pointer.
    l.fill("");
    // The key's number is the index: {Text::On, "An"} lands at l[size_t(Text::On)]. Of two entries
    // with the same key the later one wins, without a word from the compiler. The index is not
    // checked, so Text::count must never be used as a key.
    for (size_t i = 0; i < t.size; ++i) l[size_t(t.entries[i].first)] = t.entries[i].second;
    return l;
}

// Hands out a reference into a table that lives until the program ends, so callers may keep it.
// The tables of all languages are built together on the first call; later calls only index.
const Lookup& lookup(Language l) {
    // A static inside a function is initialised once, when control first reaches it, even if
    // several threads arrive together. Being const, it can then be read without a lock.
    static const std::array<Lookup, size_t(Language::count)> all = [] {
        std::array<Lookup, size_t(Language::count)> a;
        // Both arrays have Language::count places, so every i has its row in tables.
        for (size_t i = 0; i < a.size(); ++i) a[i] = lookupOf(tables[i]);
        return a;
    }();
    // A value outside the enum gets row 0, German. The cast to size_t covers negative values too:
    // -1 becomes a huge number and fails the same test.
    return all[size_t(l) < all.size() ? size_t(l) : 0];
}

// The six generation passes in their order, then the enemies and the items.
constexpr std::array<Text, WorldSteps> stepTexts = {Text::PassCreate,   Text::PassSmooth,  Text::PassCheck,
                                                     Text::PassFillWater, Text::PassDecorate, Text::PassForests,
                                                     Text::StageEnemies, Text::StageItemsPlaced};
// WorldSteps counts the passes and two steps more, enemies and items: eight texts above, six of
// them for passes. The check compares numbers only. It sees neither a changed order of passes nor
// a text forgotten in stepTexts, whose unfilled places would silently take the Text of value 0.
static_assert(std::tuple_size_v<decltype(GenerationPasses)> == WorldSteps - 2, "a key for every generation pass");

}  // namespace

// Reads the row itself, not a lookup, as the name is no Text. The fallback to row 0 matches the
// one in lookup, so an unknown value shows the name of the language its texts come in.
const char* languageName(Language l) { return tables[size_t(l) < tables.size() ? size_t(l) : 0].name; }

// The language is checked in lookup, the key is not: t must lie below Text::count. The pointer
// leads to a string literal, so it stays valid after the player switches the language.
const char* text(Text t, Language l) { return lookup(l)[size_t(t)]; }

// Asks for the language anew on each call, so a switch in the settings shows the next time a text
// is fetched. A pointer kept from before still holds the old language's words.
const char* text(Text t) { return text(t, PlayerSettings.language); }

// Takes steps from 0 to WorldSteps - 1 and checks nothing: 0 gives PassCreate, 6 StageEnemies, 7
// StageItemsPlaced. It returns the key, which text() then turns into words.
Text worldStepText(int n) { return stepTexts[size_t(n)]; }

// Counts on the Act... keys standing in Text without a gap and in the order of Action: the action
// of value 2 gets the key two places after ActForward. An action added or moved in one enum must
// be added or moved in the other, or the actions after it show the wrong words.
const char* actionText(Action a) { return text(Text(int(Text::ActForward) + int(a))); }

namespace {

// Ties a control to the key of its name, not to the words, so one table serves every language and
// can be constexpr.
struct KeyText {
    Control control;
    Text name;
};
// Keys whose names are words, which each language has its own for; every other key shows
// what the layout prints on it, or its name.
constexpr KeyText keyTexts[] = {
    {plat::KeyEnter, Text::KeyEnterName},    {plat::KeySpace, Text::KeySpaceName},
    {plat::KeyBackspace, Text::KeyBackspaceName}, {9, Text::KeyTabName},
    {0x14, Text::KeyCapsName},               {0xA0, Text::KeyLeftShiftName},
    {0xA1, Text::KeyRightShiftName},         {0xA2, Text::KeyLeftCtrlName},
    {0xA3, Text::KeyRightCtrlName},          {0xA4, Text::KeyLeftAltName},
    {0xA5, Text::KeyRightAltName},           {plat::KeyUp, Text::KeyUpName},
    {plat::KeyDown, Text::KeyDownName},      {plat::KeyLeft, Text::KeyLeftName},
    {plat::KeyRight, Text::KeyRightName},    {0x2D, Text::KeyInsertName},
    {plat::KeyDelete, Text::KeyDeleteName},  {0x24, Text::KeyHomeName},
    {0x23, Text::KeyEndName},                {0x21, Text::KeyPageUpName},
    {0x22, Text::KeyPageDownName},           {plat::KeyPause, Text::KeyPauseName},
    {MouseControl + 1, Text::MouseLeftName}, {MouseControl + 2, Text::MouseRightName},
    {MouseControl + 3, Text::MouseMiddleName}, {MouseControl + 4, Text::MouseBackName},
    {MouseControl + 5, Text::MouseForwardName}, {MouseControl + plat::WheelUp, Text::WheelUpName},
    {MouseControl + plat::WheelDown, Text::WheelDownName}, {plat::KeyPadUp, Text::PadUpName},
    {plat::KeyPadDown, Text::PadDownName},   {plat::KeyPadLeft, Text::PadLeftName},
    {plat::KeyPadRight, Text::PadRightName}, {plat::KeyPadLeftStick, Text::PadLeftStickName},
    {plat::KeyPadRightStick, Text::PadRightStickName}, {NoControl, Text::NoKeyName},
};

}  // namespace

// Names a control for the screen, trying in turn: the table's words, the keypad, the pad, the
// label of the keyboard layout, and last the plain controlName. The order matters, as each step
// leaves to the next only what it did not know.
std::string controlText(Control c) {
    // Comes first so that the pad's cross and sticks get their translated names before the pad
    // rule below can cut them short, and NoControl gets its dash. The first match is taken.
    for (const KeyText& k : keyTexts)
        if (k.control == c) return text(k.name);
    // The same name that settings.txt is written with, the same in every language; the rules below
    // only reshape it.
    std::string name = controlName(c);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix without scanning the rest of the name.
    if (name.rfind("Keypad", 0) == 0) {
        // The keypad's keys whose names are words get the sign instead, which needs no
        // translation.
        const std::pair<const char*, const char*> ops[] = {{"Multiply", "*"}, {"Plus", "+"}, {"Minus", "-"}, {"Period", "."}, {"Divide", "/"}};
        // Drops the six letters of "Keypad": a name "Keypad7" leaves "7" and shows as "Num 7".
        std::string rest = name.substr(6);
        // The loop runs on after a match, which does no harm because none of the signs is itself a
        // word in the list. "KeypadPlus" becomes "+" and shows as "Num +".
        for (const auto& [word, sign] : ops)
            if (rest == word) rest = sign;
        // The blank between the two comes from the text itself, so each language's KeypadName has
        // to end with one.
        return text(Text::KeypadName) + rest;
    }
    // Cuts three letters unseen, so every pad control that reaches this line needs a name starting
    // with "Pad": "PadRT" becomes "RT". It returns before the layout is asked, which is a matter
    // of the keyboard.
    if (plat::isPadKey(c)) return name.substr(3);  // "PadA" is A on the pad's column
    // Without a backend there is no layout to ask; the empty label then leads to the plain name
    // below.
    std::string label = plat::backendInUse() ? plat::backend().keyLabel(c) : std::string();
    // The name stands in when the layout has no label. The twelve codes from 0x70 to 0x7B keep
    // their name even when it has one.
    return label.empty() || (c >= 0x70 && c <= 0x7B) ? name : label;
}
