// Key codes and text of key presses on X11, from keysyms; see x11_keys.h.
#include "platform/x11/x11_keys.h"

#include "platform/os.h"

#include <X11/keysym.h>

u16 x11_keysym_to_vk(u32 keysym) {
    if (keysym >= XK_a && keysym <= XK_z) return (u16)('A' + (keysym - XK_a));
    if (keysym >= XK_A && keysym <= XK_Z) return (u16)keysym;
    if (keysym >= XK_0 && keysym <= XK_9) return (u16)keysym;
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return (u16)(KEY_NUMPAD_0 + (keysym - XK_KP_0));
    if (keysym >= XK_F1 && keysym <= XK_F24) return (u16)(KEY_F1 + (keysym - XK_F1));
    switch (keysym) {
    case XK_BackSpace: return KEY_BACKSPACE;
    case XK_Tab: case XK_ISO_Left_Tab: case XK_KP_Tab: return KEY_TAB;
    case XK_Clear: case XK_KP_Begin: return KEY_CLEAR;
    case XK_Return: case XK_KP_Enter: return KEY_ENTER;
    case XK_Shift_L: case XK_Shift_R: return KEY_SHIFT;
    case XK_Control_L: case XK_Control_R: return KEY_CONTROL;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return KEY_ALT;
    case XK_ISO_Level3_Shift: return KEY_ALT_GRAPH;  // types, never a shortcut
    case XK_Pause: return KEY_PAUSE;
    case XK_Caps_Lock: return KEY_CAPS_LOCK;
    case XK_Escape: return KEY_ESCAPE;
    case XK_space: case XK_KP_Space: return KEY_SPACE;
    case XK_Prior: case XK_KP_Prior: return KEY_PAGE_UP;
    case XK_Next: case XK_KP_Next: return KEY_PAGE_DOWN;
    case XK_End: case XK_KP_End: return KEY_END;
    case XK_Home: case XK_KP_Home: return KEY_HOME;
    case XK_Left: case XK_KP_Left: return KEY_ARROW_LEFT;
    case XK_Up: case XK_KP_Up: return KEY_ARROW_UP;
    case XK_Right: case XK_KP_Right: return KEY_ARROW_RIGHT;
    case XK_Down: case XK_KP_Down: return KEY_ARROW_DOWN;
    case XK_Print: return KEY_PRINT;
    case XK_Insert: case XK_KP_Insert: return KEY_INSERT;
    case XK_Delete: case XK_KP_Delete: return KEY_DELETE;
    case XK_Super_L: return KEY_SUPER_LEFT;
    case XK_Super_R: return KEY_SUPER_RIGHT;
    case XK_Menu: return KEY_MENU;
    case XK_KP_Multiply: return KEY_NUMPAD_MULTIPLY;
    case XK_KP_Add: return KEY_NUMPAD_ADD;
    case XK_KP_Separator: return KEY_NUMPAD_SEPARATOR;
    case XK_KP_Subtract: return KEY_NUMPAD_SUBTRACT;
    case XK_KP_Decimal: return KEY_NUMPAD_DECIMAL;
    case XK_KP_Divide: return KEY_NUMPAD_DIVIDE;
    case XK_Num_Lock: return KEY_NUM_LOCK;
    case XK_Scroll_Lock: return KEY_SCROLL_LOCK;
    case XK_semicolon: case XK_colon: return KEY_OEM_SEMICOLON;
    case XK_equal: case XK_plus: return KEY_OEM_PLUS;
    case XK_comma: case XK_less: return KEY_OEM_COMMA;
    case XK_minus: case XK_underscore: return KEY_OEM_MINUS;
    case XK_period: case XK_greater: return KEY_OEM_PERIOD;
    case XK_slash: case XK_question: return KEY_OEM_SLASH;
    case XK_grave: case XK_asciitilde: return KEY_OEM_GRAVE;
    case XK_bracketleft: case XK_braceleft: return KEY_OEM_BRACKET_OPEN;
    case XK_backslash: case XK_bar: return KEY_OEM_BACKSLASH;
    case XK_bracketright: case XK_braceright: return KEY_OEM_BRACKET_CLOSE;
    case XK_apostrophe: case XK_quotedbl: return KEY_OEM_QUOTE;
    default: return 0;
    }
}

u32 x11_keysym_to_ucs(u32 keysym) {
    if ((keysym >= 0x20 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF)) return keysym;
    if ((keysym & 0xFF000000u) == 0x01000000u) return keysym & 0x00FFFFFFu;
    if (keysym >= XK_KP_0 && keysym <= XK_KP_9) return '0' + (keysym - XK_KP_0);
    switch (keysym) {
    case XK_BackSpace: return 8;
    case XK_Tab: case XK_KP_Tab: case XK_ISO_Left_Tab: return 9;
    case XK_Return: case XK_KP_Enter: return 13;
    case XK_Escape: return 27;
    case XK_KP_Space: return ' ';
    case XK_KP_Multiply: return '*';
    case XK_KP_Add: return '+';
    case XK_KP_Subtract: return '-';
    case XK_KP_Decimal: return '.';
    case XK_KP_Divide: return '/';
    case XK_EuroSign: return 0x20AC;
    default: return 0;
    }
}

// X's modifier bits (X.h, whose Window type clashes with the program's).
enum : u32 { X_CONTROL_MASK = 1u << 2, X_MOD1_MASK = 1u << 3 };

bool x11_alt_blocks_text(u32 state) { return (state & X_MOD1_MASK) && !(state & X_CONTROL_MASK); }
