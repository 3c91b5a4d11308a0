// How one row of the result list looks: a file's header (name, then its
// folder) and a hit (":<line> " then the line's text). Drawing only: the list
// in frame.cpp lays the rows out and acts on clicks. Interface thread only;
// the records are read under results_lock.
#pragma once

#include "search/shared.h"
#include "ui/frame.h"

// Text drawn at a row's top edge with the frame's font metrics; its width.
i64 row_text_at(FrameLayout *layout, i64 x, i64 row_top, u32 colour, Str text);

void draw_header_row(FrameLayout *layout, const ListGeometry *list, i64 row_top, const SearchFile *file,
                     Str path_text);
void draw_hit_row(FrameLayout *layout, const ListGeometry *list, i64 row_top, const SearchHit *hit, bool hovered);
