#include "config/settings.h"

#include <limits.h>

#include "config/config_folders.h"
#include "config/default_editor.h"
#include "config/portable.h"
#include "core/arena.h"
#include "core/path_text.h"
#include "core/text.h"

void restore_default_settings(Settings *settings) {
    // The text read and the font stay: the commands may point into the text,
    // and the font is what the program draws with.
    Settings fresh;
    fresh.text = settings->text;
    fresh.font_file_path = settings->font_file_path;
    fresh.font_loaded = settings->font_loaded;
    fresh.font_file_failed = settings->font_file_failed;
    *settings = fresh;
}

static bool is_digit(u8 c) { return c >= '0' && c <= '9'; }

i32 parse_settings_int(Str value) {
    const u8 *s = (const u8 *)value.data;
    u64 i = 0;
    bool negative = false;
    if (value.len && s[0] == '-') {
        negative = true;
        i = 1;
    }
    // Saturates instead of overflowing: a run of digits longer than any
    // font size still gives a definite (absurd) number.
    i64 n = 0;
    for (; i < value.len; i++) {
        if (is_digit(s[i])) {
            n = n * 10 + (s[i] - '0');
            if (n > INT32_MAX) n = INT32_MAX;
        } else if (s[i] != '_') {
            break;
        }
    }
    return (i32)(negative ? -n : n);
}

bool parse_settings_bool(Str value) {
    static const char *const truths[] = {"", "1", "ok", "yes", "true"};
    if (value.len == 1 && value.data[0] == '1') return true;
    if (value.len == 1) return ascii_fold((u8)value.data[0]) == 'y';
    if (value.len < 2 || value.len > 4) return false;
    const char *t = truths[value.len];
    for (u64 i = 0; i < value.len; i++)
        if (ascii_fold((u8)value.data[i]) != (u8)t[i]) return false;
    return true;
}

i64 parse_max_file_size(Str value) { return parse_byte_size(value); }

i32 parse_settings_fraction(Str value, i32 of) {
    f64 r = parse_real(value) * (f64)of;
    if (!(r == r)) return 0;  // NaN from an endless run of digits times 0
    if (r >= (f64)INT32_MAX) return INT32_MAX;
    if (r <= (f64)INT32_MIN) return INT32_MIN;
    return (i32)r;  // truncates toward zero
}

static bool equal_folded(Str a, const char *b) {
    u64 n = strlen(b);
    if (a.len != n) return false;
    for (u64 i = 0; i < n; i++)
        if (ascii_fold((u8)a.data[i]) != (u8)b[i]) return false;
    return true;
}

BinaryFiles parse_binary_files(Str value) {
    if (equal_folded(value, "text")) return BINARY_TEXT;
    if (equal_folded(value, "skip")) return BINARY_SKIP;
    return BINARY_SUMMARY;
}

Str font_file_value_path(Str value, Str exe_folder) {
    if (value.len >= 2 && value.data[0] == '"' && value.data[value.len - 1] == '"')
        value = Str{value.len - 2, value.data + 1};
    if (value.len == 0 || path_is_absolute(value)) return value;
    Str parts[] = {exe_folder, value, Str{0, nullptr}};
    return join_texts(parts);
}

// The largest row metrics taken, in pixels at 96 DPI: several times any
// usable size, and far enough from overflow that scaling them for a high DPI
// stays in range. A value below 1 still means "not given" (the defaults step).
enum : i32 { LINE_HEIGHT_MAX = 1024, TEXT_Y_OFFSET_MAX = 1024 };

static i32 clamp_metric(i32 v, i32 low, i32 high) { return v < low ? low : v > high ? high : v; }

