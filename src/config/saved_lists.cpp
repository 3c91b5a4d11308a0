#include "config/saved_lists.h"

#include "config/config_folders.h"
#include "config/portable.h"
#include "config/settings.h"
#include "core/text.h"

// The value saved_lists_init was given.
static SavedLists *lists;

enum { SAVE_BUFFER_CAP = 16384 };

void saved_lists_init(SavedLists *given, StrBuf *path_field, StrBuf *query_field, StrBuf *globs_field) {
    lists = given;
    *lists = SavedLists{};
    lists->path_field = path_field;
    lists->query_field = query_field;
    lists->globs_field = globs_field;
    lists->paths = array_make(sizeof(SavedItem), SAVED_LIST_CAP);
    lists->queries = array_make(sizeof(SavedItem), SAVED_LIST_CAP);
    lists->globs = array_make(sizeof(SavedItem), SAVED_LIST_CAP);
}

DynArray *saved_list_of(const StrBuf *field) {
    if (field && field == lists->path_field) return &lists->paths;
    if (field && field == lists->globs_field) return &lists->globs;
    return &lists->queries;
}

// The field whose text a list's first line keeps (null: none).
static StrBuf *field_of(const DynArray *list) {
    if (list == &lists->paths) return lists->path_field;
    if (list == &lists->queries) return lists->query_field;
    return list == &lists->globs ? lists->globs_field : nullptr;
}

Str saved_list_file_name(const DynArray *list) {
    if (list == &lists->paths) return STR_LIT("saved_paths.txt");
    if (list == &lists->queries) return STR_LIT("saved_queries.txt");
    if (list == &lists->globs) return STR_LIT("saved_globs.txt");
    return Str{0, nullptr};
}

static SavedRest *rest_of(const DynArray *list) {
    if (list == &lists->paths) return &lists->paths_rest;
    if (list == &lists->queries) return &lists->queries_rest;
    return list == &lists->globs ? &lists->globs_rest : nullptr;
}

void clear_saved_list(DynArray *list) {
    for (i64 i = 0; i < list->count; i++) {
        SavedItem *item = (SavedItem *)array_at(list, sizeof(SavedItem), i);
        os_free(item->text.data);
        item->text = StrBuf{};
    }
    list->count = 0;
    if (SavedRest *rest = rest_of(list)) *rest = SavedRest{};
}

// A saved path line that holds a slash and otherwise only what the path
// clean-up drops (spaces, tabs, CR, quotes, more slashes).
static bool line_is_root(const char *text, u64 len) {
    bool slash = false;
    for (u64 i = 0; i < len; i++) {
        char c = text[i];
        if (c == '/') slash = true;
        else if (c != ' ' && c != '\t' && c != '\r' && c != '"') return false;
    }
    return slash;
}

static void append_item(DynArray *list, Str text) {
    SavedItem item{};
    item.saved = 1;
    item.text = strbuf_from_str(text);
    if (!item.text.data) return;
    if (!array_push(list, sizeof(SavedItem), &item)) os_free(item.text.data);
}

// The lines of a list's file, in place; settings null is a dry run, which
// only finds where the reading stops (a file rewritten by someone else).
// Returns the bytes taken: len, or the start of the first line past
// SAVED_ENTRIES_MAX entries.
static u64 read_lines(DynArray *list, char *text, u64 len, const Settings *settings) {
    bool paths = list == &lists->paths;
    if (!paths && list != &lists->queries && list != &lists->globs) return len;
    StrBuf *field = field_of(list);
    u64 skipped = 0;
    // A byte-order mark that a Windows editor put in front is no text.
    if (len >= 3 && (u8)text[0] == 0xEF && (u8)text[1] == 0xBB && (u8)text[2] == 0xBF) {
        text += 3;
        len -= 3;
        skipped = 3;
    }
    // A glob's backslash quotes the byte after it and stays.
    if (list != &lists->globs)
        for (u64 i = 0; i < len; i++)
            if (text[i] == '\\') text[i] = '/';
    i64 entries = settings ? list->count : 0;
    u64 start = 0;
    for (;;) {
        u64 end = start;
        while (end < len && text[end] != '\n') end++;
        Str line;
        bool root = false;
        if (paths) {
            line = clean_path_text(text + start, end - start, false, false);
            // Only slashes: the root "/", which the clean-up leaves empty.
            root = line.len == 0 && line_is_root(text + start, end - start);
            if (root) line = STR_LIT("/");
        } else {
            u64 a = start, b = end;
            while (a < b && is_whitespace((u8)text[a])) a++;
            while (b > a && is_whitespace((u8)text[b - 1])) b--;
            line = Str{b - a, text + a};
        }
        if (line.len && start == 0) {
            // The field's last content, never an entry.
            if (settings && paths && settings->remember_last_path) {
                strbuf_set(lists->path_field, line);
                if (!root) strbuf_append(lists->path_field, 1, "/");
            } else if (settings && !paths && settings->remember_last_query && field) {
                // The file globs come back with the query they searched.
                strbuf_set(field, line);
            }
        } else if (line.len) {
            // This line and those after it are left unread, and kept.
            if (entries >= SAVED_ENTRIES_MAX) return skipped + start;
            entries++;
            if (settings && paths) {
                StrBuf with_slash = strbuf_from_str(line);
                if (!root) strbuf_append(&with_slash, 1, "/");
                append_item(list, strbuf_str(&with_slash));
                os_free(with_slash.data);
            } else if (settings) {
                append_item(list, line);
            }
        }
        if (end >= len) break;
        start = end + 1;
    }
    return skipped + len;
}

