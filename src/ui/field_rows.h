// The two field rows with their labels, cursors, completion remainder, star
// and case toggle, and the saved-list popup. Interface thread only.
#pragma once

#include "core/base.h"

extern bool saved_list_open;
