#include "ui/window_title.h"

#include "core/text.h"
#include "core/version.h"
#include "ui/ui_state.h"

static const Str dash = STR_LIT(" \xE2\x80\x94 ");  // an em dash between spaces

static bool is_separator(char c) { return c == '/' || c == '\\'; }

// Whether text is home or lies below it; *rest gets what follows home.
static bool below_home(Str text, Str home, Str *rest) {
    if (home.len == 0 || text.len < home.len || memcmp(text.data, home.data, home.len) != 0) return false;
    if (text.len > home.len && text.data[home.len] != '/') return false;
    *rest = Str{text.len - home.len, text.data + home.len};
    return true;
}

Str window_title_text(Arena *arena, Str path, Str home, bool backslashes) {
    // Trailing separators say nothing ("/usr/" is "/usr"), but a root keeps its own.
    while (path.len > 1 && is_separator(path.data[path.len - 1]) && !(path.len == 3 && path.data[1] == ':')) path.len--;
    while (home.len > 1 && is_separator(home.data[home.len - 1])) home.len--;
    const Str program = STR_LIT("Trawlix " TRAWLIX_VERSION_TEXT);
    Str rest;
    Str parts[7];
    u32 n = 0;
    if (path.len == 0) {
        // Nothing to name yet: the program alone.
    } else if (below_home(path, home, &rest) && rest.len == 0) {
        parts[n++] = STR_LIT("~");
        parts[n++] = dash;
    } else {
        u64 cut = path.len;
        while (cut > 0 && !is_separator(path.data[cut - 1])) cut--;
        Str name{path.len - cut, path.data + cut};
        // The folder before the name, a root kept whole ("/", "C:/").
        Str parent{cut, path.data};
        if (cut > 1 && !(cut == 3 && path.data[1] == ':')) parent.len--;
        if (name.len == 0) {
            parts[n++] = path;  // a root itself
            parts[n++] = dash;
        } else {
            parts[n++] = name;
            parts[n++] = dash;
            if (below_home(parent, home, &rest)) {
                parts[n++] = STR_LIT("~");
                if (rest.len) parts[n++] = rest;
                parts[n++] = dash;
            } else if (parent.len) {
                parts[n++] = parent;
                parts[n++] = dash;
            }
        }
    }
    parts[n++] = program;
    parts[n] = Str{0, nullptr};
    Str title = arena_join_texts(arena, parts);
    if (backslashes && title.data)
        for (u64 i = 0; i < title.len; i++)
            if (title.data[i] == '/') ((char *)title.data)[i] = '\\';
    return title;
}

void window_title_update(Window *window) {
    if (!window) return;
    Str path = strbuf_str(&ui->path_field);
    if (ui->title_made && str_equal(path, strbuf_str(&ui->title_path))) return;
#ifdef _WIN32
    const bool backslashes = true;
#else
    const bool backslashes = false;
#endif
    Str title = window_title_text(&frame_arena, path, backslashes ? Str{0, nullptr} : os_home_folder(), backslashes);
    if (!title.data) return;
    os_set_window_title(window, title);
    strbuf_set(&ui->title_text, title);
    strbuf_set(&ui->title_path, path);
    ui->title_made = true;
}
