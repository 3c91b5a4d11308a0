// The interface's own modes that outlive a frame, back to their start for
// every test: the list's keyboard selection, the scrolls, the drag, the
// queued commands and the fields' histories.
#pragma once

#include "ui/field_rows.h"
#include "ui/frame.h"
#include "ui/input.h"
#include "ui/interact.h"
#include "ui/result_selection.h"
#include "ui/text_field.h"
#include "ui/ui_commands.h"

static inline void reset_interface_modes() {
    ui_commands_clear();
    field_history_clear();
    result_selection_clear();
    list_rows_shown = 1;
    popup_scroll = 0;
    suggestion_scroll = 0;
    ui_set_active_id(0);
    left_press_was_double = false;
}
