// The status text: its phase and words for each state of a search, where it
// sits in the query row, the running border and the frames asked for while
// a search is under way, and the hint of an empty path field.
#include <gtest/gtest.h>

#include "ui/status_line.h"
#include "ui/field_rows.h"
#include "ui/word_toggle.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {

// Puts the pieces back together as one sentence. Separators such as ", " belong to the pieces
// themselves, so nothing is added between them.
std::string joined(const StatusText &t) {
    std::string s;
    for (i32 k = 0; k < t.count; k++) s += std::string(t.pieces[k].text.data, t.pieces[k].text.len);
    return s;
}

// A served request 5 whose counts are its own, as the table's base.
StatusInputs served(void) {
    // With taken, served and status_request all at 5, nothing is waiting and the counts belong to
    // the latest request. Each row of the table below moves one or more of these fields away from
    // that state.
    StatusInputs in{};
    in.taken = in.served = in.status_request = 5;
    in.content_search = true;
    return in;
}

TEST(StatusText, EveryStateInWords) {
    struct Case {
        const char *what;
        StatusInputs in;
        SearchPhase phase;
        const char *text;
        UiColour first_colour;
    };
    std::vector<Case> cases;
    // Each row starts from a new served() and states only its differences, so no row can inherit a
    // field from another. The last parameter is auto because every lambda has a type of its own.
    auto add = [&](const char *what, SearchPhase phase, const char *text, UiColour colour, auto change) {
        StatusInputs in = served();
        change(in);
        cases.push_back(Case{what, in, phase, text, colour});
    };
    add("nothing asked", PHASE_IDLE, "", COL_STATUS, [](StatusInputs &) {});
    add("raised, not yet taken", PHASE_SEARCHING, "searching", COL_STATUS_BUSY, [](StatusInputs &in) {
        in.requested = true;
        in.done = true;  // the previous search's
    });
    add("raised for the path field", PHASE_IDLE, "", COL_STATUS, [](StatusInputs &in) {
        in.requested = true;
        in.content_search = false;
    });
    // Request 5 is taken but only 4 is served, so the search is under way. status_request is 5 as
    // well, which is why the 812 files may be shown.
    add("taken and running", PHASE_SEARCHING, "searching: 812 files", COL_STATUS_BUSY, [](StatusInputs &in) {
        in.served = 4;
        in.running = true;
        in.files_searched = 812;
    });
    add("running with a hit", PHASE_SEARCHING, "searching: 1 file, 1 hit", COL_STATUS_BUSY, [](StatusInputs &in) {
        in.served = 4;
        in.files_searched = 1;
        in.hits = 1;
    });
    // The newest request is 6 while the counts still belong to 5. Neither the old counts nor the
    // old done flag may show, so the text is the bare "searching".
    add("taken, counts not yet reset", PHASE_SEARCHING, "searching", COL_STATUS_BUSY, [](StatusInputs &in) {
        in.taken = 6;
        in.done = true;
    });
    add("done", PHASE_DONE, "56 hits in 12 of 1,234 files, 35 ms", COL_STATUS, [](StatusInputs &in) {
        in.done = true;
        in.hits = 56;
        in.files_with_hits = 12;
        in.files_searched = 1234;
        in.elapsed_ms = 35;
    });
    // The done flag outweighs both signs of a search under way, served behind taken and running
    // still set. The totals therefore appear without waiting for the thread to end.
    add("done while the thread winds up", PHASE_DONE, "1 hit in 1 of 1 file, 0 ms", COL_STATUS, [](StatusInputs &in) {
        in.served = 4;
        in.running = true;
        in.done = true;
        in.hits = in.files_with_hits = in.files_searched = 1;
    });
    add("no hits", PHASE_DONE, "no hits in 3 files, 2 ms", COL_STATUS, [](StatusInputs &in) {
        in.done = true;
        in.files_searched = 3;
        in.elapsed_ms = 2;
    });
    // This row fixes the order of the parts: counts, limit, skipped files, time, and unreadable
    // files last. From the thousands on, counts get a comma, and 1534 ms is written as 1.5 s.
    add("hit limit, big files, unreadable ones", PHASE_DONE,
        "10,000 hits in 40 of 900 files, stopped at the hit limit, 2 files over max_file_size skipped, 1.5 s, 3 "
        "unreadable files",
        COL_STATUS, [](StatusInputs &in) {
            in.done = true;
            in.hits = 10000;
            in.files_with_hits = 40;
            in.files_searched = 900;
            in.stopped_at_limit = true;
            in.files_skipped_size = 2;
            in.files_unreadable = 3;
            in.elapsed_ms = 1534;
        });
    add("ignore rules left out, folders that could not be listed", PHASE_DONE,
        "2 hits in 1 of 5 files, rules of 1 ignore file left out, 4 ms, 1 unreadable file, 2 unreadable folders",
        COL_STATUS, [](StatusInputs &in) {
            in.done = true;
            in.hits = 2;
            in.files_with_hits = 1;
            in.files_searched = 5;
            in.rule_files_cut = 1;
            in.files_unreadable = 1;
            in.folders_unopened = 2;
            in.elapsed_ms = 4;
        });
    add("file globs on", PHASE_DONE, "no hits in 3 files, files filtered, stopped at the hit limit, 2 ms", COL_STATUS,
        [](StatusInputs &in) {
            in.done = true;
            in.files_searched = 3;
            in.files_filtered = true;
            in.stopped_at_limit = true;
            in.elapsed_ms = 2;
        });
    add("the only file too big", PHASE_DONE, "no hits in 0 files, 1 file over max_file_size skipped, 0 ms",
        COL_STATUS, [](StatusInputs &in) {
            in.done = true;
            in.files_skipped_size = 1;
        });
    add("folder missing", PHASE_FOLDER_MISSING, "folder not found", COL_STATUS_ERROR,
        [](StatusInputs &in) { in.folder_missing = true; });
    // folder_missing belongs to request 5, but 6 has been taken and served since. An error about a
    // folder no longer asked for must not show.
    add("an older request's missing folder", PHASE_IDLE, "", COL_STATUS, [](StatusInputs &in) {
        in.taken = in.served = 6;
        in.folder_missing = true;
    });
    // A note follows the counts and never takes their place.
    add("a note", PHASE_DONE, "3 hits in 0 of 0 files, 0 ms; xdg-open could not be started", COL_STATUS,
        [](StatusInputs &in) {
            in.done = true;
            in.hits = 3;
            in.note = STR_LIT("xdg-open could not be started");
        });
    // The counts are of an older request, so only the note is left. It then comes first, without
    // the "; " that divides it from the totals, and in the warning colour.
    add("a note with no search", PHASE_IDLE, "xdg-open could not be started", COL_STATUS_WARNING,
        [](StatusInputs &in) {
            in.taken = in.served = 6;
            in.note = STR_LIT("xdg-open could not be started");
        });
    for (const Case &c : cases) {
        EXPECT_EQ(search_phase(&c.in), c.phase) << c.what;
        StatusText t;
        status_text_make(&t, &c.in);
        EXPECT_EQ(joined(t), c.text) << c.what;
        // An idle state without a note makes no pieces, so there is no first colour to compare.
        if (t.count > 0) {
            EXPECT_EQ(t.pieces[0].colour, c.first_colour) << c.what;
        }
    }
}

