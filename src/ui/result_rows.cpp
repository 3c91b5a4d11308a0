#include "ui/result_rows.h"

#include "app/app_state.h"
#include "config/settings.h"
#include "render/text_draw.h"
#include "ui/style.h"

i64 row_text_at(FrameLayout *l, i64 x, i64 row_top, u32 colour, Str text) {
    return draw_text(l->buffer, x, (i32)(row_top + text_y_offset_px), font_size_px, line_height_px, colour, text).width;
}

void draw_header_row(FrameLayout *l, const ListGeometry *, i64 y, const SearchFile *file, Str path_text) {
    i64 w = row_text_at(l, l->px.list_margin, y, ui_colour(COL_HEADER_NAME), file->name);
    Str folder = header_folder_text(file->folder, path_text, show_full_paths);
    row_text_at(l, l->px.list_margin + font_size_px / 2 + w, y, ui_colour(COL_HEADER_FOLDER), folder);
}

// ":<line> " in a caller's buffer of at least 16 bytes.
static Str line_prefix(char *buf, i32 line) {
    char digits[12];
    u32 n = 0;
    u32 v = line < 0 ? 0 : (u32)line;
    do {
        digits[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    u64 len = 0;
    buf[len++] = ':';
    while (n) buf[len++] = digits[--n];
    buf[len++] = ' ';
    return Str{len, buf};
}

void draw_hit_row(FrameLayout *l, const ListGeometry *, i64 y, const SearchHit *hit, bool hovered) {
    char prefix[16];
    i64 x = l->px.list_margin + l->px.hit_indent;
    x += row_text_at(l, x, y, ui_colour(COL_LINE_NUMBER), line_prefix(prefix, hit->line));
    row_text_at(l, x, y, ui_colour(hovered ? COL_HOVERED : COL_HIT_TEXT), hit->text);
}
