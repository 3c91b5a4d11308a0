#include "app/main_init.h"

#include "app/app_state.h"
#include "app/command_line.h"
#include "config/portable.h"
#include "config/remembered_state.h"
#include "config/saved_lists.h"
#include "config/settings.h"
#include "core/arena.h"
#include "core/log.h"
#include "core/text.h"
#include "core/version.h"
#include "render/draw.h"
#include "render/present.h"
#include "app/search_thread.h"
#include "search/shared.h"
#include "ui/frame.h"
#include "ui/ignore_toggle.h"
#include "ui/input.h"
#include "ui/text_field.h"

static const char window_title[] = "Trawlix  |  " TRAWLIX_VERSION_TEXT;

i32 main_init(void) {
    // 1. Scratch memory of the interface thread.
    arena_init(&frame_arena, os_physical_memory() / 4, (u64)1 << 20);

    // 2. A monitor to open on.
    Monitor *monitor = os_primary_monitor();
    if (!monitor) {
        log_print("[%s:%i] ", __func__, __LINE__);
        log_print("WTF no monitor!\n");
        return 1;
    }

    // 3, 4. Portable mode, then what the last run remembered.
    portable = name_is_portable(os_exe_name());
    if (!portable) load_remembered_state();

    // 5. A first start opens 0.4 x 0.9 of the work area, centred.
    i32 x = window_start_x, y = window_start_y;
    i32 width = window_start_width, height = window_start_height;
    if (!state_loaded) {
        width = (i32)((f64)monitor->work_width * 0.4);
        height = (i32)((f64)monitor->work_height * 0.9);
        x = WINDOW_POS_DEFAULT;
        y = WINDOW_POS_DEFAULT;
    }

    // 6, 7. The window, kept inside the work area.
    the_window = os_create_window(x, y, width, height, clear_colour, STR_LIT(window_title),
                                  WINDOW_FLAG_SOFTWARE_BUFFER);
    if (!the_window) {
        log_print("[%s:%i] ", __func__, __LINE__);
        log_print("WTF failed to open window!\n");
        return 1;
    }
    os_fit_window_to_monitor(the_window, true);

    // 8. Events reach the interface from here on.
    os_set_event_callback(on_input_event);

    // 9. The lock shared with the search thread, and the event that wakes
    // it for a request.
    os_lock_init(&results_lock);
    os_event_init(&search_wake);

    // 10. Pacing from the primary monitor's refresh rate.
    refresh_hz = pacing_hz(monitor->refresh_rate);
    frame_period_us = frame_period_for(refresh_hz);

    // 11. The stores, in order.
    fields_init();
    file_store = array_make(sizeof(SearchFile), FILE_STORE_CAP);
    hit_store = array_make(sizeof(SearchHit), HIT_STORE_CAP);
    saved_lists_init();
    matching_suggestion_store = array_make(sizeof(Str), SUGGESTION_STORE_CAP);
    other_suggestion_store = array_make(sizeof(Str), SUGGESTION_STORE_CAP);
    cursor_list_init();

    // 12. Settings (not in portable mode), then defaults and the font always.
    load_settings();
    ignore_toggle_init();

    // 13, 14. Saved lists, then the command line over them.
    if (!portable) {
        load_saved_list(&saved_paths);
        load_saved_list(&saved_queries);
    }
    read_command_line();

    // 15. Marks, and the query focused with its whole text selected.
    refresh_saved_marks(&path_field);
    refresh_saved_marks(&query_field);
    focused_field = &query_field;
    set_single_cursor(0, (i32)query_field.len);

    // 16. The search thread; search_requested starts true.
    os_start_thread(search_thread_main, 0);

    // 17. A cleared window at once.
    clear_buffer(&the_window->pixel_buffer, clear_colour);
    present_window(the_window);

    // 18. Text metrics for the window's DPI.
    compute_scaled_metrics(the_window->dpi);

    // 19. The paced loop.
    return run_main_loop(the_window);
}

i32 run_main_loop(Window *window) {
    for (;;) {
        u64 frame_start = os_now_ticks();
        arena_reset(&frame_arena);
        end_input_frame();
        i32 messages = os_pump_messages();
        if (!(window->flags & WINDOW_ALIVE)) return 0;
        i64 px = key_states[KEY_POINTER].x, py = key_states[KEY_POINTER].y;
        if (px >= window->client_x && px < window->client_x + window->client_width && py >= window->client_y &&
            py < window->client_y + window->client_height)
            os_set_cursor(1);
        if (messages > 0 || redraw_requested.load()) {
            redraw_requested = false;
            draw_frame(window);
        }
        i64 elapsed = (i64)os_ticks_to_us(os_now_ticks() - frame_start);
        i64 remaining = frame_period_us - elapsed;
        if (remaining > 0) os_sleep_ms((u32)(remaining / 1000));
    }
}
