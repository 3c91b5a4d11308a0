// Rules of the X11 backend that need no connection; see x11_logic.h.
#include "platform/x11/x11_logic.h"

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
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: case XK_ISO_Level3_Shift: return KEY_ALT;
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

bool click_memory_press(ClickMemory *memory, u32 t, i64 x, i64 y) {
    i64 dx = x > memory->x ? x - memory->x : memory->x - x;
    i64 dy = y > memory->y ? y - memory->y : memory->y - y;
    // Unsigned difference so that the server's 32-bit clock may wrap.
    bool in_time = memory->time_ms != 0 && (u32)(t - memory->time_ms) < (u32)DOUBLE_CLICK_MS;
    if (in_time && dx < DOUBLE_CLICK_BOX && dy < DOUBLE_CLICK_BOX) {
        memory->time_ms = 0;  // a third press starts a new pair
        return true;
    }
    memory->time_ms = t ? t : 1;
    memory->x = x;
    memory->y = y;
    return false;
}

u64 pixel_capacity_for(i64 width, i64 height) {
    if (width < 1) width = 1;
    if (height < 1) height = 1;
    u64 need = (u64)width * (u64)height * 4;
    u64 cap = 4;
    while (cap < need) cap <<= 1;
    return cap;
}

static i64 axis_distance(i64 p, i64 start, i64 size) {
    if (p < start) return start - p;
    i64 last = start + (size > 0 ? size - 1 : 0);
    if (p > last) return p - last;
    return 0;
}

i32 nearest_rect_index(const MonitorRect *rects, i32 count, i64 x, i64 y) {
    i32 best = -1;
    i64 best_distance = 0;
    for (i32 i = 0; i < count; i++) {
        i64 d = axis_distance(x, rects[i].x, rects[i].width) + axis_distance(y, rects[i].y, rects[i].height);
        if (best < 0 || d < best_distance) {
            best = i;
            best_distance = d;
        }
    }
    return best;
}

static bool is_space(char c) { return c == ' ' || c == '\t'; }

i32 parse_xft_dpi(const char *resources, u64 len) {
    static const char key[] = "Xft.dpi";
    const u64 key_len = sizeof(key) - 1;
    u64 at = 0;
    i32 found = 0;
    while (at < len) {
        u64 end = at;
        while (end < len && resources[end] != '\n') end++;
        u64 p = at;
        while (p < end && is_space(resources[p])) p++;
        if (end - p > key_len && memcmp(resources + p, key, key_len) == 0) {
            p += key_len;
            while (p < end && is_space(resources[p])) p++;
            if (p < end && resources[p] == ':') {
                p++;
                while (p < end && is_space(resources[p])) p++;
                // Whole and tenths part of a decimal number, rounded.
                i64 whole = 0, tenths = 0;
                bool digits = false;
                while (p < end && resources[p] >= '0' && resources[p] <= '9' && whole < 100000) {
                    whole = whole * 10 + (resources[p++] - '0');
                    digits = true;
                }
                if (p < end && resources[p] == '.' && p + 1 < end && resources[p + 1] >= '0' && resources[p + 1] <= '9') {
                    tenths = resources[p + 1] - '0';
                    digits = true;
                }
                i64 value = whole + (tenths >= 5 ? 1 : 0);
                if (digits && value > 0) found = (i32)value;  // the last entry wins, as in Xrm
            }
        }
        at = end + 1;
    }
    return found;
}

static i32 hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

u32 decode_uri_list(const char *list, u64 len, Str host_name, char *out) {
    u64 written = 0;
    u32 count = 0;
    u64 at = 0;
    while (at < len) {
        u64 end = at;
        while (end < len && list[end] != '\n' && list[end] != '\r') end++;
        u64 line = at, line_end = end;
        at = end;
        while (at < len && (list[at] == '\r' || list[at] == '\n')) at++;
        if (line_end == line || list[line] == '#') continue;
        if (line_end - line < 5 || memcmp(list + line, "file:", 5) != 0) continue;
        u64 p = line + 5;
        if (line_end - p >= 2 && list[p] == '/' && list[p + 1] == '/') {
            // file://host/path: the host must be this machine.
            u64 host = p + 2, host_end = host;
            while (host_end < line_end && list[host_end] != '/') host_end++;
            Str h = {host_end - host, list + host};
            bool local = h.len == 0 || str_equal(h, STR_LIT("localhost")) || (host_name.len && str_equal(h, host_name));
            if (!local || host_end == line_end) continue;
            p = host_end;
        }
        if (p >= line_end || list[p] != '/') continue;
        u64 start = written;
        bool bad = false;
        while (p < line_end) {
            char c = list[p];
            if (c == '%' && p + 2 < line_end) {
                i32 hi = hex_value(list[p + 1]);
                i32 lo = hex_value(list[p + 2]);
                if (hi >= 0 && lo >= 0) {
                    char d = (char)(hi * 16 + lo);
                    if (d == 0) bad = true;
                    out[written++] = d;
                    p += 3;
                    continue;
                }
            }
            out[written++] = c;
            p++;
        }
        if (bad) {  // a NUL inside a name cannot be a path
            written = start;
            continue;
        }
        out[written++] = 0;
        count++;
    }
    out[written] = 0;
    return count;
}

u32 utf8_decode_next(const char *text, u64 len, u64 *at) {
    const u8 *s = (const u8 *)text;
    u64 i = *at;
    u8 c = s[i];
    u32 cp;
    u32 need;
    if (c < 0x80) { *at = i + 1; return c; }
    else if (c >= 0xC2 && c < 0xE0) { cp = c & 0x1F; need = 1; }
    else if (c >= 0xE0 && c < 0xF0) { cp = c & 0x0F; need = 2; }
    else if (c >= 0xF0 && c < 0xF5) { cp = c & 0x07; need = 3; }
    else { *at = i + 1; return 0xFFFD; }
    if (i + need >= len) { *at = i + 1; return 0xFFFD; }
    for (u32 k = 1; k <= need; k++) {
        if ((s[i + k] & 0xC0) != 0x80) { *at = i + 1; return 0xFFFD; }
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    static const u32 min_for[4] = {0, 0x80, 0x800, 0x10000};
    if (cp < min_for[need] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { *at = i + 1; return 0xFFFD; }
    *at = i + need + 1;
    return cp;
}

u64 utf8_to_latin1(const char *text, u64 len, char *out) {
    u64 at = 0, n = 0;
    while (at < len) {
        u32 cp = utf8_decode_next(text, len, &at);
        out[n++] = cp <= 0xFF ? (char)cp : '?';
    }
    return n;
}

u64 latin1_to_utf8(const char *text, u64 len, char *out) {
    u64 n = 0;
    for (u64 i = 0; i < len; i++) {
        u8 c = (u8)text[i];
        if (c < 0x80) {
            out[n++] = (char)c;
        } else {
            out[n++] = (char)(0xC0 | (c >> 6));
            out[n++] = (char)(0x80 | (c & 0x3F));
        }
    }
    return n;
}

// X's modifier bits (X.h, whose Window type clashes with the program's).
enum : u32 { X_CONTROL_MASK = 1u << 2, X_MOD1_MASK = 1u << 3 };

bool x11_alt_blocks_text(u32 state) { return (state & X_MOD1_MASK) && !(state & X_CONTROL_MASK); }