TEST(StatusText, WarningsHaveTheirOwnColourAndComeBeforeTheTime) {
    StatusInputs in = served();
    in.done = true;
    in.hits = 2;
    in.files_with_hits = 1;
    in.files_searched = 5;
    in.files_skipped_size = 1;
    StatusText t;
    status_text_make(&t, &in);
    // The three pieces are the counts, the skipped files and the time. This has to be an ASSERT,
    // as the lines below index the second and third piece.
    ASSERT_EQ(t.count, 3);
    EXPECT_EQ(t.pieces[1].colour, COL_STATUS_WARNING);
    EXPECT_EQ(std::string(t.pieces[2].text.data, t.pieces[2].text.len), ", 0 ms");
}

// Each of the three signs is enough alone: a request raised, one taken but not yet served, or a
// thread still running. The inputs are reset in between so that every sign is tested by itself.
TEST(StatusText, PendingWhileARequestWaitsOrIsServed) {
    StatusInputs in = served();
    EXPECT_FALSE(search_pending(&in));
    in.requested = true;
    EXPECT_TRUE(search_pending(&in));
    in = served();
    in.served = 4;
    EXPECT_TRUE(search_pending(&in));
    in = served();
    in.running = true;
    EXPECT_TRUE(search_pending(&in));
}

