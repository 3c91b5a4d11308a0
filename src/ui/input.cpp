#include "ui/input.h"

#include "config/config_folders.h"
#include "config/portable.h"
#include "config/remembered_state.h"
#include "config/saved_lists.h"
#include "core/fit.h"
#include "core/text.h"
#include "search/shared.h"
#include "ui/click_note.h"
#include "ui/field_rows.h"
#include "ui/frame.h"
#include "ui/ignore_toggle.h"
#include "ui/pattern_toggle.h"
#include "ui/path_accept.h"
#include "ui/preview_pane.h"
#include "ui/result_selection.h"
#include "ui/search_request.h"
#include "ui/text_field.h"
#include "ui/ui_commands.h"
#include "ui/ui_state.h"
#include "ui/word_toggle.h"

// The keys start all up (a zeroed state); the list of changed codes is made
// on first use. When it cannot grow, ui->changed_keys_lost makes the next
// end_input_frame clear the edges of every key, so no edge outlives its frame.
static void make_key_table(void) {
    if (!ui->changed_keys.items) ui->changed_keys = array_make(sizeof(u16), CHANGED_KEYS_CAP);
}

KeyState *key_states_table(void) {
    make_key_table();
    return ui->keys;
}

static void note_changed(u16 key) {
    if (!array_push(&ui->changed_keys, sizeof(u16), &key)) ui->changed_keys_lost = true;
}

static void press_key(u16 key, i64 x, i64 y) {
    make_key_table();
    if (key >= KEY_COUNT) return;
    KeyState *k = &ui->keys[key];
    k->flags |= (k->flags & KEY_DOWN) ? KEY_REPEATED : KEY_PRESSED;
    k->flags |= KEY_DOWN;
    k->x = x;
    k->y = y;
    note_changed(key);
}

void release_key(u16 key) {
    make_key_table();
    if (key >= KEY_COUNT) return;
    KeyState *k = &ui->keys[key];
    k->flags = (u8)((k->flags & ~KEY_DOWN) | KEY_RELEASED);
    note_changed(key);
}

void end_input_frame(void) {
    make_key_table();
    const u8 edges = KEY_PRESSED | KEY_REPEATED | KEY_RELEASED;
    if (ui->changed_keys_lost) {
        for (i32 i = 0; i < KEY_COUNT; i++) ui->keys[i].flags &= (u8)~edges;
        ui->changed_keys_lost = false;
    }
    for (i64 i = 0; i < ui->changed_keys.count; i++) {
        u16 key = *(u16 *)array_at(&ui->changed_keys, sizeof(u16), i);
        ui->keys[key].flags &= (u8)~edges;
    }
    ui->changed_keys.count = 0;
}

static void release_held_keys(void) {
    for (u16 key = 0; key < 256; key++)
        if (ui->keys[key].flags & KEY_DOWN) release_key(key);
}

i64 wheel_step_rows(i64 client_height) {
    if (ui->line_height_px <= 0) return 1;
    i64 rows = (i64)((f64)client_height * 0.2 / (f64)ui->line_height_px);
    return rows < 1 ? 1 : rows;
}

void scroll_by_wheel(Window *window, i32 wheel) {
    i64 rows = wheel_step_rows(window ? window->client_height : 0);
    i64 step = rows * (i64)wheel;
    if (ui->saved_list_open) {
        // Bounded by the frame, which knows how many entries fit.
        ui->popup_scroll = ui->popup_scroll - step < 0 ? 0 : ui->popup_scroll - step;
        return;
    }
    if (window) {
        Point mouse{key_states[KEY_POINTER].x - window->client_x, key_states[KEY_POINTER].y - window->client_y};
        if (preview_wheel(mouse, wheel)) return;
    }
    os_lock_enter(&results_lock);
    bool suggestions = ui->focused_field == &ui->path_field &&
                       matching_suggestion_store.count + other_suggestion_store.count > 0;
    if (suggestions) {
        ui->suggestion_scroll = ui->suggestion_scroll - step < 0 ? 0 : ui->suggestion_scroll - step;
    } else {
        // Under the lock, under which the search thread takes requests.
        i64 scroll = *result_scroll_locked() - step;
        i64 top = scroll_max(&hit_store, ui->list_rows_shown);
        if (scroll > top) scroll = top;
        if (scroll < 0) scroll = 0;
        *result_scroll_locked() = scroll;
    }
    os_lock_leave(&results_lock);
}

// Tab: the focus goes to the next field (path, query, file globs, then the
// path again) with its whole text selected, and a new search starts for it.
static void switch_focus(void) {
    TextField *from = ui->focused_field;
    result_selection_clear();
    TextField *to;
    if (from == &ui->path_field) {
        ensure_trailing_slash(&ui->path_field);
        to = &ui->query_field;
    } else if (from == &ui->query_field) {
        to = &ui->globs_field;
    } else {
        to = &ui->path_field;
    }
    ui->focused_field = to;
    os_lock_enter(&results_lock);
    matching_suggestion_store.count = 0;
    other_suggestion_store.count = 0;
    set_single_cursor(0, (i32)to->len);
    os_lock_leave(&results_lock);
    restart_search();
}