u64 read_saved_list_text(DynArray *list, char *text, u64 len, const Settings &settings) {
    return read_lines(list, text, len, &settings);
}

// The start of a list's file that the reading may take, into text (room
// for SAVED_FILE_BYTES_MAX + 1 bytes): all of a file within the cap, else
// its lines up to the last line break within it (a cut line is left
// unread, never read as an entry). *size gets the file's size; false when
// it cannot be read.
static bool read_head(Str path, char *text, u64 *len, u64 *size) {
    OsFile file;
    if (!os_file_open_read(path, &file)) return false;
    // One byte more than the cap tells a longer file.
    i64 got = os_file_size(&file, size) ? os_file_read(&file, text, SAVED_FILE_BYTES_MAX + 1) : -1;
    os_file_close(&file);
    if (got < 0) return false;
    u64 n = (u64)got;
    if (n > SAVED_FILE_BYTES_MAX) {
        n = SAVED_FILE_BYTES_MAX;
        while (n && text[n - 1] != '\n') n--;
    }
    *len = n;
    return true;
}

static Str list_path(Str folder, const DynArray *list) {
    Str name = saved_list_file_name(list);
    if (!name.data) return name;
    Str parts[] = {folder, name, Str{0, nullptr}};
    return join_texts(parts);
}

void load_saved_list_in(Str folder, DynArray *list, const Settings &settings) {
    if (portable) return;
    Str path = list_path(folder, list);
    if (!path.data) return;
    char *text = (char *)os_alloc(SAVED_FILE_BYTES_MAX + 1);
    if (!text) return;
    u64 len = 0, size = 0;
    if (read_head(path, text, &len, &size)) {
        u64 taken = len ? read_saved_list_text(list, text, len, settings) : 0;
        SavedRest *rest = rest_of(list);
        *rest = SavedRest{};
        if (taken < size) *rest = SavedRest{true, taken, size};
    }
    os_free(text);
}

void load_saved_list(DynArray *list, const Settings &settings) {
    load_saved_list_in(config_folders().state, list, settings);
}

void build_saved_list_text(const DynArray *list, StrBuf *out) {
    out->len = 0;
    if (out->data) out->data[0] = 0;
    if (list == &lists->paths) {
        strbuf_append(out, lists->path_field->len, lists->path_field->data);
        // Cleaned on the copy: the field itself keeps its trailing slash.
        Str line = clean_path_text(out->data, out->len, false, false);
        bool root = line.len == 0 && line_is_root(out->data, out->len);
        if (line.len) memmove(out->data, line.data, line.len);
        out->len = line.len;
        // The root keeps its one slash, or it would come back empty.
        if (root && out->data) out->data[out->len++] = '/';
        if (out->data) out->data[out->len] = 0;
    } else if (list == &lists->queries || list == &lists->globs) {
        if (StrBuf *field = field_of(list)) strbuf_append(out, field->len, field->data);
    } else {
        return;
    }
    for (i64 i = 0; i < list->count; i++) {
        const SavedItem *item = (const SavedItem *)array_at(list, sizeof(SavedItem), i);
        if (!item->saved) continue;
        strbuf_append(out, 2, "\r\n");
        strbuf_append(out, item->text.len, item->text.data);
    }
}

