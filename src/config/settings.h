// The settings read from settings.txt at start-up, one Settings value, and
// their reader. Start-up loads the one value the interface holds (UiState's
// settings) and passes it, or the fields needed, to whoever reads them.
#pragma once

#include "config/settings_keys.h"
#include "core/buffers.h"
#include "platform/os.h"
#include "search/engine.h"

enum : i64 { DEFAULT_MAX_HITS = 5000000 };
enum : i32 { TAB_WIDTH_DEFAULT = 4, TAB_WIDTH_MAX = 16 };

// Every setting in one value; a fresh Settings holds the built-in values.
struct Settings {
    i32 font_size = 14;      // pixels at 96 DPI
    i32 line_height = 15;    // pixels at 96 DPI
    i32 text_y_offset = 12;  // pixels at 96 DPI
    // A font_size was given without a text_y_offset: the baseline then comes
    // from the font's ascent at that size (compute_scaled_metrics).
    bool text_y_offset_from_font = false;
    bool text_y_offset_given = false;  // while reading: the text named one
    bool show_full_paths = false;
    bool remember_last_path = true;
    bool remember_last_query = true;
    i64 max_file_size = SEARCH_DEFAULT_MAX_FILE_SIZE;  // bytes; 0 means no limit
    // Workers of a content search: 0 one per processor, 1 the search thread
    // alone. max_hits: line hits kept at most (0: no limit); the default
    // keeps a search that hits every line of a large tree well under a
    // gigabyte.
    i32 search_threads = 0;
    i64 max_hits = DEFAULT_MAX_HITS;
    Str left_click_cmd = default_left_click_cmd;  // empty: the click runs nothing
    Str right_click_cmd = default_right_click_cmd;
    // Whether settings.txt named a left-click command; when not, Windows
    // picks the first editor installed.
    bool left_click_given = false;
    // How a file whose first block holds a NUL byte shows its matches
    // (BinaryFiles, search/engine.h).
    BinaryFiles binary_files = BINARY_SUMMARY;
    // The first value of the interface's ignore toggle: searches leave out
    // what .gitignore and .ignore files exclude, hidden names and .git.
    bool respect_ignore_files = false;
    // The first value of the interface's ".*" toggle: the query is a pattern.
    bool regex_queries = false;
    // The first value of the "W" toggle: matches count only as whole words.
    bool whole_word = false;
    // Columns between tab stops in the preview pane (1 to TAB_WIDTH_MAX;
    // anything else reads as the default).
    i32 tab_width = TAB_WIDTH_DEFAULT;

    // The file settings.txt was read into; the two commands are views into
    // it, so it is kept for the program's lifetime.
    FileContents text{};
    // The font the settings asked for last: the path handed to
    // settings_load_font (the configured font_file, then the default font
    // beside the executable), and whether that load succeeded.
    StrBuf font_file_path{};
    bool font_loaded = false;
    // The path of a font_file that could not be read or is not a font (the
    // last one given, when none after it loaded); empty otherwise. The
    // interface says so in the status text.
    StrBuf font_file_failed{};
};

// The left-click command used when settings.txt names none: on Windows
// default_left_click_cmd when Sublime Text is at its path, else the first
// editor installed (choose_default_left_click), chosen once; elsewhere
// default_left_click_cmd.
Str default_left_click_here(void);
// True when that choice found no editor and fell to Notepad (Windows).
bool default_left_click_found_no_editor(void);

// Start-up, step 12: reads settings.txt from the settings folder (beside
// the executable or the user's, config_folders) unless portable, then
// applies the defaults and loads the font. Every case ends with usable values.
void load_settings(Settings *settings);
void load_settings_in(Settings *settings, Str exe_folder);

// The two steps, with the folders passed in (tests use their own).
// read_settings_file reads folder/settings.txt, relative font paths joined
// to that folder, and leaves everything as it is when the file is missing.
// apply_settings_defaults looks for the default font beside the executable,
// then in ../share/trawlix/ from it.
void read_settings_file(Settings *settings, Str folder);
void apply_settings_defaults(Settings *settings, Str exe_folder);

// The text of settings.txt as read: a UTF-8 byte-order mark is skipped, and
// UTF-16 with its mark (what Notepad calls "Unicode") is converted to UTF-8
// in a new block that replaces the file's. False when that fails.
bool settings_bytes_to_utf8(FileContents *file, Str *text);

// Reads settings text: starts from the built-in values with the three
// metrics at 0, then applies each entry as it is read. The command values
// are views into text, which must outlive them.
void read_settings_text(Settings *settings, Str text, Str exe_folder);

// The built-in values (metrics 14, 15, 12; default commands), keeping the
// settings text read and the font state.
void restore_default_settings(Settings *settings);

// font_size is kept within this range, in pixels at 96 DPI (the window's
// DPI scales it as every length); a value below 1 means "not given".
enum : i32 { FONT_SIZE_MIN = 6, FONT_SIZE_MAX = 72 };

// A settings.txt for a folder that has none: comments saying how the file
// reads, then every key of setting_table with its description and built-in
// value, each commented out, so the file reads back to the built-in values
// and a user changes one by removing its "#". The font line names the font
// settings (as read) asked for, the left click the command chosen. Lines
// end with CR LF on Windows, as Notepad writes them. The text is in
// frame_arena.
Str default_settings_file_text(const Settings *settings);
// Writes that text as folder/settings.txt unless a file of that name is
// there; true when one is there afterwards.
bool write_default_settings_if_missing(Str folder, const Settings *settings);

// The value rules, one per kind of key.
i32 parse_settings_int(Str value);       // font_size
bool parse_settings_bool(Str value);     // 1 Y OK YES TRUE, any case
i64 parse_max_file_size(Str value);      // sum of terms with K M G T units
i32 parse_settings_fraction(Str value, i32 of);  // line_height, text_y_offset
BinaryFiles parse_binary_files(Str value);       // summary, text or skip, any case; else summary
// The font path a font_file value names: quotes removed, relative paths
// joined to the executable's folder (in frame_arena).
Str font_file_value_path(Str value, Str exe_folder);

// Loads the font at path as the program's one font, replacing the one loaded
// so far; false when it cannot be read or is not a font. Records the path
// in font_file_path. Lives in settings_font.cpp, the one place that reaches
// the font loader.
bool settings_load_font(Settings *settings, Str path);
// Tries the system's monospace fonts in turn; false when none loads, and
// the interface then draws without text.
bool settings_load_system_font(void);