static void apply_setting(Settings *settings, Str key, Str value, Str exe_folder) {
    switch (setting_key_of(key)) {
    case SETTING_FONT_FILE: {
        Str path = font_file_value_path(value, exe_folder);
        bool loaded = settings_load_font(settings, path);
        strbuf_set(&settings->font_file_failed, loaded ? Str{0, nullptr} : (path.len ? path : STR_LIT("\"\"")));
    } break;
    case SETTING_FONT_SIZE: {
        // Below 6 pixels no text can be read, above 72 a row no longer fits
        // a window; a value below 1 is left for the defaults step.
        i32 v = parse_settings_int(value);
        settings->font_size = v < 1 ? v : clamp_metric(v, FONT_SIZE_MIN, FONT_SIZE_MAX);
    } break;
    case SETTING_LINE_HEIGHT:
        settings->line_height =
            clamp_metric(parse_settings_fraction(value, settings->font_size), INT32_MIN, LINE_HEIGHT_MAX);
        break;
    case SETTING_TEXT_Y_OFFSET:
        settings->text_y_offset = clamp_metric(parse_settings_fraction(value, settings->font_size), -TEXT_Y_OFFSET_MAX,
                                              TEXT_Y_OFFSET_MAX);
        settings->text_y_offset_given = true;
        break;
    case SETTING_SHOW_FULL_PATHS: settings->show_full_paths = parse_settings_bool(value); break;
    case SETTING_REMEMBER_LAST_PATH: settings->remember_last_path = parse_settings_bool(value); break;
    case SETTING_REMEMBER_LAST_QUERY: settings->remember_last_query = parse_settings_bool(value); break;
    case SETTING_MAX_FILE_SIZE: settings->max_file_size = parse_max_file_size(value); break;
    case SETTING_SEARCH_THREADS: settings->search_threads = parse_settings_int(value); break;
    case SETTING_MAX_HITS: settings->max_hits = parse_settings_int(value); break;
    case SETTING_BINARY_FILES: settings->binary_files = parse_binary_files(value); break;
    case SETTING_RESPECT_IGNORE_FILES: settings->respect_ignore_files = parse_settings_bool(value); break;
    case SETTING_REGEX: settings->regex_queries = parse_settings_bool(value); break;
    case SETTING_WHOLE_WORD: settings->whole_word = parse_settings_bool(value); break;
    case SETTING_TAB_WIDTH: settings->tab_width = parse_settings_int(value); break;
    case SETTING_LEFT_CLICK_CMD:
        settings->left_click_cmd = value;
        settings->left_click_given = true;
        break;
    case SETTING_RIGHT_CLICK_CMD: settings->right_click_cmd = value; break;
    case SETTING_COUNT: break;  // unknown keys are ignored
    }
}

void read_settings_text(Settings *settings, Str text, Str exe_folder) {
    restore_default_settings(settings);
    // The metrics start at 0 so that the defaults step can tell a missing
    // font_size, and fractions read before font_size come out as 0.
    settings->font_size = 0;
    settings->line_height = 0;
    settings->text_y_offset = 0;
    settings->text_y_offset_given = false;
    strbuf_set(&settings->font_file_failed, Str{0, nullptr});
    const u8 *s = (const u8 *)text.data;
    u64 n = text.len, i = 0;
    while (i < n) {
        while (i < n && is_whitespace(s[i])) i++;
        if (i >= n) break;
        if (s[i] == '#') {
            while (i < n && s[i] != '\n') i++;
            continue;
        }
        u64 key_start = i;
        while (i < n && !is_whitespace(s[i])) i++;
        Str key{i - key_start, text.data + key_start};
        // This skip crosses line breaks: a key alone on its line takes the
        // next non-blank line as its value.
        while (i < n && is_whitespace(s[i])) i++;
        u64 value_start = i;
        while (i < n && s[i] != '\n') i++;
        u64 value_end = i;
        while (value_end > value_start && is_whitespace(s[value_end - 1])) value_end--;
        apply_setting(settings, key, Str{value_end - value_start, text.data + value_start}, exe_folder);
        if (i < n) i++;
    }
}

