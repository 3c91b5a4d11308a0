#include "ui/ui_state.h"

#include "commands/click_command.h"
#include "config/remembered_state.h"
#include "config/settings.h"
#include "render/font_metrics.h"
#include "ui/frame.h"
#include "ui/text_field.h"

// The window's place and the modes, with the settings they are told against.
static void save_window_state(Window *window) {
    save_remembered_state(window, ui->search_modes, ui->settings, preview_remembered());
}

static UiState fresh_state(void) {
    UiState s{};
    s.font_size_px = 14;
    s.line_height_px = 15;
    s.text_y_offset_px = 12;
    s.list_rows_shown = 1;
    s.selected = -1;
    s.suggestion_chosen = -1;
    s.input_effects = {os_open_path, os_move_window, save_window_state, draw_frame, apply_suggestion,
                       os_monitor_at};
    s.clipboard_io = {os_clipboard_set_text, os_clipboard_get_text, os_primary_set_text, os_primary_get_text};
    s.command_effects = {run_checked_click, apply_suggestion, go_up_one_folder, search_dropped_path};
    s.tooltip.now_ticks = os_now_ticks;
    return s;
}

static UiState first_state = fresh_state();
UiState *ui = &first_state;

UiState *ui_state_create(void) {
    UiState *s = (UiState *)os_alloc(sizeof(UiState));
    if (s) *s = fresh_state();
    return s;
}

void fields_init(void) {
    ui->path_field = StrBuf{};
    ui->query_field = StrBuf{};
    ui->globs_field = StrBuf{};
    strbuf_grow(&ui->path_field, FIELD_CAP);
    strbuf_grow(&ui->query_field, FIELD_CAP);
    strbuf_grow(&ui->globs_field, FIELD_CAP);
}

int field_index(const TextField *field) {
    return field == &ui->path_field ? 0 : field == &ui->globs_field ? 2 : 1;
}

void ui_state_reset(void) {
    ui_commands_clear();
    field_history_clear();
    for (FieldHistory &h : ui->histories) {
        os_free(h.undo.items);
        os_free(h.redo.items);
    }
    os_free(ui->commands.items);
    os_free(ui->cursor_list.items);
    ui->cursor_list = DynArray{};
    os_free(ui->changed_keys.items);
    os_free(ui->note.data);
    os_free(ui->note_short.data);
    os_free(ui->title_text.data);
    os_free(ui->title_path.data);
    os_start_watch_close(&ui->watched_click.watch);
    match_rule_free(&ui->highlight);
    UiState s = fresh_state();
    s.settings = ui->settings;
    s.path_field = ui->path_field;
    s.query_field = ui->query_field;
    s.globs_field = ui->globs_field;
    s.focused_field = ui->focused_field == &ui->path_field    ? &ui->path_field
                      : ui->focused_field == &ui->query_field ? &ui->query_field
                      : ui->focused_field == &ui->globs_field ? &ui->globs_field
                                                              : nullptr;
    s.search_modes = ui->search_modes;
    s.saved_lists = ui->saved_lists;
    s.window = ui->window;
    s.font_size_px = ui->font_size_px;
    s.line_height_px = ui->line_height_px;
    s.text_y_offset_px = ui->text_y_offset_px;
    // The reader's thread lives on; what it read is its own to reuse.
    s.preview.reader = ui->preview.reader;
    preview_text_free(&ui->preview.text);
    os_free(ui->preview.path.data);
    *ui = s;
    cursor_list_init();
}

i64 *result_scroll_locked(void) {
    u64 taken = search_requests_taken.load();
    if (taken != ui->result_scroll_request) {
        ui->result_scroll_request = taken;
        ui->result_scroll = 0;
        ui->result_scroll_edit = row_moves.edit;
    }
    // The rows moved by an update in place: the scroll stays on its row.
    if (ui->result_scroll_edit != row_moves.edit) {
        if (ui->result_scroll_edit + 1 == row_moves.edit) ui->result_scroll = row_moves_map_locked(ui->result_scroll);
        ui->result_scroll_edit = row_moves.edit;
    }
    return &ui->result_scroll;
}

void compute_scaled_metrics(i32 dpi) {
    ui->font_size_px = dpi_scale(ui->settings.font_size, dpi);
    ui->line_height_px = dpi_scale(ui->settings.line_height, dpi);
    ui->text_y_offset_px = dpi_scale(ui->settings.text_y_offset, dpi);
    // Works from the two pixel sizes just scaled, so it has to follow them; it replaces the scaled
    // offset.
    if (ui->settings.text_y_offset_from_font)
        ui->text_y_offset_px = font_baseline_px(ui->font_size_px, ui->line_height_px);
}
