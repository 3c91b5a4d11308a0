// What a typed path names: "~" and "~/..." start at the home folder, a
// relative path at a given start folder. Pure text rules (path_text.h), any
// thread; the path field's acceptance and the folder suggestions both use
// them.
#pragma once

#include "core/path_text.h"

// The absolute form of text: home or start joined with the rest, "." and
// ".." segments of the joined path folded, trailing slashes kept as typed.
// Absolute and empty texts come back unchanged (as views of text). The
// result lives in arena.
Str resolve_typed_path(Arena *arena, Str text, Str home, Str start, PathStyle style = PATH_NATIVE);