bool settings_bytes_to_utf8(FileContents *file, Str *text) {
    const u8 *b = file->data;
    u64 n = file->size;
    *text = Str{n, (const char *)b};
    if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        *text = Str{n - 3, (const char *)b + 3};
        return true;
    }
    if (n >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
        StrBuf utf8 = utf16_to_utf8(b + 2, n - 2, b[0] == 0xFE);
        if (!utf8.data) return false;
        // The converted text takes the file's place: the padding after it
        // is what every reader of FileContents relies on.
        u8 *block = (u8 *)os_alloc(utf8.len + FILE_PADDING);
        if (!block) {
            os_free(utf8.data);
            return false;
        }
        memcpy(block, utf8.data, utf8.len);
        memset(block + utf8.len, 0, FILE_PADDING);
        os_free(utf8.data);
        os_free_file_contents(file);
        file->data = block;
        file->size = utf8.len;
        *text = Str{file->size, (const char *)block};
    }
    return true;
}

void read_settings_file(Settings *settings, Str folder) {
    Str parts[] = {folder, STR_LIT("settings.txt"), Str{0, nullptr}};
    Str path = join_texts(parts);
    if (!path.data) return;
    FileContents file = os_read_entire_file(path);
    if (!file.data) return;
    Str text;
    if (!settings_bytes_to_utf8(&file, &text)) {
        os_free_file_contents(&file);
        return;
    }
    read_settings_text(settings, text, folder);
    // The commands now point into the new text, or at the built-in values;
    // nothing points into an earlier one any more.
    os_free_file_contents(&settings->text);
    settings->text = file;
}

static bool path_exists(void *, Str path) { return os_path_exists(path); }

// A folder from the environment with a separator at its end; empty when
// the variable is not set.
static Str environment_folder(const char *name, StrBuf *buf) {
    if (!os_get_environment(name, buf) || buf->len == 0) return Str{0, nullptr};
    char last = buf->data[buf->len - 1];
    if (last != '\\' && last != '/') strbuf_append(buf, 1, "\\");
    return strbuf_str(buf);
}

static StrBuf chosen_left_click;

bool default_left_click_found_no_editor(void) {
    return chosen_left_click.len > 12 && memcmp(chosen_left_click.data, "notepad.exe ", 12) == 0;
}

Str default_left_click_here(void) {
    if (!default_left_click_searches_editors) return default_left_click_cmd;
    // Chosen once: the program does not look again while it runs.
    StrBuf &chosen = chosen_left_click;
    if (chosen.len) return strbuf_str(&chosen);
    StrBuf local{}, programs{}, programs_x86{};
    EditorFolders folders{environment_folder("LOCALAPPDATA", &local), environment_folder("ProgramFiles", &programs),
                          environment_folder("ProgramFiles(x86)", &programs_x86)};
    choose_default_left_click(&folders, FileExistsTest{path_exists, nullptr}, &chosen);
    os_free(local.data);
    os_free(programs.data);
    os_free(programs_x86.data);
    return chosen.len ? strbuf_str(&chosen) : default_left_click_cmd;
}

void apply_settings_defaults(Settings *settings, Str exe_folder) {
    if (settings->font_size < 1) {
        settings->font_size = 14;
        settings->line_height = 15;
        settings->text_y_offset = 12;
        settings->text_y_offset_from_font = false;
    } else {
        if (settings->line_height < 1) settings->line_height = settings->font_size;
        // A size alone would put the baseline at the row's top (offset 0)
        // and every line a row too high.
        settings->text_y_offset_from_font = !settings->text_y_offset_given;
    }
    if (settings->max_file_size < 0) settings->max_file_size = 0;
    if (!settings->left_click_given) settings->left_click_cmd = default_left_click_here();
    if (settings->search_threads < 0) settings->search_threads = 0;
    if (settings->max_hits < 0) settings->max_hits = 0;
    if (settings->tab_width < 1 || settings->tab_width > TAB_WIDTH_MAX) settings->tab_width = TAB_WIDTH_DEFAULT;
    if (!settings->font_loaded) {
        // Beside the executable (a build tree, an unpacked copy), then where
        // an installed program's data lives (<prefix>/bin -> <prefix>/share).
        Str beside[] = {exe_folder, STR_LIT("source_code_pro.otf"), Str{0, nullptr}};
        Str shared[] = {exe_folder, STR_LIT("../share/trawlix/source_code_pro.otf"), Str{0, nullptr}};
        bool loaded = settings_load_font(settings, join_texts(beside));
        if (!loaded) {
            // Tried only when there, so that font_file_path keeps naming the
            // file beside the executable in a build tree or an unpacked copy.
            Str shared_path = join_texts(shared);
            if (shared_path.data && os_path_exists(shared_path)) loaded = settings_load_font(settings, shared_path);
        }
        if (!loaded) settings_load_system_font();
    }
}

