// The keys of settings.txt in one table: each key's name, its built-in value
// as the reader takes it, and the line that says what it does. The reader
// looks keys up here, the commented settings.txt is written from it, and the
// tests check the documents against it. Read-only; add a key here first.
#pragma once

#include "core/base.h"

// In the order the commented settings.txt lists them.
enum SettingKey : u8 {
    SETTING_FONT_FILE,
    SETTING_FONT_SIZE,
    SETTING_LINE_HEIGHT,
    SETTING_TEXT_Y_OFFSET,
    SETTING_SHOW_FULL_PATHS,
    SETTING_REMEMBER_LAST_PATH,
    SETTING_REMEMBER_LAST_QUERY,
    SETTING_MAX_FILE_SIZE,
    SETTING_SEARCH_THREADS,
    SETTING_MAX_HITS,
    SETTING_BINARY_FILES,
    SETTING_RESPECT_IGNORE_FILES,
    SETTING_REGEX,
    SETTING_WHOLE_WORD,
    SETTING_TAB_WIDTH,
    SETTING_LEFT_CLICK_CMD,
    SETTING_RIGHT_CLICK_CMD,
    SETTING_COUNT
};

struct SettingInfo {
    Str key;
    // The built-in value written as a value of this key: reading it gives
    // what a fresh Settings holds (the click commands: this platform's).
    Str default_text;
    Str description;  // one line, no line break
};

extern const SettingInfo setting_table[SETTING_COUNT];

// The entry named key (exact bytes, case counts), or SETTING_COUNT.
SettingKey setting_key_of(Str key);

// The click commands used when settings.txt names none. Windows opens the
// editor at the hit and selects the file in explorer; Linux hands the file,
// and for the right button its folder, to the desktop (xdg-open).
extern const Str default_left_click_cmd;
extern const Str default_right_click_cmd;
// Whether, without a left_click_cmd line, the program looks for an
// installed editor (Windows) instead of using default_left_click_cmd.
extern const bool default_left_click_searches_editors;

