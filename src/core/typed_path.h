// What a typed path names: "~" and "~/..." start at the home folder, a
// relative path at a given start folder, environment variables are filled
// in, a pasted path loses its quotes. Pure text rules (path_text.h), any
// thread; the path field's acceptance and the folder suggestions use them.
#pragma once

#include "core/path_text.h"

// The absolute form of text: home or start joined with the rest, "." and
// ".." segments of the joined path folded, trailing slashes kept as typed.
// Absolute and empty texts come back unchanged (as views of text). The
// result lives in arena.
Str resolve_typed_path(Arena *arena, Str text, Str home, Str start, PathStyle style = PATH_NATIVE);

// A path pasted as Explorer's "Copy as path" gives it, "C:\my src", or as a
// shell quotes it, '/home/u/my src', without its pair of double or single
// quotes and the spaces and tabs around and inside them; text not in
// quotes comes back whole (a name may end in a space on Linux). A view of
// text.
Str unquote_typed_path(Str text);

// A file manager's copied "file:///home/u/my%20src" (or "file://localhost/",
// and on Windows "file:///C:/src" and "file://server/share/") as the path
// it names, its %XX escapes decoded; true with the path in *path (in
// arena). False, and nothing in *path, for text that is no such URI: another
// scheme, another host on POSIX, or an escape that is not two hex digits or
// would put a NUL in the path.
bool path_from_file_uri(Arena *arena, Str text, Str *path, PathStyle style = PATH_NATIVE);

// An absolute path as it is shown and saved: "." parts and repeated
// separators after the root go ("/a/./b//c/" gives "/a/b/c/"); the root
// ("//" on POSIX, "//server/share" on Windows) and a trailing separator stay.
// ".." stays as typed: "/a/link/.." is where the system takes it, through
// the link, which the text cannot tell. A view of text when nothing changes
// (and for a relative path); otherwise in arena.
Str tidy_absolute_path(Arena *arena, Str text, PathStyle style = PATH_NATIVE);

// Where expand_path_variables reads a variable: true and the value in out
// (replaced) when name is set. The name is NUL-terminated.
struct EnvironmentLookup {
    void *context;
    bool (*get)(void *context, const char *name, StrBuf *out);
};

// text with its environment variables filled in, as the system's shell
// writes them: %NAME% on Windows, $NAME and ${NAME} on POSIX (a name of
// letters, digits and '_', not starting with a digit). A variable that is
// not set stays as typed, so a mistyped name still shows. text itself
// when it names none; otherwise the result lives in arena.
Str expand_path_variables(Arena *arena, Str text, EnvironmentLookup env, PathStyle style = PATH_NATIVE);