// ---- Drawn ------------------------------------------------------------------

struct StatusLineTest : UiTest {};

// A row is 28 pixels high and the next one starts 29 further down, so the query row, the second,
// starts at 29. Three such steps give 3 * 29 = 87, the list_top used below.
const i64 QUERY_ROW = 29, ROW_H = 28;

TEST_F(StatusLineTest, TheStatusSitsAtTheRightOfTheQueryRow) {
    MemoryWindow w(700, 200, 96);
    set_field(&ui->path_field, "/nowhere");
    set_field(&ui->query_field, "needle");
    StatusInputs in = served();
    in.folder_missing = true;
    FrameLayout l = w.layout();
    Rect row{0, QUERY_ROW, 700, ROW_H};
    draw_status_text(&l, row, &in);
    const u32 red = ui_colour(COL_STATUS_ERROR);
    // Only the status text is drawn here, not a whole frame, so its ink is counted against black
    // and not against the 0xFF333333 of the tests that call draw_frame.
    i64 total = w.ink(red, 0xFF000000, 0, QUERY_ROW, 700, QUERY_ROW + ROW_H);
    EXPECT_GT(total, 0);
    // All of it right of the middle, left of the toggle.
    EXPECT_EQ(w.ink(red, 0xFF000000, 0, QUERY_ROW, 350, QUERY_ROW + ROW_H), 0);
    // The toggle's place depends on the width of its label, which is measured by a draw_text call
    // without a target.
    Rect toggle = case_toggle_rect(&l, row, draw_text(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, STR_LIT("A=a")).width);
    EXPECT_EQ(w.ink(red, 0xFF000000, toggle.x, QUERY_ROW, 700, QUERY_ROW + ROW_H), 0);
}

// Measures with the same font size and line height as the row but draws nowhere, so the limits
// below follow the font and need no fixed pixel numbers.
i64 width_of(const char *text) { return draw_text_line(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, str_cstr(text)).width; }

// The time goes first, then the warning takes its short form, then the counts shrink to "56 hits".
// Once even that pair is too wide the warning goes, and the room it leaves lets the long counts
// come back before they shrink for good.
TEST_F(StatusLineTest, ANarrowRowGivesWayPieceByPiece) {
    StatusInputs in = served();
    in.done = true;
    in.hits = 56;
    in.files_with_hits = 12;
    in.files_searched = 1234;
    in.files_skipped_size = 2;
    in.elapsed_ms = 35;
    StatusText t;
    status_text_make(&t, &in);
    const char *full = "56 hits in 12 of 1,234 files, 2 files over max_file_size skipped, 35 ms";
    // Each width is taken from the text expected at it, so a text that fits exactly must be shown
    // whole. The rows with - 1 take one pixel away and must fall to the next shorter form.
    struct Case {
        i64 avail;
        const char *shown;
    } cases[] = {
        {width_of(full), full},
        {width_of(full) - 1, "56 hits in 12 of 1,234 files, 2 files over max_file_size skipped"},
        {width_of("56 hits in 12 of 1,234 files, 2 over max_file_size"),
         "56 hits in 12 of 1,234 files, 2 over max_file_size"},
        {width_of("56 hits, 2 over max_file_size"), "56 hits, 2 over max_file_size"},
        {width_of("56 hits in 12 of 1,234 files"), "56 hits in 12 of 1,234 files"},
        {width_of("56 hits in 12 of 1,234 files") - 1, "56 hits"},
        {width_of("56 hits") - 1, ""},
    };
    for (const Case &c : cases) {
        StatusFit fit;
        bool ok = status_fit(&t, c.avail, &fit);
        std::string shown;
        for (i32 k = 0; k < fit.count; k++) shown += std::string(fit.texts[k].data, fit.texts[k].len);
        EXPECT_EQ(shown, c.shown) << c.avail;
        // status_fit returns false just when nothing fits, and the fit must then hold no texts.
        // Its width is checked only after a true result.
        EXPECT_EQ(ok, *c.shown != 0);
        if (ok) {
            EXPECT_LE(fit.width, c.avail);
        }
    }
}

