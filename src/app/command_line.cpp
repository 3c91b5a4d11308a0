#include "app/command_line.h"

#include "core/arena.h"
#include "core/path_text.h"
#include "core/text.h"
#include "platform/os.h"
#include "ui/ui_state.h"

static bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The folder a command-line text names: cleaned as the path field cleans
// it, a relative one joined to the current folder. In frame_arena; empty
// when nothing is left.
static Str folder_of(Str raw) {
    if (raw.len == 0) return Str{0, nullptr};
    Str copy = arena_copy(&frame_arena, raw);
    if (!copy.data) return Str{0, nullptr};
    Str path = clean_path_text((char *)copy.data, copy.len, true, false);
    // A relative folder (".") means the one the program was started in.
    if (path.len) path = path_join(&frame_arena, os_current_folder(), path);
    return path;
}

// The longest unquoted folder tried, in blank-separated pieces: enough for
// any real path with spaces, and a bound on the folder checks.
static const u32 FOLDER_PIECES_MAX = 64;

void read_command_line(Str line, bool (*folder_exists)(Str path)) {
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
    // The folder: in double quotes, or without them, as Windows passes a
    // dropped folder, a shortcut's or "Send to"'s argument whenever the path
    // has no space. Typed by hand without quotes, "C:\my src -x" arrives in
    // pieces: the longest run of leading pieces that names an existing
    // folder is the folder, else the first piece alone.
    Str path{0, nullptr};
    if (i < n && s[i] == '"' && !(i + 1 < n && s[i + 1] == '-')) {
        const char *close = (const char *)memchr(s + i + 1, '"', n - i - 1);
        if (!close) return;  // an unclosed path takes neither path nor query
        path = folder_of(Str{(u64)(close - (s + i + 1)), s + i + 1});
        i = (u64)(close - s) + 1;
    } else if (i < n && s[i] != '-' && s[i] != '"') {
        u64 start = i;
        u64 ends[FOLDER_PIECES_MAX];
        u32 pieces = 0;
        for (u64 j = i; j < n && s[j] != '"' && pieces < FOLDER_PIECES_MAX;) {
            while (j < n && !is_blank(s[j])) j++;
            ends[pieces++] = j;
            while (j < n && is_blank(s[j])) j++;
        }
        u32 taken = 1;
        for (u32 k = pieces; k > 1; k--) {
            Str candidate = folder_of(Str{ends[k - 1] - start, s + start});
            if (candidate.len && folder_exists(candidate)) {
                taken = k;
                path = candidate;
                break;
            }
        }
        if (taken == 1) path = folder_of(Str{ends[0] - start, s + start});
        i = ends[taken - 1];
    }
    if (path.len) strbuf_set(&ui->path_field, path);
    while (i < n && is_blank(s[i])) i++;
    if (i + 1 < n && s[i] == '"' && s[i + 1] == '-') {
        // A query in quotes, "-two words": up to its closing quote.
        const char *close = (const char *)memchr(s + i + 1, '"', n - i - 1);
        u64 end = close ? (u64)(close - s) : n;
        strbuf_set(&ui->query_field, Str{end - i - 2, s + i + 2});
    } else if (i < n && s[i] == '-') {
        strbuf_set(&ui->query_field, Str{n - i - 1, s + i + 1});
    }
}

void read_command_line(Str line) { read_command_line(line, os_folder_exists); }

void read_command_line(void) { read_command_line(os_command_line()); }
