// The keyboard in the result list: the selected hit, how keys move it
// (headers skipped, by page, to either end), the scroll that keeps it in
// view, and the bound that keeps the last record at the list's bottom.
// Interface thread only; the records are read under results_lock.
#pragma once

#include "search/shared.h"

// ui->list_focused: the keyboard is in the list (the query field keeps the
// focus the search thread sees); set by Down from the query field, cleared
// by Up from the first hit, Escape, typing, or any focus change.

// The selected record's index in hit_store, or -1 when there is none (no
// selection, or the records belong to another request now).
i64 result_selection_index_locked(void);
// The same, a file header included (one selected by a click on it).
i64 result_selected_record_locked(void);
void result_selection_set_locked(i64 index);
void result_selection_clear(void);

// Index of the hit delta hits away from from (negative: up), headers
// skipped, stopping at the first and last hit; -1 when there is no hit.
i64 hit_step(const DynArray *hits, i64 from, i64 delta);
i64 first_hit_index(const DynArray *hits);
i64 last_hit_index(const DynArray *hits);
// The largest scroll that still fills the list: the last record on the
// bottom row. The list adds a header row on top when its first record is a
// hit, which the bound allows for.
i64 scroll_max(const DynArray *hits, i64 rows);
// The scroll nearest to scroll that shows the record at index.
i64 scroll_showing(const DynArray *hits, i64 scroll, i64 index, i64 rows);

// A key press or repeat for the list; true when the list took it.
bool list_key_event(InputEvent *event);