// Enter in the path field: the suggestion the user moved to, else a typed
// path that names a folder is searched, else the grey completion of a
// begun name is taken; a path that names nothing is only made absolute.
// The suggestion is copied under the lock and taken after it: taking it
// writes the saved paths, which must not keep the search thread waiting.
static void enter_in_path_field(void) {
    if (ui->focused_field != &ui->path_field) return;
    StrBuf take{};
    EnterFacts facts{};
    os_lock_enter(&results_lock);
    Str path = strbuf_str(&ui->path_field);
    i64 chosen = chosen_suggestion_locked();
    facts.chosen = chosen >= 0;
    Str first{0, nullptr};
    if (matching_suggestion_store.count > 0) first = *(Str *)array_at(&matching_suggestion_store, sizeof(Str), 0);
    facts.completion_shown = first.data && completion_of_begun_name(path, first);
    Str accepted = accepted_path(&frame_arena, path, EnvironmentLookup{nullptr, read_environment_variable});
    // A copy, looked up on disk after the lock: a slow disk must not hold
    // the search thread.
    StrBuf accepted_copy = strbuf_from_str(accepted);
    if (facts.chosen) {
        take = strbuf_from_str(suggestion_at_locked(chosen));
    } else if (facts.completion_shown) {
        take = strbuf_from_str(first);
    }
    os_lock_leave(&results_lock);
    if (!facts.chosen) facts.path_exists = accepted_copy.len > 0 && os_path_exists(strbuf_str(&accepted_copy));
    os_free(accepted_copy.data);
    EnterChoice choice = enter_choice(facts);
    switch (choice) {
    case ENTER_TAKE_CHOSEN:
    case ENTER_TAKE_FIRST: ui->input_effects.accept_suggestion(strbuf_str(&take)); break;
    case ENTER_SEARCH: switch_focus(); break;
    case ENTER_REWRITE:
        if (accept_path_field()) path_text_replaced();
        // The path names nothing: a new listing that also says so, at once
        // instead of when the field is left (an empty one only hints).
        if (ui->path_field.len) {
            os_lock_enter(&results_lock);
            post_search_order_locked();
            posted_order.say_missing = true;
            request_search();
            os_lock_leave(&results_lock);
            redraw_requested = true;
        }
        break;
    }
    os_free(take.data);
}

// Tab in the path field first takes the suggestion Up and Down moved to, or
// the completion shown in grey for a begun name, as a shell does; only
// without one does it move the focus.
static bool accept_shown_completion(void) {
    if (ui->focused_field != &ui->path_field) return false;
    StrBuf first{};
    os_lock_enter(&results_lock);
    bool taken = false;
    i64 chosen = chosen_suggestion_locked();
    if (chosen >= 0) {
        // The suggestion Up and Down moved to, as Enter takes it.
        taken = true;
        first = strbuf_from_str(suggestion_at_locked(chosen));
    } else if (matching_suggestion_store.count > 0) {
        Str shown = *(Str *)array_at(&matching_suggestion_store, sizeof(Str), 0);
        // Only once a name has been begun: after a bare "/" Tab still moves
        // on, as a shell with several candidates would not pick one.
        taken = completion_of_begun_name(strbuf_str(&ui->path_field), shown);
        if (taken) first = strbuf_from_str(shown);
    }
    os_lock_leave(&results_lock);
    // Taken after the lock, as Enter takes it.
    if (taken) ui->input_effects.accept_suggestion(strbuf_str(&first));
    os_free(first.data);
    return taken;
}

// Alt with a letter flips a mode, as editors' search panels bind them:
// Alt+C "A=a", Alt+W "W", Alt+R ".*", Alt+I "ign". Alt alone, not with Ctrl:
// Windows reports AltGr as Ctrl with Alt, and AltGr types on many layouts.
static bool mode_key_event(Window *window, const InputEvent *event) {
    if (event->action != ACTION_PRESSED) return false;
    if (!(ui->keys[KEY_ALT].flags & KEY_DOWN) || (ui->keys[KEY_CONTROL].flags & KEY_DOWN)) return false;
    switch (event->key) {
    case 'C': toggle_case_mode(window); return true;
    case 'W': toggle_word_mode(window); return true;
    case 'R': toggle_pattern_mode(window); return true;
    case 'I': toggle_ignore_mode(window); return true;
    default: return false;
    }
}

static void pass_to_field(InputEvent *event) {
    ui->saved_list_open = false;
    // Typing or moving in the field leaves the suggestions: Enter then
    // goes by the text, even before the new suggestions come.
    bool modifier = event->key == KEY_SHIFT || event->key == KEY_CONTROL || event->key == KEY_ALT ||
                    event->key == KEY_ALT_GRAPH;
    if (event->type == EVENT_CHARACTER || (event->action != ACTION_RELEASED && !modifier)) ui->suggestion_chosen = -1;
    TextField *field = ui->focused_field;
    if (field && field_key_event(field, event)) field_text_changed();
}

