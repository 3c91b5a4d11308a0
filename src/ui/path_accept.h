// The path field's acceptance: a typed "~" or relative path is rewritten to
// the absolute folder it names (core/typed_path.h has the rules).
// Interface thread only.
#pragma once

#include "core/typed_path.h"
#include "search/shared.h"

// Rewrites path_field to its absolute form (holding results_lock); true
// when the text changed.
bool accept_path_field(void);
