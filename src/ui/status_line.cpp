#include "ui/status_line.h"

#include "render/text_draw.h"
#include "search/file_filter.h"
#include "ui/field_rows.h"
#include "ui/ignore_toggle.h"
#include "ui/pattern_toggle.h"
#include "ui/word_toggle.h"
#include "ui/status_note.h"
#include "ui/ui_state.h"

const Str path_hint_text = STR_LIT("type the folder to search, then Tab to the query");

StatusInputs status_inputs_now(void) {
    StatusInputs in{};
    const SearchStatus &s = search_status;
    in.requested = search_requested.load();
    in.taken = search_requests_taken.load();
    in.served = search_requests_done.load();
    in.status_request = s.request.load();
    in.running = search_running.load();
    in.done = s.done.load();
    in.folder_missing = s.folder_missing.load();
    in.stopped_at_limit = s.stopped_at_limit.load();
    in.lines_too_complex = s.lines_too_complex.load();
    in.files_given_up = s.files_given_up.load();
    in.pattern_invalid = s.pattern_invalid.load();
    // The query field is this thread's: its pattern is compiled again for
    // PCRE2's message.
    if (in.pattern_invalid)
        pattern_check(strbuf_str(&ui->query_field), ui->search_modes.case_sensitive, &in.pattern_error,
                      ui->search_modes.whole_word);
    in.glob_invalid = s.glob_invalid.load();
    // The same for the glob, from this thread's field.
    if (in.glob_invalid) in.invalid_glob = file_globs_invalid(strbuf_str(&ui->globs_field));
    TextField *focus = ui->focused_field;
    in.content_search = (focus == &ui->query_field || focus == &ui->globs_field) && ui->query_field.len > 0 &&
                        ui->path_field.len > 0;
    in.files_filtered = file_globs_present(strbuf_str(&ui->globs_field));
    in.files_searched = s.files_searched.load();
    in.files_with_hits = s.files_with_hits.load();
    in.hits = s.hits.load();
    in.files_skipped_size = s.files_skipped_size.load();
    in.files_unreadable = s.files_unreadable.load();
    in.folders_unopened = s.folders_unopened.load();
    in.rule_files_cut = s.rule_files_cut.load();
    in.files_changed = s.files_changed.load();
    in.follow_given_up = s.follow_given_up.load();
    u64 start = s.started_ticks.load(), end = s.ended_ticks.load();
    in.elapsed_ms = end > start ? os_ticks_to_us(end - start) / 1000 : 0;
    if (status_note_request() == in.taken && status_note_fresh(os_now_ticks())) {
        in.note = status_note_text();
        in.note_short = status_note_short_text();
    }
    return in;
}

SearchPhase search_phase(const StatusInputs *in) {
    if (in->requested) return in->content_search ? PHASE_SEARCHING : PHASE_IDLE;
    bool current = in->status_request == in->taken;
    if (current && in->pattern_invalid) return PHASE_PATTERN_INVALID;
    if (current && in->glob_invalid) return PHASE_GLOB_INVALID;
    if (current && in->done) return PHASE_DONE;
    if (current && in->folder_missing) return PHASE_FOLDER_MISSING;
    if (in->running) return PHASE_SEARCHING;
    if (in->taken != in->served && in->content_search) return PHASE_SEARCHING;
    return PHASE_IDLE;
}

bool search_pending(const StatusInputs *in) { return in->requested || in->taken != in->served || in->running; }

static i64 measure(Str s) { return draw_text_line(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, s).width; }

// ---- Texts ------------------------------------------------------------------

namespace {
struct Writer {
    StatusText *out;
    u64 used;
    u64 piece_start;
    void text(Str s) {
        for (u64 i = 0; i < s.len && used < STATUS_TEXT_CAP; i++) out->text_buffer[used++] = s.data[i];
    }
    void text(const char *s) { text(Str{strlen(s), s}); }
    // 12345 as "12,345".
    void number(u64 v) {
        char digits[32];
        int n = 0;
        do {
            if (n % 4 == 3) digits[n++] = ',';
            digits[n++] = (char)('0' + v % 10);
            v /= 10;
        } while (v);
        while (n > 0 && used < STATUS_TEXT_CAP) out->text_buffer[used++] = digits[--n];
    }
    // "1 file", "2 files".
    void count(u64 v, const char *one, const char *many) {
        number(v);
        text(" ");
        text(v == 1 ? one : many);
    }
    void end_piece(UiColour colour, i32 rank) {
        if (out->count >= STATUS_PIECES_MAX || used == piece_start) return;
        out->pieces[out->count++] =
            StatusPiece{Str{used - piece_start, out->text_buffer + piece_start}, Str{0, nullptr}, colour, rank};
        piece_start = used;
    }
    // What was written since the last piece is that piece's short form.
    void end_short(void) {
        if (out->count > 0 && used > piece_start)
            out->pieces[out->count - 1].short_text = Str{used - piece_start, out->text_buffer + piece_start};
        piece_start = used;
    }
};
}  // namespace

