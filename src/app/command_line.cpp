#include "app/command_line.h"

#include "core/arena.h"
#include "core/path_text.h"
#include "core/text.h"
#include "platform/os.h"
#include "search/shared.h"

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

void read_command_line(Str line) {
    const char *s = line.data;
    u64 n = line.len, i = 0;
    while (i < n && is_blank(s[i])) i++;
    if (i >= n) return;
    // The program's own token: quoted up to its closing quote, otherwise up
    // to and including the first space (a tab does not end it).
    if (s[i] == '"') {
        const char *close = (const char *)memchr(s + i + 1, '"', n - i - 1);
        if (!close) return;
        i = (u64)(close - s) + 1;
    } else {
        const char *space = (const char *)memchr(s + i, ' ', n - i);
        if (!space) return;
        i = (u64)(space - s) + 1;
    }
    while (i < n && is_blank(s[i])) i++;
    // The folder: in double quotes, or without them up to the next blank,
    // as Windows passes a dropped folder, a shortcut's or "Send to"'s
    // argument whenever the path has no space.
    Str raw{0, nullptr};
    if (i < n && s[i] == '"') {
        const char *close = (const char *)memchr(s + i + 1, '"', n - i - 1);
        if (!close) return;  // an unclosed path takes neither path nor query
        raw = Str{(u64)(close - (s + i + 1)), s + i + 1};
        i = (u64)(close - s) + 1;
    } else if (i < n && s[i] != '-') {
        u64 start = i;
        while (i < n && !is_blank(s[i])) i++;
        raw = Str{i - start, s + start};
    }
    if (raw.len) {
        Str copy = arena_copy(&frame_arena, raw);
        if (copy.data) {
            Str path = clean_path_text((char *)copy.data, copy.len, true, false);
            // A relative folder (".") means the one the program was started in.
            if (path.len) path = path_join(&frame_arena, os_current_folder(), path);
            if (path.len) strbuf_set(&path_field, path);
        }
    }
    while (i < n && is_blank(s[i])) i++;
    if (i < n && s[i] == '-') strbuf_set(&query_field, Str{n - i - 1, s + i + 1});
}

void read_command_line(void) { read_command_line(os_command_line()); }
