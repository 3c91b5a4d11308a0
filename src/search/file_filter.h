// Which files a search reads, by the globs the user typed: a plain glob
// takes files in, one starting with "!" leaves files or whole folders out.
// A FileFilter is immutable once made, so every worker of a walk reads it;
// making one takes the caller's arena.
#pragma once

#include "core/arena.h"
#include "core/base.h"
#include "core/path_text.h"
#include "search/ignore_rules.h"

// The globs are ignore-file patterns (ignore_rules.h) matched against the
// path below the search's root: one without a slash matches the name at
// any depth, a leading "/" or an inner slash anchors it to the root, a
// trailing "/" matches folders only. The last glob that matches decides.
//
// They read the way of the system's names (the style, the running system's
// unless a test asks for the other): on POSIX byte for byte, "\" quoting
// the next byte; on Windows without regard to (ASCII) case, "\" a path
// separator like "/" ("Src\**", "!build\"), and a glob that holds a space
// or comma written in double quotes ("odd name.c").
struct FileFilter {
    IgnoreRuleSet rules;  // an include glob as a plain rule, an exclude as a negated one
    u64 root_len;         // bytes of the root folder's path (ends with a slash) that start every folder text
    bool any_include;     // some glob takes files in: a file no such glob matches is left out
    bool fold_case;       // the globs are in lower case; names are folded so before they are compared
};

// Splits text at spaces, tabs, line breaks and commas (kept inside a glob
// by "\" before one on POSIX, "odd\ name.c", by double quotes on Windows)
// into globs and makes the filter into *out. False, and *out untouched,
// when text holds no glob (or the arena had no room for it): every file is
// then read.
bool file_filter_make(Arena *arena, Str text, u64 root_len, FileFilter *out, PathStyle style = PATH_NATIVE);

// True when text holds a glob that file_filter_make keeps, so that a search
// of it reads only some files (for the status text, without making one).
bool file_globs_present(Str text, PathStyle style = PATH_NATIVE);
// The first glob of text that can match nothing (a "[" never closed, an
// unknown [:class:], a lone "\" at its end on POSIX), as typed; empty when
// there is none. A search with such a glob reads nothing and says so,
// instead of quietly finding no file.
Str file_globs_invalid(Str text, PathStyle style = PATH_NATIVE);

// True when the entry folder + name is left out: a folder that an exclude
// glob matches (nothing below it is walked), a file that an exclude glob
// matches or, when the filter takes files in, that no include glob matches.
// Folders are entered unless excluded. folder starts with the root's path.
bool file_filter_skips(const FileFilter *filter, Str folder, Str name, bool is_folder);
