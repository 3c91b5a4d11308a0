// What a typed path names once the path field accepts it: "~" and "~/..."
// start at the home folder, a relative path at the folder the program was
// started in. Pure text rules plus the one step that rewrites the field.
// Interface thread only.
#pragma once

#include "core/arena.h"
#include "search/shared.h"

// "/...", "//server", "C:" and "C:/..." are absolute; everything else is
// relative (or starts with "~").
bool path_is_absolute(Str text);
// The absolute form of text: home or start joined with the rest, "." and
// ".." segments of the joined path folded, trailing slashes kept as typed.
// Absolute and empty texts come back unchanged (as views of text). The
// result lives in arena.
Str resolve_typed_path(Arena *arena, Str text, Str home, Str start);
// Rewrites path_field to its absolute form (holding results_lock); true
// when the text changed.
bool accept_path_field(void);
