#include "ui/preview_pane.h"

#include "commands/click_command.h"
#include "config/portable.h"
#include "config/settings.h"
#include "core/arena.h"
#include "core/text.h"
#include "render/text_draw.h"
#include "ui/field_rows.h"
#include "ui/input.h"
#include "ui/interact.h"
#include "ui/result_rows.h"
#include "ui/result_selection.h"
#include "ui/tooltip.h"
#include "ui/ui_commands.h"
#include "ui/ui_state.h"

enum : u32 { PREVIEW_DIVIDER_ID = 8 };

// ---- Geometry ----------------------------------------------------------------

PreviewGeometry preview_geometry(const UiLengths &px, i64 list_top, i64 client_width, i64 client_height,
                                 i32 line_height, bool shown, i32 share) {
    PreviewGeometry g{};
    g.list_bottom = client_height;
    g.list_top = list_top;
    if (!shown || line_height <= 0) return g;
    i64 area = client_height - list_top;
    i64 min_list = (i64)PREVIEW_MIN_LIST_ROWS * line_height;
    i64 min_pane = px.divider_height + line_height + (i64)PREVIEW_MIN_TEXT_ROWS * line_height;
    // At 640 x 480 and large scales the pane gives way before the list does.
    if (area - min_list < min_pane) return g;
    if (share < PREVIEW_SHARE_MIN) share = PREVIEW_SHARE_MIN;
    if (share > PREVIEW_SHARE_MAX) share = PREVIEW_SHARE_MAX;
    i64 pane = area * share / 1000;
    if (pane < min_pane) pane = min_pane;
    if (pane > area - min_list) pane = area - min_list;
    i64 top = client_height - pane;
    g.shown = true;
    g.list_bottom = top;
    g.divider = Rect{0, top, client_width, px.divider_height};
    g.header = Rect{0, top + px.divider_height, client_width, line_height};
    i64 text_top = g.header.y + g.header.h;
    g.text = Rect{0, text_top, client_width, client_height - text_top};
    g.rows = g.text.h / line_height;
    return g;
}

i32 preview_share_for_divider(i64 y, i64 list_top, i64 client_height) {
    i64 area = client_height - list_top;
    if (area <= 0) return PREVIEW_SHARE_DEFAULT;
    i64 share = (client_height - y) * 1000 / area;
    if (share < PREVIEW_SHARE_MIN) share = PREVIEW_SHARE_MIN;
    if (share > PREVIEW_SHARE_MAX) share = PREVIEW_SHARE_MAX;
    return (i32)share;
}

// ---- State -------------------------------------------------------------------

void preview_pane_init(void) {
    PreviewPane *p = &ui->preview;
    if (remembered_start.preview == REMEMBERED_PREVIEW_HIDDEN) p->shown = false;
    else if (remembered_start.preview == REMEMBERED_PREVIEW_SHOWN) p->shown = true;
    u16 share = remembered_start.preview_share;
    if (share >= PREVIEW_SHARE_MIN && share <= PREVIEW_SHARE_MAX) p->share = share;
}

RememberedPane preview_remembered(void) {
    return RememberedPane{ui->preview.shown, ui->preview.share};
}

static void remember(Window *window) {
    if (!portable && window) save_remembered_state(window, ui->search_modes, ui->settings, preview_remembered());
}

void preview_toggle(Window *window) {
    ui->preview.shown = !ui->preview.shown;
    ui->preview.focused = false;
    remember(window);
    redraw_requested = true;
}

static u32 tab_width(void) {
    i32 w = ui->settings.tab_width;
    return w < 1 ? 1 : w > 16 ? 16 : (u32)w;
}

static bool inside(Rect r, Point p) { return p.x >= r.x && p.x < r.x + r.w && p.y >= r.y && p.y < r.y + r.h; }

void preview_frame_start(FrameLayout *l) {
    PreviewPane *p = &ui->preview;
    p->hovered = -1;
    if ((key_states[KEY_MOUSE_LEFT].flags & KEY_PRESSED) && !inside(p->rect, l->mouse)) p->focused = false;
}

// ---- Reading -----------------------------------------------------------------

static void read_ready(void) {
    redraw_requested = true;
    os_wake_interface();
}