// Appends to text what the list's file holds past its read part, as it is
// now. The file as this program last read or wrote it has its rest where
// that left it; one of another size was written by someone else (another
// window), and its rest is found as a start-up would find it. A file that
// is gone has no rest any more. False when the rest cannot be read.
static bool append_rest(Str path, DynArray *list, SavedRest *rest, StrBuf *text) {
    OsFile file;
    if (!os_file_open_read(path, &file)) {
        *rest = SavedRest{};
        return true;
    }
    u64 size = 0;
    bool ok = os_file_size(&file, &size);
    if (ok && size != rest->file_size) {
        char *head = (char *)os_alloc(SAVED_FILE_BYTES_MAX + 1);
        u64 len = 0, now = 0;
        ok = head && read_head(path, head, &len, &now) && now == size;
        if (ok) *rest = SavedRest{true, len ? read_lines(list, head, len, nullptr) : 0, size};
        os_free(head);
    }
    u64 n = ok && size > rest->at ? size - rest->at : 0;
    if (ok && n) {
        u64 at = text->len;
        ok = strbuf_grow(text, at + 2 + n);
        if (ok) memcpy(text->data + at, "\r\n", 2);
        for (u64 got = 0; ok && got < n;) {
            i64 r = os_file_read_at(&file, rest->at + got, text->data + at + 2 + got, n - got);
            if (r <= 0) ok = false;
            else got += (u64)r;
        }
        if (ok) {
            text->len = at + 2 + n;
            text->data[text->len] = 0;
        }
    }
    os_file_close(&file);
    if (ok && !n) *rest = SavedRest{};
    return ok;
}

bool save_saved_list_in(Str folder, DynArray *list) {
    if (portable) return true;
    Str path = list_path(folder, list);
    if (!path.data) return true;
    StrBuf text{};
    strbuf_grow(&text, SAVE_BUFFER_CAP);
    build_saved_list_text(list, &text);
    u64 head_len = text.len;
    // A list read only in part keeps the part never read; one whose rest
    // cannot be read again is not written at all rather than cut.
    SavedRest *rest = rest_of(list);
    bool kept = !rest || !rest->any || append_rest(path, list, rest, &text);
    // A list too large for one write is not written either.
    bool written = kept && text.data && text.len <= 0xFFFFFFFFu && os_write_file(path, text.data, (u32)text.len) == 0;
    if (written && rest && rest->any) *rest = SavedRest{true, head_len + 2, text.len};
    os_free(text.data);
    return written;
}

bool save_saved_list(DynArray *list) {
    if (portable) return true;
    if (!prepare_state_folder()) return false;
    return save_saved_list_in(config_folders().state, list);
}


bool save_saved_list_soon(DynArray *list) {
    if (!lists->writes_deferred) return save_saved_list(list);
    if (list == &lists->paths) lists->paths_pending = true;
    else if (list == &lists->queries) lists->queries_pending = true;
    else if (list == &lists->globs) lists->globs_pending = true;
    return true;
}

DynArray *flush_saved_lists(void) {
    DynArray *failed = nullptr;
    if (lists->queries_pending && !save_saved_list(&lists->queries)) failed = &lists->queries;
    if (lists->globs_pending && !save_saved_list(&lists->globs)) failed = &lists->globs;
    if (lists->paths_pending && !save_saved_list(&lists->paths)) failed = &lists->paths;
    lists->paths_pending = lists->queries_pending = lists->globs_pending = false;
    return failed;
}

static char fold_path_char(char c, PathStyle style) {
    if (style != PATH_WINDOWS) return c;
    if (c == '\\') return '/';
    return c >= 'A' && c <= 'Z' ? (char)(c - 'A' + 'a') : c;
}

bool saved_paths_match(Str a, Str b, PathStyle style) {
    a = path_trim_slashes_keep_one(a, style);
    b = path_trim_slashes_keep_one(b, style);
    if (a.len != b.len) return false;
    for (u64 i = 0; i < a.len; i++)
        if (fold_path_char(a.data[i], style) != fold_path_char(b.data[i], style)) return false;
    return true;
}

bool saved_texts_match(const DynArray *list, Str a, Str b) {
    if (list == &lists->paths) return saved_paths_match(a, b);
    return str_equal(a, b);
}

Str saved_path_entry(Arena *arena, Str path) {
    char *copy = (char *)arena_push(arena, path.len + 2);
    if (!copy) return Str{0, nullptr};
    if (path.len) memcpy(copy, path.data, path.len);
    u64 len = path_end_with_slash(copy, path.len);
    return Str{len, copy};
}

static bool list_holds(const DynArray *list, Str text) {
    for (i64 i = 0; i < list->count; i++) {
        const SavedItem *item = (const SavedItem *)array_at(list, sizeof(SavedItem), i);
        if (item->saved && saved_texts_match(list, strbuf_str(&item->text), text)) return true;
    }
    return false;
}

void refresh_saved_marks(StrBuf *field) {
    if (!field) return;
    if (field == lists->path_field) {
        Str clean = clean_path_text(field, true, true);
        if (clean.len) memmove(field->data, clean.data, clean.len);
        field->len = clean.len;
        if (field->data) field->data[field->len] = 0;
        lists->path_is_saved = list_holds(&lists->paths, strbuf_str(field));
    } else if (field == lists->query_field) {
        lists->query_is_saved = list_holds(&lists->queries, strbuf_str(field));
    } else if (field == lists->globs_field) {
        lists->globs_is_saved = list_holds(&lists->globs, strbuf_str(field));
    }
}
