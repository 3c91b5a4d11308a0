// The path field's acceptance: a typed "~", relative path or environment
// variable is rewritten to the absolute folder it names, a quoted one loses
// its quotes (core/typed_path.h has the rules).
// Interface thread only.
#pragma once

#include "core/typed_path.h"
#include "search/shared.h"

// text as the field accepts it: unquoted, its variables read from env,
// then made absolute. The result lives in arena (or is a view of text).
Str accepted_path(Arena *arena, Str text, EnvironmentLookup env);

// Rewrites ui->path_field to its absolute form (holding results_lock); true
// when the text changed.
bool accept_path_field(void);