static void post_read(PreviewSpot spot, bool check) {
    PreviewPane *p = &ui->preview;
    if (!p->reader) p->reader = preview_reader_create(read_ready);
    if (!p->reader) return;
    PreviewRequest r{};
    // Views: the reader copies them. The hit's line is checked by the rule
    // of the search that found it: the order posted last, under the lock it
    // is posted under.
    r.path = StrBuf{p->path.len, p->path.data, p->path.len};
    r.spot = spot;
    r.check_match = check;
    r.budget = PREVIEW_BUDGET;
    os_lock_enter(&results_lock);
    const SearchRequest &s = posted_order.search;
    r.query = StrBuf{s.query.len, (char *)s.query.data, s.query.len};
    r.case_sensitive = s.case_sensitive;
    r.pattern = s.query_kind == QUERY_PATTERN;
    r.whole_word = s.whole_word;
    r.binary_as_text = s.binary_files == BINARY_TEXT;
    p->posted_serial = preview_reader_post(p->reader, &r);
    os_lock_leave(&results_lock);
    if (check) p->hit_serial = p->posted_serial;
    p->just_posted = true;
}

static u64 known(i32 v) { return v <= 0 || v == INT32_MAX ? 0 : (u64)v; }

static void post_hit_read(void) {
    PreviewPane *p = &ui->preview;
    PreviewSpot spot{known(p->hit.line), p->hit.byte_offset < 0 ? 0 : (u64)p->hit.byte_offset, known(p->hit.column)};
    // An offset past what 32 bits hold is not the match's: the line is found by counting.
    if (p->hit.byte_offset == INT32_MAX) spot.column = 0;
    post_read(spot, true);
}

bool preview_hit_place_unknown(const SearchHit *hit) { return hit->byte_offset == INT32_MAX; }

static bool same_hit(const SearchHit *a, const SearchHit *b) {
    return a->file == b->file && a->line == b->line && a->column == b->column && a->byte_offset == b->byte_offset;
}

static u64 elapsed_ms(u64 since, u64 now) { return os_ticks_to_us(now - since) / 1000; }

void preview_follow_locked(void) {
    PreviewPane *p = &ui->preview;
    i64 hovered = p->hovered;
    p->hovered = -1;
    if (!p->shown) {
        p->rest_index = -1;
        p->rest_pending = false;
        return;
    }
    // The pointer resting on a hit selects it, so a mouse user sees a hit
    // without opening it; it stays selected when the pointer moves on.
    u64 now = ui->tooltip.now_ticks();
    if (hovered != p->rest_index) {
        p->rest_index = hovered;
        p->rest_since = now;
        p->rest_pending = hovered >= 0;
        p->rest_told = false;
        p->rest_selected = result_selection_index_locked();
    } else if (p->rest_pending && result_selection_index_locked() != p->rest_selected) {
        // The keys (or a click) chose a hit while the pointer rested: theirs stands.
        p->rest_pending = false;
    } else if (p->rest_pending && hovered >= 0 && elapsed_ms(p->rest_since, now) >= PREVIEW_REST_MS) {
        p->rest_pending = false;
        // The keyboard stays where it was: only the selection moves.
        if (result_selection_index_locked() != hovered) result_selection_set_locked(hovered);
    }

    i64 target = result_selection_index_locked();
    if (target < 0) target = first_hit_index(&hit_store);
    if (target < 0) {
        p->has_hit = false;
        return;
    }
    const SearchHit *h = (const SearchHit *)array_at(&hit_store, sizeof(SearchHit), target);
    if (h->file < 0 || h->file >= file_store.count) return;
    u64 request = search_status.request.load();
    if (p->has_hit && p->hit_index == target && p->hit_request == request && same_hit(&p->hit, h)) return;
    const SearchFile *f = (const SearchFile *)array_at(&file_store, sizeof(SearchFile), h->file);
    p->has_hit = true;
    p->hit_index = target;
    p->hit_request = request;
    p->hit = *h;
    p->hit.text = Str{0, nullptr};
    p->path.len = 0;
    strbuf_append(&p->path, f->folder.len, f->folder.data);
    p->name_at = p->path.len;
    strbuf_append(&p->path, f->name.len, f->name.data);
    p->follow = true;
    p->shift = 0;
    post_hit_read();
}

bool preview_rest_due(u64 now_ticks) {
    PreviewPane *p = &ui->preview;
    if (!p->rest_pending || p->rest_told || elapsed_ms(p->rest_since, now_ticks) < PREVIEW_REST_MS) return false;
    // Once: a frame that does not get to the list (a popup) must not make
    // the loop draw again and again.
    p->rest_told = true;
    return true;
}

