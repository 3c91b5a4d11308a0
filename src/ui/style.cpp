#include "ui/style.h"

#include "core/dpi.h"

static UiStyle make_style(void) {
    UiStyle s{};
    u32 *c = s.colours;
    c[COL_FIELD_FOCUSED_BG] = 0xFF333333;
    c[COL_LABEL] = 0xFFFFFFFF;
    c[COL_FIELD_TEXT] = 0x99FFFFFF;
    c[COL_FIELD_TEXT_FOCUSED] = 0xEEFFFFFF;
    c[COL_FIELD_TEXT_HOVERED] = 0xFFFFFFFF;
    c[COL_COMPLETION] = 0xFF888888;
    c[COL_SEPARATOR] = 0xFF555555;
    c[COL_CARET] = 0xCCFFFFFF;
    c[COL_SELECTION_FILL] = 0x33FFFFFF;
    c[COL_TOGGLE_BG] = 0x11FFFFFF;
    c[COL_TOGGLE_BG_HOVERED] = 0x33FFFFFF;
    c[COL_TOGGLE_OFF_TEXT] = 0x66FFFFFF;
    c[COL_TOGGLE_OFF_TEXT_HOVERED] = 0x99FFFFFF;
    c[COL_TOGGLE_OFF_BORDER] = 0x33FFFFFF;
    c[COL_TOGGLE_ON] = 0xFFFFFFFF;
    c[COL_POPUP_TEXT] = 0xBBFFFFFF;
    c[COL_POPUP_TEXT_HOVERED] = 0xFFFFFFFF;
    c[COL_STAR_EMPTY] = 0x44FFFFFF;
    c[COL_STAR_EMPTY_HOVERED] = 0x99FFFFFF;
    c[COL_STAR_FILLED] = 0xFFFFFF00;
    c[COL_STAR_FILLED_HOVERED] = 0xFFFF0000;
    c[COL_HOVERED] = 0xFF00FF00;
    c[COL_UP_ROW] = 0xFF888888;
    c[COL_SUGGESTION_MATCHING] = 0xFFBBFFFF;
    c[COL_SUGGESTION_OTHER] = 0xFF559999;
    c[COL_HEADER_NAME] = 0xFFFFFF00;
    c[COL_HEADER_FOLDER] = 0xFF888888;
    c[COL_LINE_NUMBER] = 0xFF00FFFF;
    c[COL_HIT_TEXT] = 0xFFFFFFFF;
    c[COL_RUNNING_BORDER] = 0xFFFFFF00;
    c[COL_SCROLL_TRACK] = 0xFF333333;
    c[COL_SCROLL_THUMB] = 0xFF666666;
    c[COL_SCROLL_THUMB_EDGE] = 0xFFAAAAAA;
    c[COL_SCROLL_GRIP] = 0xFFCCCCCC;
    c[COL_MATCH_BG] = 0xFF8A5A00;
    c[COL_CUT_MARK] = 0xFF7799CC;
    c[COL_FIELD_HINT] = 0x55FFFFFF;
    c[COL_STATUS] = 0xFFAAAAAA;
    c[COL_STATUS_BUSY] = 0xFFFFFF00;
    c[COL_STATUS_WARNING] = 0xFFFFA040;
    c[COL_STATUS_ERROR] = 0xFFFF6060;
    c[COL_SELECTED_ROW] = 0xFF26405C;
    c[COL_SCROLL_THUMB_ACTIVE] = 0xFF7A7A7A;
    c[COL_TOOLTIP_BG] = 0xFF2B2B2B;
    c[COL_TOOLTIP_BORDER] = 0xFF888888;
    c[COL_TOOLTIP_TEXT] = 0xFFDDDDDD;
    c[COL_PREVIEW_BG] = 0xFF141414;
    c[COL_PREVIEW_HEADER_BG] = 0xFF262626;
    c[COL_PREVIEW_HIT_LINE] = 0xFF26405C;
    c[COL_DIVIDER] = 0xFF444444;
    c[COL_DIVIDER_ACTIVE] = 0xFF888888;
    c[COL_PREVIEW_FOCUS] = 0xFF5588BB;
    UiLengths *n = &s.lengths;
    n->row_pad_y = 4;
    n->field_pad_x = 6;
    n->button_pad_x = 5;
    n->button_gap = 2;
    n->line_width = 1;
    n->border_width = 2;
    n->popup_pad_y = 2;
    n->list_margin = 10;
    n->hit_indent = 20;
    n->scroll_bar_width = 10;
    n->grip_height = 2;
    n->grip_inset = 4;
    n->match_pad_x = 1;
    n->cut_lead = 60;
    n->status_gap = 12;
    n->divider_height = 6;
    return s;
}

const UiStyle ui_style = make_style();

UiLengths ui_lengths_scaled(i32 dpi) {
    const UiLengths &b = ui_style.lengths;
    auto sc = [dpi](i32 n) { return dpi_scale(n, dpi); };
    UiLengths o{};
    o.row_pad_y = sc(b.row_pad_y);
    o.field_pad_x = sc(b.field_pad_x);
    o.button_pad_x = sc(b.button_pad_x);
    o.button_gap = sc(b.button_gap);
    o.line_width = sc(b.line_width);
    o.border_width = sc(b.border_width);
    o.popup_pad_y = sc(b.popup_pad_y);
    o.list_margin = sc(b.list_margin);
    o.hit_indent = sc(b.hit_indent);
    o.scroll_bar_width = sc(b.scroll_bar_width);
    o.grip_height = sc(b.grip_height);
    o.grip_inset = sc(b.grip_inset);
    o.match_pad_x = sc(b.match_pad_x);
    o.cut_lead = sc(b.cut_lead);
    o.status_gap = sc(b.status_gap);
    o.divider_height = sc(b.divider_height);
    return o;
}