static void status_counts_make(Writer *w, const StatusInputs *in);

void status_text_make(StatusText *out, const StatusInputs *in) {
    out->count = 0;
    Writer w{out, 0, 0};
    status_counts_make(&w, in);
    // The note follows the counts, never in their place; it gives way to
    // its short form as the warnings do.
    if (in->note.len > 0) {
        const char *gap = out->count > 0 ? "; " : "";
        w.text(gap);
        w.text(in->note);
        w.end_piece(COL_STATUS_WARNING, 1);
        if (in->note_short.len > 0) {
            w.text(gap);
            w.text(in->note_short);
            w.end_short();
        }
    }
}

static void status_counts_make(Writer *wp, const StatusInputs *in) {
    Writer &w = *wp;
    switch (search_phase(in)) {
    case PHASE_IDLE:
        return;
    case PHASE_FOLDER_MISSING:
        w.text("folder not found");
        w.end_piece(COL_STATUS_ERROR, 0);
        return;
    case PHASE_PATTERN_INVALID:
        w.text("invalid pattern: ");
        w.text(in->pattern_error.message);
        w.text(" at ");
        w.number(in->pattern_error.offset);
        w.end_piece(COL_STATUS_ERROR, 0);
        w.text(in->pattern_error.message);
        w.end_short();
        return;
    case PHASE_GLOB_INVALID:
        w.text("invalid glob: ");
        w.text(in->invalid_glob);
        w.end_piece(COL_STATUS_ERROR, 0);
        w.text("invalid glob");
        w.end_short();
        return;
    case PHASE_SEARCHING:
        w.text("searching");
        // The counts of the request being served; a raised request has none yet.
        if (!in->requested && in->status_request == in->taken) {
            w.text(": ");
            w.count(in->files_searched, "file", "files");
            if (in->hits > 0) {
                w.text(", ");
                w.count(in->hits, "hit", "hits");
            }
        }
        w.end_piece(COL_STATUS_BUSY, 0);
        w.text("searching");
        w.end_short();
        return;
    case PHASE_DONE:
        break;
    }
    if (in->hits == 0) {
        w.text("no hits in ");
        w.count(in->files_searched, "file", "files");
    } else {
        w.count(in->hits, "hit", "hits");
        w.text(" in ");
        w.number(in->files_with_hits);
        w.text(" of ");
        w.count(in->files_searched, "file", "files");
    }
    w.end_piece(COL_STATUS, 0);
    if (in->hits == 0) {
        w.text("no hits");
    } else {
        w.count(in->hits, "hit", "hits");
    }
    w.end_short();
    if (in->files_changed > 0) {
        w.text(", ");
        w.count(in->files_changed, "file", "files");
        w.text(" changed, updated");
        w.end_piece(COL_STATUS, 1);
        w.text(", updated");
        w.end_short();
    }
    if (in->follow_given_up) {
        w.text(", changes not followed: too many folders to watch");
        w.end_piece(COL_STATUS_WARNING, 2);
        w.text(", not followed");
        w.end_short();
    }
    if (in->files_filtered) {
        w.text(", files filtered");
        w.end_piece(COL_STATUS, 2);
        w.text(", filtered");
        w.end_short();
    }
    if (in->stopped_at_limit) {
        w.text(", stopped at the hit limit");
        w.end_piece(COL_STATUS_WARNING, 1);
        w.text(", hit limit");
        w.end_short();
    }
    if (in->lines_too_complex > 0) {
        w.text(", ");
        w.count(in->lines_too_complex, "line", "lines");
        w.text(" too complex");
        if (in->files_given_up > 0) {
            w.text(", ");
            w.count(in->files_given_up, "file given up", "files given up");
            w.text(": pattern too complex");
        }
        w.end_piece(COL_STATUS_WARNING, 1);
        w.text(", ");
        w.number(in->lines_too_complex);
        w.text(" too complex");
        w.end_short();
    }
    if (in->rule_files_cut > 0) {
        // Their rules did not all apply: files they name may be listed.
        w.text(", rules of ");
        w.count(in->rule_files_cut, "ignore file", "ignore files");
        w.text(" left out");
        w.end_piece(COL_STATUS_WARNING, 1);
        w.text(", ignore rules left out");
        w.end_short();
    }
    if (in->files_skipped_size > 0) {
        w.text(", ");
        w.count(in->files_skipped_size, "file", "files");
        w.text(" over max_file_size skipped");
        w.end_piece(COL_STATUS_WARNING, 1);
        w.text(", ");
        w.number(in->files_skipped_size);
        w.text(" over max_file_size");
        w.end_short();
    }
    w.text(", ");
    if (in->elapsed_ms < 1000) {
        w.number(in->elapsed_ms);
        w.text(" ms");
    } else {
        w.number(in->elapsed_ms / 1000);
        w.text(".");
        w.number(in->elapsed_ms / 100 % 10);
        w.text(" s");
    }
    w.end_piece(COL_STATUS, 3);
    if (in->files_unreadable > 0 || in->folders_unopened > 0) {
        // A folder that could not be listed is left out as an unreadable
        // file is, and counted the same way.
        if (in->files_unreadable > 0) {
            w.text(", ");
            w.number(in->files_unreadable);
            w.text(in->files_unreadable == 1 ? " unreadable file" : " unreadable files");
        }
        if (in->folders_unopened > 0) {
            w.text(", ");
            w.number(in->folders_unopened);
            w.text(in->folders_unopened == 1 ? " unreadable folder" : " unreadable folders");
        }
        w.end_piece(COL_STATUS, 3);
    }
}