bool preview_settle(u32 ms) {
    PreviewPane *p = &ui->preview;
    if (!p->reader) return false;
    bool done = preview_reader_wait(p->reader, p->posted_serial, ms);
    preview_reader_take(p->reader, &p->text, &p->text_serial);
    if (p->text_serial == p->hit_serial) p->hit_changed = p->text.changed;
    return done;
}

// ---- Keys and the wheel ----------------------------------------------------------

void preview_scroll(i64 lines) {
    PreviewPane *p = &ui->preview;
    p->follow = false;
    p->top += lines;
    if (p->top < 1) p->top = 1;
    redraw_requested = true;
}

bool preview_wheel(Point mouse, i32 wheel) {
    PreviewPane *p = &ui->preview;
    if (!p->shown || p->rect.h <= 0 || !inside(p->rect, mouse)) return false;
    preview_scroll(-(i64)wheel * PREVIEW_WHEEL_LINES);
    return true;
}

static void back_to_hit(void) {
    PreviewPane *p = &ui->preview;
    p->follow = true;
    p->shift = 0;
    // Scrolled into another window of the file: the hit's own is read again.
    if (p->has_hit && p->text_serial != p->hit_serial) post_hit_read();
}

bool preview_key_event(InputEvent *e) {
    if (e->type != EVENT_KEY || e->action == ACTION_RELEASED) return false;
    PreviewPane *p = &ui->preview;
    if (e->key == KEY_F1 + 2) {
        if (e->action == ACTION_PRESSED) preview_toggle(e->window ? e->window : ui->window);
        return true;
    }
    bool modifier = (key_states[KEY_CONTROL].flags | key_states[KEY_ALT].flags) & KEY_DOWN;
    if (!p->shown || !p->has_hit) {
        p->focused = false;
        return false;
    }
    if (!p->focused) {
        if (e->key == KEY_TAB && ui->list_focused && !modifier && !(key_states[KEY_SHIFT].flags & KEY_DOWN)) {
            p->focused = true;
            redraw_requested = true;
            return true;
        }
        return false;
    }
    i64 page = p->rows > 2 ? p->rows - 1 : 1;
    switch (e->key) {
    case KEY_ARROW_UP: preview_scroll(-1); break;
    case KEY_ARROW_DOWN: preview_scroll(1); break;
    case KEY_PAGE_UP: preview_scroll(-page); break;
    case KEY_PAGE_DOWN: preview_scroll(page); break;
    case KEY_ARROW_LEFT: p->shift -= PREVIEW_SHIFT_COLS; break;
    case KEY_ARROW_RIGHT: p->shift += PREVIEW_SHIFT_COLS; break;
    case KEY_ESCAPE:
        p->focused = false;
        back_to_hit();
        break;
    case KEY_TAB: p->focused = false; break;
    case KEY_SHIFT:
    case KEY_CONTROL:
    case KEY_ALT: return false;
    default:
        // Any other key goes back to the list and the query.
        p->focused = false;
        return false;
    }
    redraw_requested = true;
    return true;
}

// ---- Drawing ---------------------------------------------------------------------

static i64 text_x(FrameLayout *l, i64 x, i64 y, UiColour colour, Str text) {
    return x + row_text_at(l, x, y, ui_colour(colour), text);
}

