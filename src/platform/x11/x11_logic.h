// The X11 backend's rules that need no X server: key codes from keysyms,
// double-click memory, buffer capacity, nearest monitor, the Xft.dpi
// resource, text/uri-list decoding and Latin-1 conversion. Used only by the
// files of src/platform/x11 and by their unit tests.
#pragma once

#include "core/base.h"

// Windows virtual-key code (1..254) for an X keysym, 0 when it has none.
u16 x11_keysym_to_vk(u32 keysym);

// Unicode code point for a keysym, 0 when it has none (used when no input
// method could be opened).
u32 x11_keysym_to_ucs(u32 keysym);

// One button's memory of its last press that did not complete a double
// click. Time 0 means "no press remembered".
struct ClickMemory {
    u32 time_ms;
    i64 x, y;
};
enum { DOUBLE_CLICK_MS = 500, DOUBLE_CLICK_BOX = 4 };
// True when a press at time t (server milliseconds, wrapping) and client
// position x, y completes a double click; updates the memory either way.
bool click_memory_press(ClickMemory *memory, u32 t, i64 x, i64 y);

// Smallest power of two that holds width * height 32-bit pixels (at least 4).
u64 pixel_capacity_for(i64 width, i64 height);

// Index of the rectangle nearest to the point (sum of the horizontal and
// vertical distances, 0 inside); the first on a tie; -1 when count is 0.
struct MonitorRect {
    i64 x, y, width, height;
};
i32 nearest_rect_index(const MonitorRect *rects, i32 count, i64 x, i64 y);

// The value of "Xft.dpi" in an X resource database string, rounded; 0 when
// the resource is missing or not a positive number.
i32 parse_xft_dpi(const char *resources, u64 len);

// Decodes a text/uri-list into NUL-separated UTF-8 paths ended by an empty
// string. Only file: URIs on this host (no host, "localhost" or the given
// host name) are kept; %XX escapes are decoded; comment lines are skipped.
// out must hold at least len + 2 bytes. Returns the number of paths.
u32 decode_uri_list(const char *list, u64 len, Str host_name, char *out);

// UTF-8 to Latin-1 (code points above 0xFF become '?'); out holds len bytes.
// Returns the bytes written.
u64 utf8_to_latin1(const char *text, u64 len, char *out);
// Latin-1 to UTF-8; out holds 2 * len bytes. Returns the bytes written.
u64 latin1_to_utf8(const char *text, u64 len, char *out);

// Decodes the next code point of UTF-8 at text[*at] (len bytes in all) and
// advances *at; a malformed byte gives U+FFFD and advances by one.
u32 utf8_decode_next(const char *text, u64 len, u64 *at);

// True when a key press with this modifier state (X's state bits) types no
// text: Alt held without Ctrl is a shortcut, as a system key is on Windows.
// AltGr is its own modifier (Mod5) and still types.
bool x11_alt_blocks_text(u32 state);
