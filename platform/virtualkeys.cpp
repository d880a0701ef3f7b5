/*
 * Translates key presses into Windows virtual-key codes. VirtualKeyOf is given a Qt event and
 * tries the X11 keysym first, when Qt runs on xcb, then falls back to Qt's own key code. Both
 * tables return 0 for a key they do not know, and the fallback relies on that.
 */
#include "platform/virtualkeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace platform {

std::uint16_t VirtualKeyFromKeysym(std::uint32_t k)
{
    // Keypad digits as sent with Num Lock on: 0xFFB5 is 5 past the start and gives VK_NUMPAD0 + 5.
    // With it off the same keys send the navigation keysyms in the switch below.
    if (k >= 0xFFB0 && k <= 0xFFB9) return static_cast<std::uint16_t>(VK_NUMPAD0 + (k - 0xFFB0));
    if (k >= '0' && k <= '9') return static_cast<std::uint16_t>(k);
    if (k >= 'A' && k <= 'Z') return static_cast<std::uint16_t>(k);
    // Virtual-key codes of letters are the capitals' ASCII codes, so 'd' and 'D' both give 'D'.
    if (k >= 'a' && k <= 'z') return static_cast<std::uint16_t>(k - 'a' + 'A');
    // Twelve keysyms in a row, F1 to F12: 0xFFC9 is 11 past the start.
    if (k >= 0xFFBE && k <= 0xFFC9) return static_cast<std::uint16_t>(VK_F1 + (k - 0xFFBE));
    switch (k) {
    case 0xFF95: case 0xFF50: return VK_HOME;      // KP_Home, Home
    case 0xFF96: case 0xFF51: return VK_LEFT;
    case 0xFF97: case 0xFF52: return VK_UP;
    case 0xFF98: case 0xFF53: return VK_RIGHT;
    case 0xFF99: case 0xFF54: return VK_DOWN;
    case 0xFF9A: case 0xFF55: return VK_PRIOR;     // Page Up
    case 0xFF9B: case 0xFF56: return VK_NEXT;      // Page Down
    case 0xFF9C: case 0xFF57: return VK_END;
    case 0xFF9D: case 0xFF0B: return VK_CLEAR;     // KP_Begin (keypad 5 without Num Lock), Clear
    case 0xFF9E: case 0xFF63: return VK_INSERT;
    case 0xFF9F: case 0xFFFF: return VK_DELETE;
    case 0xFF8D: case 0xFF0D: return VK_RETURN;    // KP_Enter, Return
    case 0xFFAA: return VK_MULTIPLY;
    case 0xFFAB: return VK_ADD;
    case 0xFFAD: return VK_SUBTRACT;
    case 0xFFAE: return VK_DECIMAL;
    case 0xFFAF: return VK_DIVIDE;
    case 0xFF08: return VK_BACK;
    case 0xFF09: case 0xFE20: return VK_TAB;       // Tab, ISO_Left_Tab
    case 0xFF1B: return VK_ESCAPE;
    case 0x0020: case 0xFF80: return VK_SPACE;
    case 0xFFE1: case 0xFFE2: return VK_SHIFT;
    case 0xFFE3: case 0xFFE4: return VK_CONTROL;
    case 0xFFE9: case 0xFFEA: return VK_MENU;
    default: return 0;
    }
}

std::uint16_t VirtualKeyFromQtKey(int key, bool keypad)
{
    // Qt's codes for digits and capitals are their ASCII codes, as are the virtual-key codes, so
    // they pass unchanged. Only the keypad flag tells the two sets of digits apart.
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<std::uint16_t>(keypad ? VK_NUMPAD0 + (key - Qt::Key_0) : key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<std::uint16_t>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return static_cast<std::uint16_t>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Clear: return VK_CLEAR;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    // Off the keypad the operator characters give 0, as they do in the keysym table, where '*' has
    // no entry.
    case Qt::Key_Asterisk: return keypad ? VK_MULTIPLY : 0;
    case Qt::Key_Plus: return keypad ? VK_ADD : 0;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0;
    // The keypad's decimal key types a period or a comma depending on the layout.
    case Qt::Key_Period: case Qt::Key_Comma: return keypad ? VK_DECIMAL : 0;
    case Qt::Key_Slash: return keypad ? VK_DIVIDE : 0;
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    default: return 0;
    }
}

std::uint16_t VirtualKeyOf(const QKeyEvent& event)
{
    // The native key is a keysym only under X11. Elsewhere the numbers mean other things: on
    // Windows 0x70 is F1, but read as a keysym it would be 'p'.
    const bool x11 = QGuiApplication::platformName() == QLatin1String("xcb");
    if (x11 && event.nativeVirtualKey() != 0) {
        // A keysym outside the table gives 0 and drops through to Qt's key code.
        if (const std::uint16_t code = VirtualKeyFromKeysym(event.nativeVirtualKey())) return code;
    }
    return VirtualKeyFromQtKey(event.key(), event.modifiers() & Qt::KeypadModifier);
}

} // namespace platform
