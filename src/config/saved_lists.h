// The saved paths, queries and file globs: their files beside the
// executable, the lists in memory and the three marks. Interface thread only; the path field
// is cleaned in place, and callers hold results_lock around
// refresh_saved_marks and load_saved_list as around every field edit.
#pragma once

#include "core/buffers.h"
#include "config/settings.h"
#include "core/path_text.h"

struct SavedItem {
    u8 saved;     // 1: kept and written to the file
    StrBuf text;
};
static_assert(sizeof(SavedItem) == 32, "SavedItem layout");

// What a list's file holds past the part that was read (see
// SAVED_FILE_BYTES_MAX): the bytes from `at` to its end, in a file of
// file_size bytes. Every rewrite copies them, as they are, after the
// entries in memory, so a list read only in part is never written shorter.
struct SavedRest {
    bool any;
    u64 at, file_size;
};

// The three lists, their fields' marks and the writes waiting: one value,
// held by the interface (UiState's saved_lists) and given to
// saved_lists_init, through which the functions below reach it.
struct SavedLists {
    DynArray paths;    // SavedItem, belongs to the path field
    DynArray queries;  // SavedItem, belongs to the query field
    DynArray globs;    // SavedItem, belongs to the file globs' field ("Files:")
    bool path_is_saved;
    bool query_is_saved;
    bool globs_is_saved;
    // See save_saved_list_soon.
    bool writes_deferred;
    bool paths_pending, queries_pending, globs_pending;
    // The fields the lists belong to: the first line each file gives and
    // takes is its field's text (none for a list without its field).
    StrBuf *path_field, *query_field, *globs_field;
    // What each list's file held beyond its read part, when anything.
    SavedRest paths_rest, queries_rest, globs_rest;
};

enum { SAVED_LIST_CAP = 128 };
// What a list's file gives at most: its first SAVED_FILE_BYTES_MAX bytes
// (up to the last whole line) and SAVED_ENTRIES_MAX entries; the rest is
// left unread, so a file grown huge costs no more than this at start-up;
// a rewrite keeps that rest (SavedRest).
enum : u64 { SAVED_FILE_BYTES_MAX = 1 << 20 };
enum { SAVED_ENTRIES_MAX = 10000 };

// The three lists, empty, capacity 128, and the fields they belong to; the
// value the functions below work on from then on (start-up, or a test).
void saved_lists_init(SavedLists *lists, StrBuf *path_field, StrBuf *query_field, StrBuf *globs_field = nullptr);
// The list that belongs to a field (the queries for any other).
DynArray *saved_list_of(const StrBuf *field);
// Reads the list's file (paths, queries or globs) into the list; the
// first line may set its field (as the remember_last_ settings say: the
// globs come back with the query, under remember_last_query).
// Nothing happens in portable mode.
void load_saved_list(DynArray *list, const Settings &settings);
// Rewrites the list's file: the field's text, then the saved entries, then
// the part of the file that was never read. Nothing is written in portable
// mode. False when the file could not be written (disk full, folder gone),
// or its unread part could not be read again (then the file is left as it
// is rather than cut), so that the caller can say so.
bool save_saved_list(DynArray *list);
// Recomputes the mark of one of the three fields (any other, null included,
// is left alone); cleans the path field's text.
void refresh_saved_marks(StrBuf *field);

// The same with the folder of the files given (tests use their own); these
// too do nothing in portable mode.
void load_saved_list_in(Str folder, DynArray *list, const Settings &settings);
bool save_saved_list_in(Str folder, DynArray *list);

// True when two saved paths name the same folder: compared without their
// trailing separators (the root keeps its one), and in the Windows style
// also without regard to ASCII case or to "\" against "/". So "/a/t1" typed
// or given on the command line is the entry "/a/t1/".
bool saved_paths_match(Str a, Str b, PathStyle style = PATH_NATIVE);
// Whether text is the same entry as an item of list: paths as above,
// queries byte for byte. Marking and saving both compare this way.
bool saved_texts_match(const DynArray *list, Str a, Str b);
// A path as the list keeps it: cleaned, ending with one slash (in arena).
Str saved_path_entry(Arena *arena, Str path);

// "saved_paths.txt", "saved_queries.txt" or "saved_globs.txt"; empty for any
// other list.
Str saved_list_file_name(const DynArray *list);
// Fills the list from a file's bytes, which it rewrites in place
// (backslashes become slashes, except in globs, where they quote; lines
// are cleaned). Returns how many of the bytes it took: less than len when
// the list reached SAVED_ENTRIES_MAX, the rest starting at a line's start.
u64 read_saved_list_text(DynArray *list, char *text, u64 len, const Settings &settings);
// The file's bytes: the field line, then CR LF and each saved entry.
void build_saved_list_text(const DynArray *list, StrBuf *out);
// Releases every entry's text and forgets the file's unread rest; the list
// keeps its room.
void clear_saved_list(DynArray *list);

// The list file written from the keystroke path. While
// writes_deferred is set (the main loop sets it), the write waits
// for flush_saved_lists, which the loop calls after each frame and before it
// ends: the file goes to disk (and is synced) after the key's frame is
// shown, not before it. Otherwise it is save_saved_list at once, and false
// when that write failed.
bool save_saved_list_soon(DynArray *list);
// Writes the lists that save_saved_list_soon left pending; the first list
// whose file could not be written, or null.
DynArray *flush_saved_lists(void);
