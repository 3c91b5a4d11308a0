#include "ui/path_accept.h"

#include "core/arena.h"
#include "core/text.h"

bool accept_path_field(void) {
    os_lock_enter(&results_lock);
    Str text = strbuf_str(&path_field);
    Str resolved = resolve_typed_path(&frame_arena, text, os_home_folder(), os_current_folder());
    bool changed = resolved.data != text.data;
    if (changed) strbuf_set(&path_field, resolved);
    os_lock_leave(&results_lock);
    return changed;
}
