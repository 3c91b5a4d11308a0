#include "config/settings_keys.h"

// The one place that chooses the default click commands per platform.
#ifdef _WIN32
// The folder ends with a separator already; Sublime Text counts characters.
#define DEFAULT_LEFT_CLICK \
    "\"C:/Program Files/Sublime Text/sublime_text.exe\" \"{trwx_file_folder}{trwx_file_name}\":{trwx_row}:{trwx_char_column}"
#define DEFAULT_RIGHT_CLICK "explorer /select,\"{trwx_file_folder_bs}{trwx_file_name}\""
#define DEFAULT_LEFT_CLICK_SEARCHES_EDITORS true
#else
#define DEFAULT_LEFT_CLICK "xdg-open \"{trwx_file_folder}{trwx_file_name}\""
#define DEFAULT_RIGHT_CLICK "xdg-open \"{trwx_file_folder}\""
#define DEFAULT_LEFT_CLICK_SEARCHES_EDITORS false
#endif
const Str default_left_click_cmd = STR_LIT(DEFAULT_LEFT_CLICK);
const Str default_right_click_cmd = STR_LIT(DEFAULT_RIGHT_CLICK);
const bool default_left_click_searches_editors = DEFAULT_LEFT_CLICK_SEARCHES_EDITORS;

// The metrics' fractions give the built-in 15 and 12 pixels at size 14.
const SettingInfo setting_table[SETTING_COUNT] = {
    {STR_LIT("font_file"), STR_LIT("source_code_pro.otf"),
     STR_LIT("The font, a .ttf or .otf file; a relative path is read from this folder.")},
    {STR_LIT("font_size"), STR_LIT("14"), STR_LIT("Text size in pixels at 100% scaling, 6 to 72.")},
    {STR_LIT("line_height"), STR_LIT("1.1"), STR_LIT("Row height as a fraction of font_size.")},
    {STR_LIT("text_y_offset"), STR_LIT("0.86"),
     STR_LIT("The text's baseline below the row's top, as a fraction of font_size.")},
    {STR_LIT("show_full_paths"), STR_LIT("no"),
     STR_LIT("Show each file's whole folder instead of the part below the searched one.")},
    {STR_LIT("remember_last_path"), STR_LIT("yes"), STR_LIT("Bring the last folder back at start.")},
    {STR_LIT("remember_last_query"), STR_LIT("yes"), STR_LIT("Bring the last query back at start.")},
    {STR_LIT("max_file_size"), STR_LIT("10M"),
     STR_LIT("Files larger than this many bytes are not searched (K, M, G, T; 0: no limit).")},
    {STR_LIT("search_threads"), STR_LIT("0"),
     STR_LIT("Workers of a search (0: one per processor; 1: the search thread alone).")},
    {STR_LIT("max_hits"), STR_LIT("5000000"), STR_LIT("Line hits kept at most (0: no limit).")},
    {STR_LIT("binary_files"), STR_LIT("summary"),
     STR_LIT("A file with a NUL byte in its first 8 KiB: summary, text or skip.")},
    {STR_LIT("respect_ignore_files"), STR_LIT("no"),
     STR_LIT("Start with \"ign\" on: leave out what .gitignore and .ignore files exclude.")},
    {STR_LIT("regex"), STR_LIT("no"), STR_LIT("Start with \".*\" on: the query is a regular expression.")},
    {STR_LIT("whole_word"), STR_LIT("no"), STR_LIT("Start with \"W\" on: matches count only as whole words.")},
    {STR_LIT("tab_width"), STR_LIT("4"), STR_LIT("Columns from one tab stop to the next in the preview pane, 1 to 16.")},
    {STR_LIT("left_click_cmd"), STR_LIT(DEFAULT_LEFT_CLICK),
     STR_LIT("Run by a left click on a hit, its placeholders filled in (empty: nothing).")},
    {STR_LIT("right_click_cmd"), STR_LIT(DEFAULT_RIGHT_CLICK), STR_LIT("Run by a right click on a hit.")},
};

SettingKey setting_key_of(Str key) {
    for (u32 k = 0; k < SETTING_COUNT; k++)
        if (str_equal(key, setting_table[k].key)) return (SettingKey)k;
    return SETTING_COUNT;
}