// However long the query, the counts and every message keep their room in
// the query row, at every width: the query's text gives way (cut at the
// status, scrolled to its caret) and never runs under the status.
TEST_F(StatusLineTest, ALongQueryNeverHidesTheCountsOrAMessage) {
    std::string long_query;
    for (int i = 0; i < 40; i++) long_query += "needle_" + std::to_string(i) + " ";
    set_field(&ui->path_field, "/some/where");
    struct Kind {
        const char *what;
        void (*set)(void);
        std::vector<const char *> any_of[2];  // each group: one of its texts is shown
        UiColour colour;                    // ink of it inside the status
    } kinds[] = {
        {"totals, the hit limit and a note",
         [] {
             search_status.done = true;
             search_status.hits = 56;
             search_status.files_with_hits = 12;
             search_status.files_searched = 1234;
             search_status.stopped_at_limit = true;
             status_note_set(STR_LIT("could not write saved_queries.txt: the change is lost when Trawlix ends"),
                             STR_LIT("not saved"));
         },
         {{"56 hits"}, {"not saved", "could not write"}},
         COL_STATUS_WARNING},
        {"folder not found", [] { search_status.folder_missing = true; }, {{"folder not found"}, {"folder"}},
         COL_STATUS_ERROR},
        {"invalid pattern", [] { search_status.pattern_invalid = true; },
         {{"missing closing parenthesis"}, {"parenthesis"}}, COL_STATUS_ERROR},
    };
    struct Size {
        i64 width;
        i32 dpi;
    } sizes[] = {{500, 96}, {700, 96}, {1000, 96}, {1800, 96}, {750, 144}};
    for (const Size &z : sizes)
        for (const Kind &k : kinds)
            for (bool caret_at_end : {true, false}) {
                SCOPED_TRACE(std::string(k.what) + " at " + std::to_string(z.width) + " px, " +
                             std::to_string(z.dpi) + " DPI, caret " + (caret_at_end ? "at the end" : "at the start"));
                compute_scaled_metrics(z.dpi);
                set_field(&ui->query_field, long_query + "(");
                set_single_cursor(caret_at_end ? (i32)ui->query_field.len : 0, caret_at_end ? (i32)ui->query_field.len : 0);
                u64 taken = search_requests_taken.load();
                search_status_reset(taken);
                status_note_set(Str{0, nullptr});
                k.set();
                StatusInputs in = status_inputs_now();
                MemoryWindow w(z.width, 300, z.dpi);
                FrameLayout l = w.layout();
                draw_field_row(&l, STR_LIT("Path: "), &ui->path_field, false);
                Rect row = l.row;
                StatusPlace place;
                status_place(&l, row, &in, &place);
                std::string shown;
                for (i32 i = 0; i < place.fit.count; i++) shown += std::string(place.fit.texts[i].data, place.fit.texts[i].len);
                for (const auto &group : k.any_of) {
                    bool found = false;
                    for (const char *t : group) found = found || shown.find(t) != std::string::npos;
                    EXPECT_TRUE(found) << group[0] << " not in \"" << shown << "\"";
                }
                // A few characters of the query stay; the status ends before the toggles.
                i64 label_end = row.x + l.px.field_pad_x + width_of("Src: ");
                EXPECT_GE(place.query_right - label_end, width_of("MMMMMM"));
                EXPECT_LE(place.query_right, place.x - l.px.status_gap);
                Rect toggle = word_toggle_rect(&l, row, width_of("A=a"), width_of("ign"), width_of(".*"), width_of("W"));
                EXPECT_LE(place.x + place.fit.width, toggle.x);

                // The query row alone: its text stops at query_right.
                MemoryWindow q(z.width, 300, z.dpi);
                FrameLayout ql = q.layout();
                ql.row = row;
                draw_field_row(&ql, STR_LIT("Src: "), &ui->query_field, false, place.query_right);
                u32 bg = ui_colour(COL_FIELD_FOCUSED_BG);
                i64 under = 0, text = 0;
                for (i64 y = row.y + 1; y < row.y + row.h - 1; y++) {
                    for (i64 x = place.query_right; x < toggle.x; x++) under += q.at(x, y) != bg;
                    for (i64 x = label_end; x < place.query_right; x++) text += q.at(x, y) != bg;
                }
                EXPECT_EQ(under, 0);
                EXPECT_GT(text, 0);
                // The whole frame: the message's ink inside the status, and
                // the status as its texts draw on their own.
                std::vector<std::string> texts;
                for (i32 i = 0; i < place.fit.count; i++)
                    texts.push_back(std::string(place.fit.texts[i].data, place.fit.texts[i].len));
                draw_frame(&w.window);
                EXPECT_GT(w.ink(ui_colour(k.colour), bg, place.x, row.y, place.x + place.fit.width, row.y + row.h), 0);
                MemoryWindow ref(z.width, 300, z.dpi);
                fill_rect(&ref.window.pixel_buffer, Rect{0, 0, z.width, 300}, Rect{0, row.y, z.width, row.h}, bg);
                i64 x = place.x;
                for (i32 i = 0; i < place.fit.count; i++)
                    x += draw_text_line(&ref.window.pixel_buffer, x, (i32)(row.y + l.px.row_pad_y + ui->text_y_offset_px),
                                        ui->font_size_px, ui->line_height_px, ui_colour(place.fit.colours[i]),
                                        Str{texts[(size_t)i].size(), texts[(size_t)i].data()})
                             .width;
                i64 differ = 0;
                for (i64 y = row.y + 1; y < row.y + row.h - 1; y++)
                    for (i64 px = place.x; px < place.x + place.fit.width; px++) differ += w.at(px, y) != ref.at(px, y);
                EXPECT_EQ(differ, 0);
            }
    status_note_set(Str{0, nullptr});
    compute_scaled_metrics(96);
}

