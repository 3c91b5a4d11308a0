#include "app/main_init.h"

#include "app/command_line.h"
#include "app/frame_pacing.h"
#include "config/config_folders.h"
#include "config/portable.h"
#include "config/remembered_state.h"
#include "config/saved_lists.h"
#include "config/settings.h"
#include "core/arena.h"
#include "core/log.h"
#include "core/text.h"
#include "core/version.h"
#include "render/app_icon.h"
#include "render/draw.h"
#include "render/present.h"
#include "app/search_thread.h"
#include "search/shared.h"
#include "ui/click_note.h"
#include "ui/field_rows.h"
#include "ui/frame.h"
#include "ui/ignore_toggle.h"
#include "ui/pattern_toggle.h"
#include "ui/preview_pane.h"
#include "ui/word_toggle.h"
#include "ui/input.h"
#include "ui/search_request.h"
#include "ui/status_note.h"
#include "ui/tooltip.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"
#include "ui/window_title.h"

// Until the first frame names the folder (window_title_update).
static const char window_title[] = "Trawlix " TRAWLIX_VERSION_TEXT;

i32 main_init(void) {
    // Scratch memory of the interface thread, emptied after every frame.
    arena_init(&frame_arena, os_physical_memory() / 4, (u64)1 << 20);
    // The interface's state, which everything in ui/ reaches through `ui`.
    if (UiState *state = ui_state_create()) ui = state;

    // A monitor to open on; without one there is nothing to show.
    Monitor *monitor = os_primary_monitor();
    if (!monitor) {
        log_print("[%s:%i] ", __func__, __LINE__);
        log_print("WTF no monitor!\n");
        return 1;
    }

    // Portable mode from the executable's name, then (unless portable) the
    // placement and case mode the last run remembered.
    portable = name_is_portable(os_exe_name());
    if (!portable) {
        remove_left_temporaries();
        load_remembered_state(&ui->search_modes);
    }
    // A remembered size larger than the screen is cut before the window
    // (and its pixel buffer) exists, and the file says so from now on.
    const RememberedStart &start = remembered_start;
    bool refitted = start.loaded && fit_start_placement(os_monitor_at(start.x, start.y));

    // A first start opens 0.4 x 0.9 of the work area, centred.
    i32 x = remembered_start.x, y = remembered_start.y;
    i32 width = remembered_start.width, height = remembered_start.height;
    if (!remembered_start.loaded) {
        width = (i32)((f64)monitor->work_width * 0.4);
        height = (i32)((f64)monitor->work_height * 0.9);
        x = WINDOW_POS_DEFAULT;
        y = WINDOW_POS_DEFAULT;
    }

    // The window, then kept inside the work area of its monitor (a
    // remembered place may lie on a monitor that is gone).
    ui->window = os_create_window(x, y, width, height, clear_colour, STR_LIT(window_title),
                                  WINDOW_FLAG_SOFTWARE_BUFFER);
    if (!ui->window) {
        log_print("[%s:%i] ", __func__, __LINE__);
        log_print("WTF failed to open window!\n");
        return 1;
    }
    os_fit_window_to_monitor(ui->window, true);
    // The icon the task bar and the window switcher show (on Windows the
    // executable's own).
    set_app_window_icon(ui->window);

    // Events reach the interface from here on.
    os_set_event_callback(on_input_event);

    // The lock shared with the search thread, and the event that wakes
    // it for a request.
    os_lock_init(&results_lock);
    os_event_init(&search_wake);

    // Pacing from the primary monitor's refresh rate.
    i32 frame_period_us = frame_period_for(pacing_hz(monitor->refresh_rate));

    // The fields, the result stores, the saved lists and the cursors.
    fields_init();
    file_store = array_make(sizeof(SearchFile), FILE_STORE_CAP);
    hit_store = array_make(sizeof(SearchHit), HIT_STORE_CAP);
    saved_lists_init(&ui->saved_lists, &ui->path_field, &ui->query_field, &ui->globs_field);
    matching_suggestion_store = array_make(sizeof(Str), SUGGESTION_STORE_CAP);
    other_suggestion_store = array_make(sizeof(Str), SUGGESTION_STORE_CAP);
    cursor_list_init();

    // Settings (not in portable mode), then defaults and the font always.
    load_settings(&ui->settings);
    status_note_settings_problems();
    ignore_toggle_init();
    pattern_toggle_init();
    word_toggle_init();
    preview_pane_init();
    // The cut size is written once the settings and the toggles hold what
    // the file said, so that the rewrite keeps the ign, ".*", "W" and pane bytes.
    if (refitted) save_remembered_state(ui->window, ui->search_modes, ui->settings, preview_remembered());

    // The saved lists, whose first lines refill the fields, then the
    // command line, whose folder and query win over them.
    if (!portable) {
        load_saved_list(&ui->saved_lists.paths, ui->settings);
        load_saved_list(&ui->saved_lists.queries, ui->settings);
        load_saved_list(&ui->saved_lists.globs, ui->settings);
    }
    read_command_line();

    // Saved marks for both fields, and the focus: the query with its whole
    // text selected, or an empty path field.
    refresh_saved_marks(&ui->path_field);
    refresh_saved_marks(&ui->query_field);
    refresh_saved_marks(&ui->globs_field);
    focus_at_start();

    // The search thread; search_requested starts true, so it searches what
    // the fields hold at once, with what the settings ask of every search.
    os_lock_enter(&results_lock);
    post_search_order_locked();
    os_lock_leave(&results_lock);
    os_start_thread(search_thread_main, 0);

    // A cleared window at once.
    clear_buffer(&ui->window->pixel_buffer, clear_colour);
    present_window(ui->window);

    // Text metrics for the window's DPI.
    compute_scaled_metrics(ui->window->dpi);

    return run_main_loop(ui->window, frame_period_us);
}