static Str decimal(char *buf, u64 v) {
    char d[24];
    u64 n = 0;
    do {
        d[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    for (u64 i = 0; i < n; i++) buf[i] = d[n - 1 - i];
    return Str{n, buf};
}

static void draw_header(FrameLayout *l, const PreviewGeometry *g, bool current) {
    PreviewPane *p = &ui->preview;
    fill_rect(l->buffer, l->clip, g->header, ui_colour(COL_PREVIEW_HEADER_BG));
    i64 x = l->px.list_margin;
    i64 y = g->header.y;
    if (!p->has_hit) {
        text_x(l, x, y, COL_STATUS, STR_LIT("no hit to show"));
        return;
    }
    Str name{p->path.len - p->name_at, p->path.data + p->name_at};
    x = text_x(l, x, y, COL_HEADER_NAME, name);
    char num[24];
    if (known(p->hit.line)) {
        x = text_x(l, x, y, COL_LINE_NUMBER, STR_LIT(" :"));
        x = text_x(l, x, y, COL_LINE_NUMBER, decimal(num, known(p->hit.line)));
    }
    x += l->px.status_gap;
    if (!current) {
        text_x(l, x, y, COL_STATUS_BUSY, STR_LIT("reading..."));
        return;
    }
    switch (p->text.status) {
    case PREVIEW_GONE: text_x(l, x, y, COL_STATUS_ERROR, STR_LIT("the file is gone")); break;
    case PREVIEW_UNREADABLE: text_x(l, x, y, COL_STATUS_ERROR, STR_LIT("the file cannot be read")); break;
    case PREVIEW_BINARY:
        x = text_x(l, x, y, COL_STATUS_WARNING, STR_LIT("binary file: match at byte "));
        text_x(l, x, y, COL_STATUS_WARNING, decimal(num, p->text.binary_offset));
        break;
    default:
        // A hit past 2 GiB has no offset the store can hold: the lines shown
        // are around 2 GiB, not around the hit, and the file is not to blame.
        if (preview_hit_place_unknown(&p->hit))
            text_x(l, x, y, COL_STATUS_WARNING, STR_LIT("the hit lies past 2 GiB: shown near 2 GiB"));
        else if (p->hit_changed)
            text_x(l, x, y, COL_STATUS_WARNING, STR_LIT("changed since the search"));
        break;
    }
}

// The command a click runs: the left button's or the right's.
static Str click_command_of(u16 button) {
    return button == KEY_MOUSE_LEFT ? ui->settings.left_click_cmd : ui->settings.right_click_cmd;
}

// A click on a pane line hands that line, at the clicked character, to the
// same click command as a hit, with the file offset of that character.
static void open_at(u16 button, const PreviewLine *line, Str text, u64 byte) {
    PreviewPane *p = &ui->preview;
    SearchHit h{};
    h.file = p->hit.file;
    h.request = p->hit.request;
    h.line = line->number ? (i32)(line->number > INT32_MAX ? INT32_MAX : line->number) : p->hit.line;
    h.column = (i32)(byte + 1 > INT32_MAX ? INT32_MAX : byte + 1);
    u64 off = line->file_offset + byte;
    if (p->text.encoding == TEXT_UTF16_LE || p->text.encoding == TEXT_UTF16_BE) {
        i64 cps, units;
        utf8_text_units(Str{byte, text.data}, &cps, &units);
        off = line->file_offset + 2 * (u64)units;
    }
    h.byte_offset = (i32)(off > INT32_MAX ? INT32_MAX : off);
    SearchFile f{Str{p->name_at, p->path.data}, Str{p->path.len - p->name_at, p->path.data + p->name_at}};
    ui_command_click(click_command_of(button), &f, &h);
}

static i64 key_of(const PreviewText *t, i64 i, bool numbered) {
    return numbered ? (i64)preview_line(t, i)->number : i + 1;
}

void draw_preview_pane(FrameLayout *l, const PreviewGeometry *g) {
    PreviewPane *p = &ui->preview;
    if (!g->shown) {
        p->rect = Rect{};
        p->rows = 0;
        p->focused = false;
        return;
    }
    Window *window = l->window;
    p->rect = Rect{0, g->divider.y, window->client_width, window->client_height - g->divider.y};
    p->rows = g->rows;
    i32 lh = ui->line_height_px;

    // The divider: dragged, it moves the split; let go, it is remembered.
    Interaction d = ui_interact(l, g->divider, HIT_LEFT, PREVIEW_DIVIDER_ID);
    if (d.clicked) p->grab = l->mouse.y - g->divider.y;
    if (d.dragging) {
        i32 share = preview_share_for_divider(l->mouse.y - p->grab, g->list_top, window->client_height);
        if (share != p->share) {
            p->share = share;
            redraw_requested = true;
        }
        p->dragging = true;
    } else if (p->dragging) {
        p->dragging = false;
        remember(window);
    }
    fill_rect(l->buffer, l->clip, g->divider, ui_colour(d.dragging || d.hovered ? COL_DIVIDER_ACTIVE : COL_DIVIDER));

    // The newest finished read; right after a post the frame gives it a
    // moment, so a quick disk shows the new hit in this very frame.
    if (p->reader) {
        if (p->just_posted) preview_reader_wait(p->reader, p->posted_serial, PREVIEW_WAIT_MS);
        if (preview_reader_take(p->reader, &p->text, &p->text_serial) && p->text_serial == p->hit_serial)
            p->hit_changed = p->text.changed;
    }
    p->just_posted = false;
    bool current = p->has_hit && p->text_serial >= p->hit_serial && p->hit_serial > 0;
    draw_header(l, g, current);
    fill_rect(l->buffer, l->clip, g->text, ui_colour(COL_PREVIEW_BG));
    Interaction pane_it{};
    const PreviewText *t = &p->text;
    i64 n = t->lines.count;
    if (current && t->status == PREVIEW_TEXT && n > 0 && g->rows > 0) {
        bool numbered = preview_line(t, 0)->number > 0;
        // The hit's line among those held: the anchor of its own read, else
        // found by its number.
        i64 hit_i = -1;
        u64 hit_at = 0;
        if (p->text_serial == p->hit_serial) {
            hit_i = t->anchor;
            hit_at = t->anchor_at;
        } else if (numbered && known(p->hit.line)) {
            i64 k = (i64)known(p->hit.line) - (i64)preview_line(t, 0)->number;
            if (k >= 0 && k < n) {
                hit_i = k;
                hit_at = p->hit.column > 0 ? (u64)p->hit.column - 1 : 0;
            }
        }
        i64 rows = g->rows;
        i64 first = key_of(t, 0, numbered), last = key_of(t, n - 1, numbered);
        if (p->follow) {
            i64 hit_key = hit_i >= 0 ? key_of(t, hit_i, numbered) : (numbered ? (i64)known(p->hit.line) : 1);
            p->top = hit_key - (rows >= 3 ? rows / 3 : 0);
        }
        if (t->at_end && p->top > last - rows + 1) p->top = last - rows + 1;
        if (p->top < 1) p->top = 1;
        if (!numbered || t->at_start) {
            if (p->top < first) p->top = first;
        }
        if (!numbered && p->top > last) p->top = last;
        // Scrolled past what is held: the window around the middle of the
        // rows wanted is read, from the held line nearest to it.
        bool short_above = p->top < first && !t->at_start;
        bool short_below = p->top + rows - 1 > last && !t->at_end;
        if (numbered && (short_above || short_below) && p->posted_serial <= p->text_serial) {
            i64 want = p->top + rows / 2;
            i64 k = want < first ? 0 : want > last ? n - 1 : want - first;
            const PreviewLine *a = preview_line(t, k);
            post_read(PreviewSpot{a->number, a->file_offset, a->cut_before ? 0u : 1u}, false);
        }

        // The columns the lines are drawn from: the hit's match in view, as
        // the list brings it into view, and every line shifted alike.
        u32 tw = tab_width();
        char digits[24];
        i64 widest = p->top + rows - 1 < last ? p->top + rows - 1 : last;
        i64 num_w = numbered ? row_text_width(decimal(digits, (u64)(widest > 0 ? widest : 1))) : 0;
        i64 space_w = row_text_width(STR_LIT(" "));
        i64 x0 = l->px.list_margin;
        i64 tx = x0 + (numbered ? num_w + space_w : 0);
        i64 right = window->client_width - l->px.list_margin;
        i64 char_w = row_text_width(STR_LIT("0"));
        if (char_w < 1) char_w = 1;
        i64 cols = (right - tx) / char_w;
        if (cols < 1) cols = 1;
        if (cols > PREVIEW_MAX_COLS) cols = PREVIEW_MAX_COLS;
        u64 skip = 0;
        if (hit_i >= 0) {
            Str ht = preview_line_text(t, preview_line(t, hit_i));
            if (hit_at > ht.len) hit_at = ht.len;
            MatchSpan first_match{};
            u64 end = hit_at + 1;
            Str rest{ht.len - hit_at < 4096 ? ht.len - hit_at : 4096, ht.data + hit_at};
            if (hit_text_matches(rest, &first_match, 1) == 1 && first_match.lo == 0) end = hit_at + first_match.hi;
            u64 c0 = preview_column_of(ht, hit_at, tw), c1 = preview_column_of(ht, end, tw);
            i64 lead = l->px.cut_lead / char_w;
            if (lead > cols / 3) lead = cols / 3;
            if ((i64)c1 + 1 > cols) skip = c0 > (u64)lead ? c0 - (u64)lead : 0;
        }
        // Left and Right shift every line from there, never before column 0.
        if (p->shift < 0 && (u64)-p->shift > skip) p->shift = -(i64)skip;
        skip = (u64)((i64)skip + p->shift);

        u64 shown_cap = (u64)cols * 4 + 16;
        char *shown = (char *)arena_push(&frame_arena, shown_cap);
        for (i64 r = 0; r < rows && shown; r++) {
            i64 k = p->top + r - first;
            if (k < 0 || k >= n) continue;
            const PreviewLine *line = preview_line(t, k);
            i64 y = g->text.y + r * lh;
            Rect row{0, y, window->client_width, lh};
            Interaction it = ui_interact(l, row, HIT_LEFT | HIT_RIGHT | HIT_RELEASES);
            Str text = preview_line_text(t, line);
            if (k == hit_i) fill_rect(l->buffer, l->clip, row, ui_colour(COL_PREVIEW_HIT_LINE));
            if (numbered) {
                Str num = decimal(digits, line->number);
                i64 w = row_text_width(num);
                row_text_at(l, x0 + num_w - w, y, ui_colour(COL_LINE_NUMBER), num);
            }
            // Matches are looked for a little beyond the shown bytes, so
            // words and patterns at the edges see their neighbours.
            u64 b0 = preview_byte_at_column(text, skip, tw);
            u64 b1 = preview_byte_at_column(text, skip + (u64)cols, tw);
            u64 s0 = b0 > 64 ? b0 - 64 : 0;
            u64 s1 = b1 + 64 < text.len ? b1 + 64 : text.len;
            enum { SPANS = 256 };
            MatchSpan spans[SPANS];
            i64 found = hit_text_matches(Str{s1 - s0, text.data + s0}, spans, SPANS);
            u64 marks[2 * SPANS], at[2 * SPANS];
            for (i64 m = 0; m < found; m++) {
                marks[2 * m] = spans[m].lo + s0;
                marks[2 * m + 1] = spans[m].hi + s0;
            }
            u64 len = preview_shown_text(text, tw, skip, (u64)cols, shown, shown_cap, marks, at, 2 * (u64)found);
            Str view{len, shown};
            MatchSpan view_spans[SPANS];
            i64 vn = 0;
            for (i64 m = 0; m < found; m++)
                if (at[2 * m + 1] > at[2 * m]) view_spans[vn++] = MatchSpan{at[2 * m], at[2 * m + 1]};
            Rect rects[SPANS];
            i64 nr = span_highlight_rects(view, view_spans, vn, tx, y, lh, right, l->px.match_pad_x, rects, SPANS);
            for (i64 m = 0; m < nr; m++) fill_rect(l->buffer, l->clip, rects[m], ui_colour(COL_MATCH_BG));
            row_text_at(l, tx, y, ui_colour(COL_HIT_TEXT), view);
            if (it.clicked) {
                p->focused = true;
                i64 dx = l->mouse.x - tx;
                u64 col = skip + (dx > 0 ? (u64)(dx / char_w) : 0);
                if (!it.second_press) open_at(it.clicked, line, text, preview_byte_at_column(text, col, tw));
            }
        }
    }
    // A press anywhere else on the pane gives it the keys.
    pane_it = ui_interact(l, p->rect, HIT_LEFT);
    if (pane_it.clicked) p->focused = true;
    if (p->focused)
        draw_rect_outline(l->buffer, l->clip, Rect{0, g->header.y, window->client_width, window->client_height - g->header.y},
                          l->px.line_width, ui_colour(COL_PREVIEW_FOCUS));
}

// ---- The toggle --------------------------------------------------------------------

static const Str toggle_label = STR_LIT("F3");

// As high as the query row's toggles, one button gap left of the star.
Rect preview_toggle_rect(const FrameLayout *l, Rect row, Rect star) {
    i64 tw = draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, toggle_label).width;
    i64 bw = tw + 2 * l->px.button_pad_x;
    return Rect{star.x - l->px.button_gap - bw, row.y + l->px.button_gap, bw, row.h - l->px.row_pad_y};
}

void draw_preview_toggle(FrameLayout *l, Rect row, Rect star) {
    if (draw_toggle_button(l, preview_toggle_rect(l, row, star), toggle_label, ui->preview.shown,
                           STR_LIT("F3: the preview pane below the list, shown while lit")))
        preview_toggle(l->window);
}