// A short query leaves the status as it was: beside the whole query.
TEST_F(StatusLineTest, AShortQueryKeepsItsWholeText) {
    MemoryWindow w(700, 200, 96);
    set_field(&ui->query_field, "needle");
    StatusInputs in = served();
    in.folder_missing = true;
    FrameLayout l = w.layout();
    Rect row{0, QUERY_ROW, 700, ROW_H};
    StatusPlace place;
    status_place(&l, row, &in, &place);
    EXPECT_EQ(place.fit.count, 1);
    EXPECT_GT(place.query_right, row.x + l.px.field_pad_x + width_of("Src: ") + width_of("needle"));
    // No status: no bound on the query.
    in = served();
    status_place(&l, row, &in, &place);
    EXPECT_EQ(place.fit.count, 0);
    EXPECT_EQ(place.query_right, INT64_MAX);
}

TEST_F(StatusLineTest, BorderAndStatusFromTheRequestToTheEnd) {
    MemoryWindow w(600, 200, 96);
    set_field(&ui->path_field, "/some/where");
    set_field(&ui->query_field, "needle");
    const i64 list_top = list_top_for(96, 20);  // below the three field rows
    const u32 busy = ui_colour(COL_STATUS_BUSY);
    // Raised: the border and "searching" show at once, and the frames go on.
    search_requested = true;
    draw_frame(&w.window);
    EXPECT_EQ(w.at(0, list_top), ui_colour(COL_RUNNING_BORDER));
    EXPECT_GT(w.ink(busy, 0xFF333333, 300, QUERY_ROW, 560, QUERY_ROW + ROW_H), 0);
    EXPECT_TRUE(redraw_requested.load());
    // Served with no hits: no border, the totals, and no more frames asked.
    search_requested = false;
    u64 taken = search_requests_taken.load();
    search_status_reset(taken);
    search_status.files_searched = 3;
    search_status.done = true;
    redraw_requested = false;
    draw_frame(&w.window);
    EXPECT_NE(w.at(0, list_top), ui_colour(COL_RUNNING_BORDER));
    EXPECT_EQ(w.ink(busy, 0xFF333333, 0, QUERY_ROW, 600, QUERY_ROW + ROW_H), 0);
    EXPECT_GT(w.ink(ui_colour(COL_STATUS), 0xFF333333, 300, QUERY_ROW, 560, QUERY_ROW + ROW_H), 0);
    EXPECT_FALSE(redraw_requested.load());
}