// ---- Drawing ----------------------------------------------------------------

bool status_fit(const StatusText *t, i64 avail, StatusFit *out, bool keep_messages) {
    struct Attempt {
        i32 max_rank;
        bool short_warnings, short_all;
    };
    static const Attempt attempts[] = {{9, false, false}, {2, false, false}, {2, true, false}, {2, true, true},
                                       {1, true, true},   {0, false, false}, {0, true, true}};
    // The first five keep every piece of rank 0 and 1.
    i32 tries = keep_messages ? 5 : (i32)(sizeof attempts / sizeof attempts[0]);
    for (i32 n = 0; n < tries; n++) {
        const Attempt &a = attempts[n];
        out->count = 0;
        out->width = 0;
        for (i32 k = 0; k < t->count; k++) {
            const StatusPiece &p = t->pieces[k];
            if (p.rank > a.max_rank) continue;
            bool use_short = p.short_text.len > 0 && (a.short_all || (a.short_warnings && p.rank > 0));
            Str text = use_short ? p.short_text : p.text;
            out->texts[out->count] = text;
            out->colours[out->count] = p.colour;
            out->count++;
            out->width += measure(text);
        }
        if (out->count > 0 && out->width <= avail) return true;
    }
    out->count = 0;
    out->width = 0;
    return false;
}

void status_place(const FrameLayout *l, Rect row, const StatusInputs *in, StatusPlace *out) {
    out->fit.count = 0;
    out->fit.width = 0;
    out->query_right = INT64_MAX;
    StatusText &st = out->text;
    status_text_make(&st, in);
    const UiLengths &px = l->px;
    // Left of the row's buttons: "W", then ".*", "ign" and "A=a".
    i64 right = word_toggle_rect(l, row, measure(STR_LIT("A=a")), measure(STR_LIT("ign")), measure(STR_LIT(".*")),
                                 measure(STR_LIT("W"))).x - px.status_gap;
    out->x = right;
    if (st.count == 0) return;
    i64 label_end = row.x + px.field_pad_x + measure(STR_LIT("Src: "));
    i64 query = measure(strbuf_str(&ui->query_field));
    i64 room = right - label_end - px.status_gap;
    // The query's text as it is, then less and less of it, down to a few
    // characters: the first that leaves the counts and messages room.
    i64 least = measure(STR_LIT("MMMMMM"));
    i64 shown[] = {query, room / 2, room / 4, least};
    bool placed = false;
    for (i64 keep : shown) {
        if (keep > query) keep = query;
        if (status_fit(&st, room - keep, &out->fit, true)) {
            placed = true;
            break;
        }
    }
    // Too narrow for all of them even so: the counts at least.
    if (!placed && !status_fit(&st, room - (least < query ? least : query), &out->fit)) return;
    out->x = right - out->fit.width;
    out->query_right = out->x - px.status_gap;
}

void draw_status_at(FrameLayout *l, Rect row, const StatusPlace *place) {
    const UiLengths &px = l->px;
    i64 x = place->x;
    i32 baseline = (i32)(row.y + px.row_pad_y + ui->text_y_offset_px);
    for (i32 k = 0; k < place->fit.count; k++)
        x += draw_text_line(l->buffer, x, baseline, ui->font_size_px, ui->line_height_px,
                            ui_colour(place->fit.colours[k]), place->fit.texts[k])
                 .width;
}

void draw_status_text(FrameLayout *l, Rect row, const StatusInputs *in) {
    StatusPlace place;
    status_place(l, row, in, &place);
    draw_status_at(l, row, &place);
}

void draw_path_hint(FrameLayout *l, Rect row) {
    if (ui->path_field.len > 0) return;
    const UiLengths &px = l->px;
    // Just right of the caret, which sits at the empty text's start.
    i64 x = row.x + px.field_pad_x + measure(STR_LIT("Path: ")) + 2 * px.button_gap;
    i32 baseline = (i32)(row.y + px.row_pad_y + ui->text_y_offset_px);
    draw_text_line(l->buffer, x, baseline, ui->font_size_px, ui->line_height_px, ui_colour(COL_FIELD_HINT), path_hint_text);
}
