#include "ui/path_accept.h"

#include "core/arena.h"
#include "core/text.h"
#include "ui/field_rows.h"
#include "ui/ui_state.h"

bool read_environment_variable(void *, const char *name, StrBuf *out) { return os_get_environment(name, out); }

Str accepted_path(Arena *arena, Str text, EnvironmentLookup env) {
    Str unquoted = unquote_typed_path(text);
    // A URI's path is taken as it stands: a "$" in it is part of a name.
    Str expanded;
    if (!path_from_file_uri(arena, unquoted, &expanded)) expanded = expand_path_variables(arena, unquoted, env);
    Str resolved = resolve_typed_path(arena, expanded, os_home_folder(), os_current_folder());
    return tidy_absolute_path(arena, resolved);
}

bool accept_path_field(void) {
    // Only this thread writes the field; the disk is asked for the path's
    // spelling outside the lock, so a slow disk does not hold the search thread.
    Str text = strbuf_str(&ui->path_field);
    Str resolved = accepted_path(&frame_arena, text, EnvironmentLookup{nullptr, read_environment_variable});
    // A folder typed in another case ("c:\SRC\PROJ") is shown, saved and
    // handed to the editor as it is on disk.
    bool changed = resolved.data != text.data || resolved.len != text.len;
    StrBuf on_disk{};
    if (os_path_on_disk(resolved, &on_disk) && !str_equal(strbuf_str(&on_disk), resolved)) {
        resolved = strbuf_str(&on_disk);
        changed = true;
    }
    if (changed) {
        os_lock_enter(&results_lock);
        strbuf_set(&ui->path_field, resolved);
        os_lock_leave(&results_lock);
    }
    os_free(on_disk.data);
    return changed;
}

EnterChoice enter_choice(EnterFacts facts) {
    if (facts.chosen) return ENTER_TAKE_CHOSEN;
    // A typed folder wins over a grey completion: "lib" with "lib32" shown
    // is still the folder lib.
    if (facts.path_exists) return ENTER_SEARCH;
    if (facts.completion_shown) return ENTER_TAKE_FIRST;
    return ENTER_REWRITE;
}

bool completion_of_begun_name(Str path, Str first_matching) {
    // After a bare "/" nothing is begun: the grey text is only a guess
    // among the folder's subfolders.
    bool begun = path.len > 0 && path.data[path.len - 1] != '/';
    return begun && completion_remainder(path, first_matching).len > 0;
}

i64 chosen_suggestion_locked(void) {
    i64 total = matching_suggestion_store.count + other_suggestion_store.count;
    if (ui->suggestion_chosen_request != search_requests_taken.load()) ui->suggestion_chosen = -1;
    if (ui->suggestion_chosen >= total) ui->suggestion_chosen = -1;
    return ui->suggestion_chosen;
}

Str suggestion_at_locked(i64 index) {
    bool matching = index < matching_suggestion_store.count;
    DynArray *store = matching ? &matching_suggestion_store : &other_suggestion_store;
    return *(Str *)array_at(store, sizeof(Str), matching ? index : index - matching_suggestion_store.count);
}

bool suggestion_key_event(InputEvent *e) {
    if (e->type != EVENT_KEY || e->action == ACTION_RELEASED) return false;
    if (e->key != KEY_ARROW_DOWN && e->key != KEY_ARROW_UP) return false;
    if (ui->focused_field != &ui->path_field) return false;
    os_lock_enter(&results_lock);
    i64 total = matching_suggestion_store.count + other_suggestion_store.count;
    i64 at = chosen_suggestion_locked();
    bool taken = total > 0 && (e->key == KEY_ARROW_DOWN || at >= 0);
    if (taken) {
        if (e->key == KEY_ARROW_DOWN) at = at + 1 < total ? at + 1 : total - 1;
        else at = at - 1;  // -1: back in the field
        ui->suggestion_chosen = at;
        ui->suggestion_chosen_request = search_requests_taken.load();
        ui->suggestion_reveal = true;
    }
    os_lock_leave(&results_lock);
    if (taken) redraw_requested = true;
    return taken;
}
