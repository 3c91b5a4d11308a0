// remember.state: the window's client rectangle and the case mode, read at
// start-up and rewritten on moves, resizes, DPI changes and the case toggle.
// Interface thread only; nothing is read or written in portable mode.
#pragma once

#include "config/settings.h"
#include "platform/os.h"


// The interface's three search toggles (UiState's search_modes), which the
// file records and each posted order copies.
struct SearchToggles {
    bool case_sensitive = true;
    // Searches leave out what ignore files exclude, hidden names and .git.
    bool respect_ignore = false;
    // The query is a regular expression (the ".*" toggle).
    bool query_is_pattern = false;
    // Matches count only as whole words (the "W" toggle).
    bool whole_word = false;
};

// The file's first 32 bytes, little-endian. A later version puts its new
// fields after them, so that this one still reads the file; whatever
// follows the 32nd byte (up to REMEMBERED_STATE_MAX) is written back as it
// was read, so this version's rewrites keep the later one's fields. Files
// of earlier versions end after case_sensitive (24 bytes): what they lack
// reads as zero, unset.
struct RememberedState {
    u32 version;  // always 1
    i32 client_x, client_y, client_width, client_height;
    i32 case_sensitive;  // low byte 1 or 0; the next byte the ignore toggle (REMEMBERED_IGNORE_*)
    u32 preview;   // low byte the preview pane shown (REMEMBERED_PREVIEW_*); high half its share
    u32 reserved;  // written as 0
};

// The preview pane below the result list: whether it is shown and the part
// of the list area it takes, in thousandths (0: not told, the built-in part).
struct RememberedPane {
    bool shown = true;
    i32 share = 0;
};
enum : u8 { REMEMBERED_PREVIEW_UNSET = 0, REMEMBERED_PREVIEW_HIDDEN = 1, REMEMBERED_PREVIEW_SHOWN = 2 };
// The ignore toggle rides in the second byte of the case word, which files
// of earlier versions leave 0 (unset: the toggle starts from the setting
// respect_ignore_files). Off is written as unset while that setting is off.
enum : u8 { REMEMBERED_IGNORE_UNSET = 0, REMEMBERED_IGNORE_OFF = 1, REMEMBERED_IGNORE_ON = 2 };
// The ".*" toggle rides in the third byte the same way, from the setting regex.
enum : u8 { REMEMBERED_PATTERN_UNSET = 0, REMEMBERED_PATTERN_OFF = 1, REMEMBERED_PATTERN_ON = 2 };
// The "W" toggle rides in the fourth byte the same way, from the setting whole_word.
enum : u8 { REMEMBERED_WORD_UNSET = 0, REMEMBERED_WORD_OFF = 1, REMEMBERED_WORD_ON = 2 };

enum { REMEMBERED_STATE_SIZE = 32, REMEMBERED_STATE_MAX = 256, REMEMBERED_STATE_VERSION = 1 };

// What start-up takes from the file: where and how large the window opens
// (x, y unset is WINDOW_POS_DEFAULT) and the ignore, pattern and word toggles' start; loaded
// says a file was applied. The case mode goes straight to the toggles given.
struct RememberedStart {
    bool loaded = false;
    i32 x = WINDOW_POS_DEFAULT, y = WINDOW_POS_DEFAULT;
    i32 width = 500, height = 500;
    u8 ignore = REMEMBERED_IGNORE_UNSET;
    u8 pattern = REMEMBERED_PATTERN_UNSET;
    u8 word = REMEMBERED_WORD_UNSET;
    u8 preview = REMEMBERED_PREVIEW_UNSET;
    u16 preview_share = 0;
    // The bytes after the 32nd as the file had them (a later version's).
    u32 later_len = 0;
    u8 later[REMEMBERED_STATE_MAX - REMEMBERED_STATE_SIZE] = {};
};
extern RememberedStart remembered_start;

// Start-up, step 4: from remember.state beside the executable.
void load_remembered_state(SearchToggles *modes);
// Writes the window's client rectangle, the search modes (search_modes) and
// the preview pane's place.
void save_remembered_state(Window *window, const SearchToggles &modes, const Settings &settings,
                           const RememberedPane &pane);

// The same with the file's path given (tests use their own folder); these
// too do nothing in portable mode.
void load_remembered_state_from(Str path, SearchToggles *modes);
void save_remembered_state_to(Str path, Window *window, const SearchToggles &modes, const Settings &settings,
                              const RememberedPane &pane);

// Applies the bytes of a file that was read: a short file reads as if
// followed by zeros, bytes after the 32nd are kept for the rewrites (and
// not read), another version leaves the built-in start values.
void apply_remembered_state(const u8 *bytes, u64 size, SearchToggles *modes);
// Fits the start placement to a monitor's work area, as the window is
// fitted once it is open: the size cut to the area and a remembered
// position moved inside it (a default position stays default). A size far
// beyond any screen would otherwise buy a pixel buffer of gigabytes. True
// when anything changed, so that the caller rewrites the file.
bool fit_start_placement(const Monitor *monitor);
// The 32 bytes for a window, the modes and the pane; a toggle that is off
// is written as unset while its setting says off too.
void encode_remembered_state(Window *window, const SearchToggles &modes, const Settings &settings,
                             const RememberedPane &pane, u8 out[REMEMBERED_STATE_SIZE]);
// The whole file as a rewrite writes it: those 32 bytes, then the later
// bytes that were read. Returns its length.
u32 remembered_state_file_bytes(Window *window, const SearchToggles &modes, const Settings &settings,
                                const RememberedPane &pane, u8 out[REMEMBERED_STATE_MAX]);
