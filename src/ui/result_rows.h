// How one row of the result list looks: a file's header (name, then its
// folder) and a hit (":<line> " right-aligned within its file's group, then
// the line's text with every occurrence of the query highlighted, brought
// into view when the match lies beyond the row's width). Drawing only: the
// list in frame.cpp lays the rows out and acts on clicks. Interface thread
// only; the records are read under results_lock.
#pragma once

#include "search/shared.h"
#include "ui/frame.h"
#include "ui/match_rule.h"

// Text drawn at a row's top edge with the frame's font metrics; its width.
i64 row_text_at(FrameLayout *layout, i64 x, i64 row_top, u32 colour, Str text);
// The width of text drawn with the list's font.
i64 row_text_width(Str text);

// The matches of the current query in a hit's text by the search's own rule
// (the query field and search_modes: ".*", W and A=a), made once per query
// and modes in ui->highlight.
i64 hit_text_matches(Str text, MatchSpan *out, i64 max);

// The byte from which a hit's text is drawn so that its first match shows
// in avail pixels: 0 when the text up to the match's end fits, else the
// start of the code point from which about lead pixels of text precede the
// match.
u64 hit_text_view_start(Str text, MatchSpan first, i64 avail, i64 lead);

// The background rectangles of spans (ascending, within text) drawn from
// pen x at row_top, each widened by pad on both sides, up to the first that
// starts at or right of right. Returns how many were written (at most max).
i64 span_highlight_rects(Str text, const MatchSpan *spans, i64 found, i64 x, i64 row_top, i64 row_h, i64 right,
                         i64 pad, Rect *out, i64 max);

// The decimal digits of the largest line number in the group (a header and
// its file's hits) that hit_store's record at index belongs to; at least 1.
i32 group_line_digits(const DynArray *hits, i64 index);

void draw_header_row(FrameLayout *layout, const ListGeometry *list, i64 row_top, const SearchFile *file,
                     Str path_text);
void draw_hit_row(FrameLayout *layout, const ListGeometry *list, i64 row_top, const SearchHit *hit, bool hovered);
