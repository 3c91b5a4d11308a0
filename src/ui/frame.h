// The frame: the whole window drawn in one immediate-mode pass, with the
// field rows, the suggestion and result list and the scroll bar, plus the
// layout arithmetic it uses (pure functions, tested on their own).
// Interface thread only.
#pragma once

#include "platform/os.h"
#include "render/draw.h"
#include "ui/style.h"

// The per-frame layout record shared with the field rows.
struct FrameLayout {
    UiLengths px;      // the style's lengths at the window's DPI
    bool stop;         // a field row took over the rest of the window (popup)
    Rect row;          // the row being laid out; its y moves down
    bool click_taken;  // one click acts at most once per frame
    Point mouse;       // pointer in window pixels
    Window *window;
    PixelBuffer *buffer;
    Rect clip;         // the whole buffer
};

// The frame's layout for a window: scaled lengths, the first row, the
// pointer in window pixels.
FrameLayout frame_layout_make(Window *window, Point pointer_screen, i32 line_height);

// Where the result list starts in a window of this DPI while no popup is
// open: below the path, query and Files rows.
i64 list_top_for(i32 dpi, i32 line_height);

// Geometry of the list area below the field rows.
struct ListGeometry {
    i32 list_top, visible, content;
    bool show_bar;
    i32 reserve;           // width kept free for the scroll bar and its separator
    i32 scroll_bar_width;  // the style's, scaled
};
ListGeometry list_geometry(i32 dpi, i64 client_height, i32 list_top, i32 line_height, i64 hit_count);

struct ScrollBarGeometry {
    Rect separator, track, thumb;
    Rect grips[3];
};
// The thumb spans the visible share of the records but keeps at least
// scroll_thumb_min_length; its top moves over the rest of the track as the
// scroll goes from 0 to max_scroll.
ScrollBarGeometry scroll_bar_geometry(const FrameLayout *layout, const ListGeometry *list, i64 client_width,
                                      i64 scroll, i32 line_height, i64 max_scroll);
i32 scroll_thumb_min_length(const ListGeometry *list, i32 line_height);
// The scroll that puts the thumb's top at thumb_top (a drag), rounded and
// bounded by 0 and max_scroll.
i64 scroll_for_thumb_top(const ListGeometry *list, i64 thumb_top, i64 thumb_h, i64 max_scroll);

// The folder shown after a header's file name: relative to the searched
// folder's parent unless full paths are asked for, without its last slash.
Str header_folder_text(Str folder, Str path_text, bool full_paths);

void draw_frame(Window *window);
// Puts a folder suggestion into the path field (Enter, Tab or a click).
void apply_suggestion(Str text);
// The folder a dropped path names (the path itself, or a file's folder) goes
// into the path field, and the current query searches it.
void search_dropped_path(Str path);
// The steps after the path field's text was replaced outside the editing
// keys: saved mark, saved list, emptied results, a new search.
void path_text_replaced(void);
// The "<-" row: the path field goes up one folder.
void go_up_one_folder(void);
