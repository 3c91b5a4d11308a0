// Which files a search reads, by the globs the user typed: a plain glob
// takes files in, one starting with "!" leaves files or whole folders out.
// A FileFilter is immutable once made, so every worker of a walk reads it;
// making one takes the caller's arena.
#pragma once

#include "core/arena.h"
#include "core/base.h"
#include "search/ignore_rules.h"

// The globs are ignore-file patterns (ignore_rules.h) matched against the
// path below the search's root: one without a slash matches the name at
// any depth, a leading "/" or an inner slash anchors it to the root, a
// trailing "/" matches folders only. The last glob that matches decides.
struct FileFilter {
    IgnoreRuleSet rules;  // an include glob as a plain rule, an exclude as a negated one
    u64 root_len;         // bytes of the root folder's path (ends with a slash) that start every folder text
    bool any_include;     // some glob takes files in: a file no such glob matches is left out
};

// Splits text at spaces, tabs, line breaks and commas ("\" before a space,
// tab or comma keeps it inside the glob: "odd\ name.c") into globs and
// makes the filter into *out. False, and *out untouched, when text holds no glob (or the
// arena had no room for it): every file is then read.
bool file_filter_make(Arena *arena, Str text, u64 root_len, FileFilter *out);

// True when text holds a glob that file_filter_make keeps, so that a search
// of it reads only some files (for the status text, without making one).
bool file_globs_present(Str text);
// The first glob of text that can match nothing (a "[" never closed, an
// unknown [:class:], a lone "\" at its end), as typed; empty when there is
// none. A search with such a glob reads nothing and says so, instead of
// quietly finding no file.
Str file_globs_invalid(Str text);

// True when the entry folder + name is left out: a folder that an exclude
// glob matches (nothing below it is walked), a file that an exclude glob
// matches or, when the filter takes files in, that no include glob matches.
// Folders are entered unless excluded. folder starts with the root's path.
bool file_filter_skips(const FileFilter *filter, Str folder, Str name, bool is_folder);
