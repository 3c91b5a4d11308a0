#include "ui/path_accept.h"

#include "core/arena.h"
#include "core/text.h"
#include "ui/ui_state.h"

static bool read_environment(void *, const char *name, StrBuf *out) { return os_get_environment(name, out); }

Str accepted_path(Arena *arena, Str text, EnvironmentLookup env) {
    Str expanded = expand_path_variables(arena, unquote_typed_path(text), env);
    return resolve_typed_path(arena, expanded, os_home_folder(), os_current_folder());
}

bool accept_path_field(void) {
    os_lock_enter(&results_lock);
    Str text = strbuf_str(&ui->path_field);
    Str resolved = accepted_path(&frame_arena, text, EnvironmentLookup{nullptr, read_environment});
    bool changed = resolved.data != text.data || resolved.len != text.len;
    if (changed) strbuf_set(&ui->path_field, resolved);
    os_lock_leave(&results_lock);
    return changed;
}