void on_input_event(InputEvent *event) {
    Window *window = event->window ? event->window : ui->window;
    switch (event->type) {
    case EVENT_POINTER:
        make_key_table();
        ui->keys[KEY_POINTER].x = event->x;
        ui->keys[KEY_POINTER].y = event->y;
        break;
    case EVENT_MOUSE_BUTTON:
        if (event->action == ACTION_RELEASED) {
            release_key(event->key);
        } else {
            if (event->key == KEY_MOUSE_LEFT) ui->left_press_was_double = event->double_click;
            if (event->key == KEY_MOUSE_RIGHT) ui->right_press_was_double = event->double_click;
            press_key(event->key, event->x, event->y);
        }
        break;
    case EVENT_KEY:
        if (event->action == ACTION_RELEASED) release_key(event->key);
        else press_key(event->key, 0, 0);
        break;
    default:
        break;
    }

    switch (event->type) {
    case EVENT_WHEEL:
        scroll_by_wheel(window, event->wheel);
        break;
    case EVENT_KEY:
        // Escape with the popup open only closes it.
        if (event->key == KEY_ESCAPE && event->action == ACTION_PRESSED && ui->saved_list_open) {
            ui->saved_list_open = false;
            redraw_requested = true;
            break;
        }
        if (mode_key_event(window, event)) break;
        if (!ui->saved_list_open && preview_key_event(event)) break;
        if (!ui->saved_list_open && list_key_event(event)) break;
        if (!ui->saved_list_open && suggestion_key_event(event)) break;
        if (event->key == KEY_ENTER && event->action == ACTION_PRESSED) {
            enter_in_path_field();
            break;
        }
        if (event->key == KEY_F5 && event->action == ACTION_PRESSED) {
            restart_search(true);
            break;
        }
        if (event->key == KEY_TAB && event->action == ACTION_PRESSED) {
            if (!accept_shown_completion()) switch_focus();
            break;
        }
        pass_to_field(event);
        // The folder of settings.txt: beside the executable, or the user's.
        if (event->key == KEY_ESCAPE && event->action == ACTION_PRESSED) {
            Str folder = settings_home_folder(&ui->settings);
            ClickResult r = folder_open_result(folder, ui->input_effects.shell_open(folder));
            show_click_result(&r);
        }
        break;
    case EVENT_CHARACTER:
        // The Escape key's own character (27) is not text: Escape opens the
        // executable's folder and leaves the query as it was.
        if (event->character != '\t' && event->character != '\n' && event->character != 27) {
            // Typing goes back to the query; a control character is no
            // typing (the systems send 3 after Ctrl+C, which the list takes).
            if (event->character >= 0x20 && event->character != 0x7F) ui->list_focused = false;
            pass_to_field(event);
        }
        break;
    case EVENT_FILES_DROPPED:
        // Done after the frame, like a click; the paths live only now.
        if (event->paths && event->paths[0]) ui_command_text(UI_CMD_DROP, str_cstr(event->paths));
        redraw_requested = true;
        break;
    case EVENT_MOVED:
        if (!portable && window) ui->input_effects.save_state(window);
        break;
    case EVENT_RESIZED:
        if (!window) break;
        if (!portable) ui->input_effects.save_state(window);
        compute_scaled_metrics(window->dpi);
        // Drawn from inside the event: while the border is dragged the main
        // loop does not run.
        ui->input_effects.draw(window);
        break;
    case EVENT_FOCUS:
        // Keys released while another window has the focus never report
        // their release here; a Ctrl left down would swallow every typed
        // character after the window comes back.
        if (!event->focused) release_held_keys();
        break;
    case EVENT_DPI_CHANGED:
        if (!window) break;
        if (!portable) ui->input_effects.save_state(window);
        {
            // The size the system suggests can be taller or wider than the
            // screen (96 to 192 dpi on a 1000-pixel screen): kept inside the
            // work area of the monitor nearest its centre, as at start-up.
            // A change back to a DPI whose offer had to be cut gives the size
            // from before the cut (dpi_change_rect).
            i64 x = event->x, y = event->y, w = event->width, h = event->height;
            Monitor *m = ui->input_effects.monitor_at ? ui->input_effects.monitor_at((i32)(x + w / 2), (i32)(y + h / 2))
                                                  : nullptr;
            if (m)
                dpi_change_rect(&ui->dpi_size, (i32)event->old_dpi, (i32)event->new_dpi, window->width,
                                window->height, &x, &y, &w, &h, m->work_x, m->work_y, m->work_width,
                                m->work_height);
            ui->input_effects.move_window(window, x, y, w, h, false);
        }
        compute_scaled_metrics(window->dpi);
        break;
    default:
        break;
    }
}
