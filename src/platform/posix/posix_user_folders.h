// The XDG base-directory rule behind os_user_config_folder and
// os_user_state_folder, apart from the environment so tests can feed it.
#pragma once

#include "core/base.h"

// xdg_value when it is an absolute path, else home joined with
// home_default; then "/trawlix/". A heap block kept by the caller; empty
// when neither gives an absolute folder.
Str xdg_user_folder(const char *xdg_value, const char *home, const char *home_default);