TEST_F(StatusLineTest, ANoteShowsInTheNextFrameUntilTheNextSearch) {
    MemoryWindow w(600, 200, 96);
    set_field(&ui->path_field, "/some/where");
    set_field(&ui->query_field, "needle");
    const u32 warn = ui_colour(COL_STATUS_WARNING);
    status_note_set(STR_LIT("opened with the default program"));
    EXPECT_TRUE(redraw_requested.load());
    draw_frame(&w.window);
    EXPECT_GT(w.ink(warn, 0xFF333333, 200, QUERY_ROW, 560, QUERY_ROW + ROW_H), 0);
    // A newer request's status replaces it.
    search_status_reset(search_requests_taken.load() + 1);
    // Taken and done both move up to the number given to the reset. If done stayed behind, the
    // request would count as still being served, and the row would show a search under way.
    search_requests_taken = search_requests_taken.load() + 1;
    search_requests_done = search_requests_taken.load();
    draw_frame(&w.window);
    EXPECT_EQ(w.ink(warn, 0xFF333333, 200, QUERY_ROW, 560, QUERY_ROW + ROW_H), 0);
}

TEST_F(StatusLineTest, AnEmptyPathFieldShowsAHint) {
    for (const char *path : {"", "/home/"}) {
        MemoryWindow w(600, 200, 96);
        set_field(&ui->path_field, path);
        draw_frame(&w.window);
        // The hint is translucent white over the row: grey pixels right of
        // the label, and more of them with no path than with one.
        i64 grey = 0;
        // The area scanned is 20 rows of 500 pixels, 10,000 in all, so the limit of 200 is 2% of
        // it. The edges of the drawn path may give some grey, but fewer pixels than that.
        for (i64 y = 4; y < 24; y++)
            for (i64 x = 60; x < 560; x++) {
                u32 p = w.at(x, y);
                u32 r = (p >> 16) & 255, g = (p >> 8) & 255, b = p & 255;
                // Equal channels mean grey. The bounds are strict: 0x1A and anything darker is
                // left out as background, and 0x70 and brighter as full-strength text.
                if (r == g && g == b && r > 0x1A && r < 0x70) grey++;
            }
        if (*path == 0) {
            EXPECT_GT(grey, 200) << "hint expected";
        } else {
            EXPECT_LT(grey, 200) << path;
        }
    }
}

}  // namespace
