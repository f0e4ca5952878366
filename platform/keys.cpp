// The names of the keys' places on the keyboard and of a pad's buttons, by virtual key.
#include <algorithm>
#include <array>
#include <string_view>

#include "platform.h"

namespace plat {

namespace {

struct Named {
    int vk;
    const char* name;
};

// A US keyboard's labels for the places; letters and digits are their own codes. Keypad Enter
// is Enter, as the game has always read it.
constexpr Named named[] = {
    {KeyBackspace, "Backspace"}, {9, "Tab"}, {KeyEnter, "Enter"}, {KeyPause, "Pause"}, {0x14, "CapsLock"},
    {KeyEscape, "Escape"}, {KeySpace, "Space"}, {0x21, "PageUp"}, {0x22, "PageDown"}, {0x23, "End"},
    {0x24, "Home"}, {KeyLeft, "Left"}, {KeyUp, "Up"}, {KeyRight, "Right"}, {KeyDown, "Down"},
    {0x2D, "Insert"}, {KeyDelete, "Delete"},
    {0x60, "Keypad0"}, {0x61, "Keypad1"}, {0x62, "Keypad2"}, {0x63, "Keypad3"}, {0x64, "Keypad4"},
    {0x65, "Keypad5"}, {0x66, "Keypad6"}, {0x67, "Keypad7"}, {0x68, "Keypad8"}, {0x69, "Keypad9"},
    {0x6A, "KeypadMultiply"}, {0x6B, "KeypadPlus"}, {0x6D, "KeypadMinus"}, {0x6E, "KeypadPeriod"},
    {0x6F, "KeypadDivide"},
    {0x70, "F1"}, {0x71, "F2"}, {0x72, "F3"}, {0x73, "F4"}, {0x74, "F5"}, {0x75, "F6"},
    {0x76, "F7"}, {0x77, "F8"}, {0x78, "F9"}, {0x79, "F10"}, {0x7A, "F11"}, {0x7B, "F12"},
    {0xA0, "LeftShift"}, {0xA1, "RightShift"}, {0xA2, "LeftCtrl"}, {0xA3, "RightCtrl"},
    {0xA4, "LeftAlt"}, {0xA5, "RightAlt"},
    {0xBA, "Semicolon"}, {0xBB, "Equals"}, {0xBC, "Comma"}, {0xBD, "Minus"}, {0xBE, "Period"},
    {0xBF, "Slash"}, {0xC0, "Grave"}, {0xDB, "LeftBracket"}, {0xDC, "Backslash"}, {0xDD, "RightBracket"},
    {0xDE, "Apostrophe"}, {0xE2, "NonUSBackslash"},
    {KeyPadA, "PadA"}, {KeyPadB, "PadB"}, {KeyPadX, "PadX"}, {KeyPadY, "PadY"},
    {KeyPadRightShoulder, "PadRB"}, {KeyPadLeftShoulder, "PadLB"}, {KeyPadLeftTrigger, "PadLT"},
    {KeyPadRightTrigger, "PadRT"}, {KeyPadUp, "PadUp"}, {KeyPadDown, "PadDown"}, {KeyPadLeft, "PadLeft"},
    {KeyPadRight, "PadRight"}, {KeyPadStart, "PadStart"}, {KeyPadBack, "PadBack"},
    {KeyPadLeftStick, "PadLeftStick"}, {KeyPadRightStick, "PadRightStick"},
};

// Every code's name, letters and digits included, looked up by code.
const std::array<const char*, 256>& names() {
    static const std::array<const char*, 256> table = [] {
        static char letters[36][2];
        std::array<const char*, 256> t{};
        for (int i = 0; i < 36; ++i) {
            int vk = i < 26 ? 'A' + i : '0' + i - 26;
            letters[i][0] = char(vk);
            t[size_t(vk)] = letters[i];
        }
        for (const Named& n : named) t[size_t(n.vk)] = n.name;
        return t;
    }();
    return table;
}

}  // namespace

bool sameLetters(std::string_view a, std::string_view b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

const char* keyName(int vk) { return vk > 0 && vk < 256 ? names()[size_t(vk)] : nullptr; }

// A name written by hand may come in any case.
int keyNamed(std::string_view name) {
    const auto& t = names();
    for (size_t vk = 1; vk < t.size(); ++vk)
        if (t[vk] && sameLetters(name, t[vk])) return int(vk);
    return 0;
}

}  // namespace plat
