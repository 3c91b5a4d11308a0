// Paths as text: which paths are absolute, the root that ".." never climbs
// above, trailing slashes, and joining a path onto a folder. Text rules
// only, the system is never asked; pure, any thread. Every module that
// looks at a path's shape uses these instead of its own loops.
//
// Inside the program paths use slashes. The rules come in two styles, so
// that each can be tested anywhere; PATH_NATIVE is the running system's.
//
//   Both: a path is absolute when it starts with a separator, or with a
//   drive written the Windows way, "C:" alone or followed by "/": such a
//   path, typed or stored on Linux, is kept as it is rather than joined
//   under another folder.
//
//   POSIX: a separator is "/" only. "C:x", "C:\x" and "\x" are relative
//   names like any other. The root is "C:/" or "C:" for a drive, "//" for
//   a path that starts with exactly two slashes (POSIX leaves their meaning
//   to the system), "/" otherwise.
//
//   Windows: "/" and "\" are both separators, so "\x" (the root of the
//   current drive), "\\server\share" and "C:\x" are absolute. So is the
//   drive-relative "C:x": it names its own drive, so it is never joined
//   onto another folder, and the system resolves it against that drive's
//   current folder. The root is "C:/" or "C:" for a drive, for a share
//   "//server/share" (as much of it as is there; ".." keeps it whole), "/"
//   otherwise.
#pragma once

#include "core/arena.h"
#include "core/buffers.h"

enum PathStyle : u8 { PATH_POSIX, PATH_WINDOWS };
#ifdef _WIN32
constexpr PathStyle PATH_NATIVE = PATH_WINDOWS;
#else
constexpr PathStyle PATH_NATIVE = PATH_POSIX;
#endif

static inline bool is_path_separator(char c, PathStyle style = PATH_NATIVE) {
    return c == '/' || (style == PATH_WINDOWS && c == '\\');
}

bool path_is_absolute(Str path, PathStyle style = PATH_NATIVE);
// Bytes of the path's root (above), 0 for a relative path.
u64 path_root_len(Str path, PathStyle style = PATH_NATIVE);

// The path without its trailing separators: "a/b//" gives "a/b" and "/"
// gives "" (a view of the same bytes).
Str path_trim_slashes(Str path, PathStyle style = PATH_NATIVE);
// The same, except that a path of separators only keeps its first: "/"
// stays the root instead of becoming nothing.
Str path_trim_slashes_keep_one(Str path, PathStyle style = PATH_NATIVE);
// The same, except that a root keeps its own separators ("C:/" stays, "/"
// too): a folder in the form a command line can quote, since a separator
// before a closing quote ("C:\x\"") reads on Windows as an escaped quote.
Str path_trim_slashes_to_root(Str path, PathStyle style = PATH_NATIVE);
// Makes the text end with exactly one slash, in place: trailing separators
// dropped, one "/" written after the rest, then a NUL; "" gives "/". data
// has room for len + 2 bytes. Returns the new length.
u64 path_end_with_slash(char *data, u64 len, PathStyle style = PATH_NATIVE);
// The same for a buffer, which grows when it must (and is left as it was
// when it cannot).
void strbuf_end_with_slash(StrBuf *b, PathStyle style = PATH_NATIVE);

// Cuts a full file path (slashes only) in place to its folder with one
// trailing slash ("/a/b//x" gives "/a/b/", a bare "x" gives "x/") and ends
// it with a NUL; data needs two spare bytes past len. Returns the new length.
u64 cut_to_folder(char *data, u64 len);
// The part of a path (slashes only) after its last slash: a view into the
// same bytes, so a NUL-terminated path gives a NUL-terminated name.
Str path_file_name(Str path);

// A path as the user reads and copies it: on Windows every "/" shows as
// the system's "\" ("C:/src/" as "C:\src\"); elsewhere it is left as it
// is. Inside the program paths keep slashes, and whatever is typed, pasted
// or read from a file with either separator comes back to slashes
// (clean_path_text), so this is the one way out. Byte for byte the same
// length: offsets into the path hold in the shown text.
void path_show_in_place(char *data, u64 len, PathStyle style = PATH_NATIVE);
// The same into arena; a view of path itself when nothing changes (or
// arena is full).
Str path_shown(Arena *arena, Str path, PathStyle style = PATH_NATIVE);

// Joins path onto folder (which ends with "/") unless path is absolute,
// then resolves its "." and ".." parts by text alone, never above the root;
// in arena, NUL-terminated. An absolute path comes back as a copy, as it
// was given. Empty parts ("a//b") go; a trailing slash stays only when path
// has one; "." gives the folder itself without its trailing slash.
Str path_join(Arena *arena, Str folder, Str path, PathStyle style = PATH_NATIVE);
