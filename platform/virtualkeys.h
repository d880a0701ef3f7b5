#pragma once
// The platform's virtual-key codes for Qt's key events.

#include <cstdint>

class QKeyEvent;

namespace platform {

enum VirtualKey : std::uint16_t {
    VK_BACK = 8, VK_TAB = 9, VK_CLEAR = 12, VK_RETURN = 13, VK_SHIFT = 16, VK_CONTROL = 17,
    VK_MENU = 18, VK_ESCAPE = 27, VK_SPACE = 32, VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35,
    VK_HOME = 36, VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40, VK_INSERT = 45,
    VK_DELETE = 46, VK_NUMPAD0 = 96, VK_MULTIPLY = 106, VK_ADD = 107, VK_SUBTRACT = 109,
    VK_DECIMAL = 110, VK_DIVIDE = 111, VK_F1 = 112,
};

// From the X keysym where the event carries one (real keys on X11), else
// from Qt's key and its keypad modifier (events made by a program). 0 for
// a key without a code.
std::uint16_t VirtualKeyOf(const QKeyEvent& event);

// The two mappings on their own.
std::uint16_t VirtualKeyFromKeysym(std::uint32_t keysym);
std::uint16_t VirtualKeyFromQtKey(int qtKey, bool keypad);

} // namespace platform