Str default_settings_file_text(const Settings *settings) {
    StrBuf b{};
    auto add = [&](Str s) { strbuf_append(&b, s.len, s.data); };
    add(STR_LIT("# Trawlix settings, read at start-up. One \"key value\" per line, no \"=\";\n"
                "# a line that starts with # is a comment. Each key below shows its\n"
                "# built-in value: remove the # before it and change the value.\n"));
    for (u32 k = 0; k < SETTING_COUNT; k++) {
        const SettingInfo &info = setting_table[k];
        Str value = info.default_text;
        if (k == SETTING_FONT_FILE && settings->font_file_path.len) value = strbuf_str(&settings->font_file_path);
        if (k == SETTING_LEFT_CLICK_CMD) {
            value = default_left_click_here();
            add(STR_LIT("\n# A click command is started with these filled in from the hit:\n"
                        "# {trwx_file_folder} the file's folder, ending with /\n"
                        "# {trwx_file_folder_bs} the same with \\, ending with \\\n"
                        "# {trwx_file_name} the file's name\n"
                        "# {trwx_row} the line, from 1\n"
                        "# {trwx_column} the match's column in bytes, from 1\n"
                        "# {trwx_char_column} the same in characters\n"
                        "# {trwx_utf16_column} the same in UTF-16 units\n"
                        "# {trwx_byte} the match's offset in the file, from 0\n"));
        }
        add(STR_LIT("\n# "));
        add(info.description);
        add(STR_LIT("\n#"));
        add(info.key);
        add(STR_LIT(" "));
        add(value);
        add(STR_LIT("\n"));
    }
    Str out = Str{0, nullptr};
    if (b.data) {
#ifdef _WIN32
        const bool crlf = true;  // Notepad's line ends
#else
        const bool crlf = false;
#endif
        u64 lines = 0;
        for (u64 i = 0; i < b.len; i++) lines += b.data[i] == '\n';
        u64 n = b.len + (crlf ? lines : 0);
        char *copy = (char *)arena_push(&frame_arena, n + 1);
        if (copy) {
            u64 at = 0;
            for (u64 i = 0; i < b.len; i++) {
                if (crlf && b.data[i] == '\n') copy[at++] = '\r';
                copy[at++] = b.data[i];
            }
            copy[at] = 0;
            out = Str{n, copy};
        }
        os_free(b.data);
    }
    return out;
}

bool write_default_settings_if_missing(Str folder, const Settings *settings) {
    Str parts[] = {folder, STR_LIT("settings.txt"), Str{0, nullptr}};
    Str path = join_texts(parts);
    if (!path.data) return false;
    if (os_path_exists(path)) return true;
    Str text = default_settings_file_text(settings);
    return text.data && os_write_file(path, text.data, (u32)text.len) == 0;
}

void load_settings_in(Settings *settings, Str exe_folder) {
    if (!portable) read_settings_file(settings, exe_folder);
    apply_settings_defaults(settings, exe_folder);
}

void load_settings(Settings *settings) {
    if (!portable) read_settings_file(settings, config_folders().settings);
    apply_settings_defaults(settings, os_exe_folder());
}
