// Where a file stands in the walk's order, for placing rows of files
// searched apart from the walk (a file made while the answer is followed)
// among those the walk gave. Pure functions; any thread.
#pragma once

#include "core/base.h"

// The walk's order of two files under one root (each a folder ending with
// one slash and a name): a folder's files, in listing order, before its
// subfolders, each subfolder whole, in listing order (os_name_order).
// Negative when a comes first, 0 for the same file.
int walk_order_compare(Str folder_a, Str name_a, Str folder_b, Str name_b);