static bool pointer_inside(const Window *window) {
    i64 px = key_states[KEY_POINTER].x, py = key_states[KEY_POINTER].y;
    return px >= window->client_x && px < window->client_x + window->client_width && py >= window->client_y &&
           py < window->client_y + window->client_height;
}

// One frame per iteration, paced by frame_pacing_step. Between frames the
// loop sleeps in os_wait_for_input until input arrives, the search side wakes
// it (notify_interface), or the time is up; input is pumped as soon as it
// arrives, so a key starts its search at once, even when its frame has to
// wait for the period to end.
i32 run_main_loop(Window *window, i32 frame_period_us) {
    ui->saved_lists.writes_deferred = true;
    FramePacing pacing = frame_pacing_make(frame_period_us);
    u64 loop_start = os_now_ticks();
    u64 seen_raised = search_requests_raised.load();
    for (;;) {
        arena_reset(&frame_arena);
        // Key edges last until the frame that can act on them is drawn.
        end_input_frame();
        i32 messages = 0;
        for (;;) {
            u64 request_before = search_status.request.load();
            messages += os_pump_messages();
            if (!(window->flags & WINDOW_ALIVE)) {
                flush_saved_lists();
                return 0;
            }
            if (pointer_inside(window)) os_set_cursor(1);
            u64 raised = search_requests_raised.load();
            bool newly_raised = raised != seen_raised;
            seen_raised = raised;
            u64 now_ticks = os_now_ticks();
            i64 now_us = (i64)os_ticks_to_us(now_ticks - loop_start);
            // A note's time is up: the frame that hides it.
            if (status_note_expiry_due(now_ticks)) redraw_requested = true;
            // The pointer has rested on a toggle or a label: the frame with its tip.
            if (tooltip_due(now_ticks)) redraw_requested = true;
            // A clicked file's opener has failed since: the frame with its note.
            if (click_note_follow_up()) redraw_requested = true;
            // The pointer has rested on a hit: the frame that selects it for the pane.
            if (preview_rest_due(now_ticks)) redraw_requested = true;
            PacingStep step = frame_pacing_step(&pacing, now_us, messages > 0 || redraw_requested.load(),
                                                newly_raised, request_before, interface_woken_request.load());
            if (step.draw) {
                frame_pacing_drawn(&pacing, now_us);
                break;
            }
            os_wait_for_input((u64)step.wait_us);
        }
        // A request raised while the frame is being built stays for the next.
        redraw_requested = false;
        draw_frame(window);
        window_title_update(window);
        // A field's text that could not be kept says so, as a star does.
        if (DynArray *failed = flush_saved_lists()) show_save_failed(saved_list_file_name(failed));
    }
}
