// The preview pane in the frame (its reader runs a thread of its own): where it goes (down to 640 x 480 at large
// scales), the hit's file drawn around the hit with every match on the
// shown lines highlighted, following the selection, F3, Tab, the keys and
// the wheel scrolling the file, Escape back to the hit, the divider's drag,
// a rest of the pointer selecting a hit, and a click on a pane line handed
// to the click command at that line and character.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "search/engine.h"
#include "test_support.h"
#include "ui/result_rows.h"
#include "ui/search_request.h"
#include "ui/preview_pane.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {


u64 fake_now = 0;
u64 fake_clock(void) { return fake_now; }

void key(MemoryWindow &w, u16 code, u8 action = ACTION_PRESSED) { tap_key_in(&w.window, code, action); }

struct Found {
    u64 line, column, offset;
};
bool collect(void *context, Str, Str, const FoundHit *hits, u64 count) {
    auto *out = (std::vector<Found> *)context;
    for (u64 i = 0; i < count; i++) out->push_back({hits[i].line, hits[i].column, hits[i].byte_offset});
    return true;
}

struct PreviewPaneThreads : UiClickTest {
    TempDir dir;
    void SetUp() override {
        UiClickTest::SetUp();
        ui->preview.shown = true;
        ui->settings.left_click_cmd = STR_LIT("left {trwx_row} {trwx_column}");
        ui->tooltip.now_ticks = fake_clock;
        fake_now = 0;
    }
    // The file's hits for the query, as the search finds them, in the stores.
    void search_into_stores(const std::string &name, const std::string &text, const char *query) {
        dir.write(name, text);
        std::vector<Found> found;
        SearchRequest r{};
        std::string path = dir.path() + name;
        r.root = to_str(path);
        r.query = str_cstr(query);
        r.case_sensitive = true;
        r.threads = 1;
        search_run(&r, SearchSink{&found, collect, nullptr});
        folder = dir.path();
        file_name = name;
        SearchFile f{to_str(folder), to_str(file_name)};
        array_push(&file_store, sizeof(SearchFile), &f);
        SearchHit header{1, (i32)file_store.count - 1, 0, 0, 0, 0, Str{0, nullptr}};
        array_push(&hit_store, sizeof(SearchHit), &header);
        for (const Found &h : found) {
            SearchHit hit{0, (i32)file_store.count - 1, (i32)h.line, (i32)h.column, (i32)h.offset, 0, STR_LIT("text")};
            array_push(&hit_store, sizeof(SearchHit), &hit);
        }
        set_field(&ui->query_field, query);
    }
    // A frame, the read it posted, and the frame that shows it.
    void settle(MemoryWindow &w) {
        draw_frame(&w.window);
        preview_settle(2000);
        end_input_frame();
        draw_frame(&w.window);
        end_input_frame();
    }
    std::string folder, file_name;
    i64 text_top(MemoryWindow &w) {
        UiLengths px = ui_lengths_scaled(w.window.dpi);
        return ui->preview.rect.y + px.divider_height + ui->line_height_px;
    }
    // Whether pane row r holds a highlighted match, and whether it is the hit's line.
    bool row_has(MemoryWindow &w, i64 r, UiColour colour) {
        i64 y = text_top(w) + r * ui->line_height_px;
        return w.count(ui_colour(colour), 0, y, w.window.client_width, y + ui->line_height_px) > 0;
    }
};

// Lines "line N", a few with "needle" (after a tab); pad widens every line
// with that many dots after a space.
std::string lines_text(int count, std::vector<int> with_needle, int pad = 0) {
    std::string s;
    for (int i = 1; i <= count; i++) {
        bool needle = false;
        for (int k : with_needle) needle = needle || k == i;
        s += (needle ? "\tneedle in line " : "line ") + std::to_string(i);
        if (pad) s += " " + std::string((size_t)pad, '.');
        s += "\n";
    }
    return s;
}

}  // namespace

TEST(PreviewGeometry, ThePaneGivesWayBeforeTheList) {
    struct Case {
        i32 dpi;
        i64 w, h, list_top;
        i32 line_h, share;
        bool shown;
    } cases[] = {
        {96, 640, 480, 87, 15, 400, true},
        {144, 640, 480, 130, 23, 400, true},
        {192, 640, 480, 174, 30, 400, true},
        {192, 640, 480, 174, 30, 950, true},
        {96, 500, 180, 87, 15, 400, false},   // no room for both
        {96, 800, 600, 87, 15, 0, true},      // below the least share: the least
        {240, 640, 480, 218, 38, 400, false}, // 250 %: the list keeps its rows, the pane hides
    };
    for (const Case &c : cases) {
        UiLengths px = ui_lengths_scaled(c.dpi);
        PreviewGeometry g = preview_geometry(px, c.list_top, c.w, c.h, c.line_h, true, c.share);
        EXPECT_EQ(g.shown, c.shown) << c.dpi << " " << c.h;
        if (!g.shown) {
            EXPECT_EQ(g.list_bottom, c.h);
            continue;
        }
        EXPECT_GE(g.list_bottom - c.list_top, (i64)PREVIEW_MIN_LIST_ROWS * c.line_h) << c.dpi;
        EXPECT_GE(g.rows, PREVIEW_MIN_TEXT_ROWS) << c.dpi;
        EXPECT_EQ(g.divider.y, g.list_bottom);
        EXPECT_EQ(g.header.y, g.divider.y + px.divider_height);
        EXPECT_EQ(g.text.y + g.text.h, c.h);
        EXPECT_LE(g.text.y + g.rows * c.line_h, c.h);
    }
    // Hidden, the list keeps the whole area.
    EXPECT_EQ(preview_geometry(ui_lengths_scaled(96), 87, 800, 600, 15, false, 400).list_bottom, 600);
    // The divider's place maps to a share and back within its bounds.
    EXPECT_EQ(preview_share_for_divider(300, 100, 600), 600);
    EXPECT_EQ(preview_share_for_divider(590, 100, 600), PREVIEW_SHARE_MIN);
    EXPECT_EQ(preview_share_for_divider(50, 100, 600), PREVIEW_SHARE_MAX);
}

TEST_F(PreviewPaneThreads, ShowsTheHitsFileWithEveryMatchOnItsLinesHighlighted) {
    search_into_stores("f.txt", lines_text(40, {3, 5}), "needle");
    MemoryWindow w(800, 600, 96);
    settle(w);
    ASSERT_TRUE(ui->preview.has_hit);
    EXPECT_EQ(ui->preview.hit.line, 3);
    ASSERT_EQ(ui->preview.text.status, PREVIEW_TEXT);
    EXPECT_FALSE(ui->preview.hit_changed);
    ASSERT_GE(ui->preview.rows, 6);
    // Line 3 is near the file's start: the pane starts at line 1.
    EXPECT_EQ(ui->preview.top, 1);
    for (i64 r = 0; r < ui->preview.rows; r++) {
        i64 line = r + 1;
        EXPECT_EQ(row_has(w, r, COL_MATCH_BG), line == 3 || line == 5) << line;
        EXPECT_EQ(row_has(w, r, COL_PREVIEW_HIT_LINE), line == 3) << line;
        EXPECT_GT(w.ink(ui_colour(COL_LINE_NUMBER), ui_colour(line == 3 ? COL_PREVIEW_HIT_LINE : COL_PREVIEW_BG), 0,
                        text_top(w) + r * ui->line_height_px, 40, text_top(w) + (r + 1) * ui->line_height_px),
                  0)
            << line;
    }
    // Hidden by F3, the list takes the area back; F3 shows it again.
    key(w, KEY_F1 + 2);
    EXPECT_FALSE(ui->preview.shown);
    draw_frame(&w.window);
    EXPECT_EQ(ui->preview.rect.h, 0);
    EXPECT_EQ(w.count(ui_colour(COL_PREVIEW_BG), 0, 0, 800, 600), 0);
    key(w, KEY_F1 + 2);
    EXPECT_TRUE(ui->preview.shown);
    draw_frame(&w.window);
    EXPECT_GT(ui->preview.rect.h, 0);
}

TEST_F(PreviewPaneThreads, FollowsTheSelectionAndScrollsTheFile) {
    // 600 KB: more than one window of it is read at a time.
    search_into_stores("f.txt", lines_text(3000, {1500, 1510}, 200), "needle");
    MemoryWindow w(800, 600, 96);
    settle(w);
    EXPECT_EQ(ui->preview.hit.line, 1500);  // the first hit, before any selection
    i64 rows = ui->preview.rows;
    i64 hit_top = 1500 - rows / 3;
    EXPECT_EQ(ui->preview.top, hit_top);
    // Down selects the first hit, Down again the second: the pane follows.
    key(w, KEY_ARROW_DOWN);
    key(w, KEY_ARROW_DOWN);
    settle(w);
    EXPECT_EQ(ui->preview.hit.line, 1510);
    EXPECT_EQ(ui->preview.top, 1510 - rows / 3);
    // Tab gives the pane the keys: the arrows and the pages move through the file.
    key(w, KEY_TAB);
    EXPECT_TRUE(ui->preview.focused);
    key(w, KEY_ARROW_DOWN);
    key(w, KEY_PAGE_DOWN);
    settle(w);
    EXPECT_EQ(ui->preview.top, 1510 - rows / 3 + 1 + (rows - 1));
    EXPECT_EQ(ui->preview.hit.line, 1510);  // the selection stays
    // Far beyond the window read: the lines there are read and numbered.
    u64 first_held = preview_line(&ui->preview.text, 0)->number;
    EXPECT_GT(first_held, 1u);
    for (int i = 0; i < 150; i++) key(w, KEY_PAGE_UP);
    settle(w);
    settle(w);
    i64 top = ui->preview.top;
    EXPECT_LT(top, (i64)first_held);
    EXPECT_GE(top, 1);
    const PreviewText *t = &ui->preview.text;
    ASSERT_GT(t->lines.count, 0);
    i64 k = top - (i64)preview_line(t, 0)->number;
    ASSERT_GE(k, 0);
    ASSERT_LT(k, t->lines.count);
    EXPECT_EQ(from_str(preview_line_text(t, preview_line(t, k))).substr(0, 6 + std::to_string(top).size()),
              "line " + std::to_string(top) + " ");
    // Escape goes back to the hit and gives the keys back to the list.
    key(w, KEY_ESCAPE);
    EXPECT_FALSE(ui->preview.focused);
    settle(w);
    EXPECT_EQ(ui->preview.top, 1510 - rows / 3);
    // The wheel over the pane scrolls the file, not the list.
    i64 scroll_before = ui->result_scroll;
    w.point(400, ui->preview.rect.y + ui->preview.rect.h / 2);
    InputEvent wheel{};
    wheel.type = EVENT_WHEEL;
    wheel.window = &w.window;
    wheel.wheel = -1;
    on_input_event(&wheel);
    EXPECT_EQ(ui->preview.top, 1510 - rows / 3 + PREVIEW_WHEEL_LINES);
    EXPECT_EQ(ui->result_scroll, scroll_before);
    // Up moves the list's selection again, and the pane returns to the hit.
    key(w, KEY_ARROW_UP);
    settle(w);
    EXPECT_EQ(ui->preview.hit.line, 1500);
    EXPECT_EQ(ui->preview.top, 1500 - rows / 3);
}

TEST_F(PreviewPaneThreads, AClickOnAPaneLineOpensThatLineAtTheClickedCharacter) {
    search_into_stores("f.txt", lines_text(20, {4, 7}), "needle");
    MemoryWindow w(800, 600, 96);
    settle(w);
    i64 top = ui->preview.top;
    ASSERT_LE(top, 7);
    // Line 7 reads "\tneedle in line 7": its "n" of "needle" is drawn at column 4.
    i64 char_w = row_text_width(STR_LIT("0"));
    std::string widest = std::to_string(top + ui->preview.rows - 1 < 20 ? top + ui->preview.rows - 1 : 20);
    i64 tx = ui_lengths_scaled(96).list_margin + row_text_width(to_str(widest)) + row_text_width(STR_LIT(" "));
    i64 y = text_top(w) + (7 - top) * ui->line_height_px + ui->line_height_px / 2;
    w.point(tx + 4 * char_w + char_w / 2, y);
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    ASSERT_EQ(clicks_started.size(), 1u);
    EXPECT_EQ(clicks_started[0], "left 7 2");  // the tab is byte 1, "n" byte 2
    EXPECT_TRUE(ui->preview.focused);
    // Right shifts the lines 8 columns: the same place is column 12 of the
    // line, the "n" of "in" (byte 10); Left shifts them back.
    struct Shift {
        u16 key;
        const char *want;
    } shifts[] = {{KEY_ARROW_RIGHT, "left 7 10"}, {KEY_ARROW_LEFT, "left 7 2"}, {KEY_ARROW_LEFT, "left 7 2"}};
    for (const Shift &sh : shifts) {
        key(w, sh.key);
        end_input_frame();
        draw_frame(&w.window);
        end_input_frame();
        press_button(KEY_MOUSE_LEFT);
        draw_frame(&w.window);
        ASSERT_FALSE(clicks_started.empty());
        EXPECT_EQ(clicks_started.back(), sh.want) << sh.key;
    }
    clicks_started.resize(1);
    // A press elsewhere takes the keys from the pane.
    end_input_frame();
    w.point(400, 40);
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    EXPECT_FALSE(ui->preview.focused);
}

TEST_F(PreviewPaneThreads, ThePointerRestingOnAHitSelectsItAndTheDividerDrags) {
    search_into_stores("f.txt", lines_text(50, {10, 20, 30}), "needle");
    MemoryWindow w(800, 600, 96);
    settle(w);
    EXPECT_EQ(ui->preview.hit.line, 10);
    // The pointer goes down the list, resting a while on each row: a rest
    // on a hit selects it, and the pane follows.
    // Ticks enough for a rest (the clock's unit is the system's).
    u64 rested = 1;
    while (os_ticks_to_us(rested) < 1000000) rested *= 2;
    bool selected = false;
    for (i64 y = 0; y < ui->preview.rect.y && !selected; y += 4) {
        w.point(100, y);
        fake_now = 0;
        draw_frame(&w.window);
        fake_now = rested;
        draw_frame(&w.window);
        preview_settle(2000);
        selected = ui->preview.hit.line == 30;
    }
    EXPECT_TRUE(selected);
    // The keys stay with the query: only the selection moved.
    EXPECT_FALSE(ui->list_focused);
    // The pointer moving on leaves the selection where it was.
    w.point(400, 40);
    draw_frame(&w.window);
    EXPECT_EQ(ui->preview.hit.line, 30);
    // A hit chosen by the keys while the pointer rests on another stands:
    // the rest begins on line 30's hit, Down then selects the first hit.
    auto line_of = [](i64 index) {
        return index < 0 ? -1 : ((SearchHit *)array_at(&hit_store, sizeof(SearchHit), index))->line;
    };
    result_selection_clear();
    ui->preview.rest_index = -1;
    bool resting = false;
    for (i64 y = 0; y < ui->preview.rect.y && !resting; y += 4) {
        w.point(100, y);
        fake_now = 0;
        draw_frame(&w.window);
        resting = ui->preview.rest_pending && line_of(ui->preview.rest_index) == 30;
    }
    ASSERT_TRUE(resting);
    key(w, KEY_ARROW_DOWN);
    draw_frame(&w.window);
    fake_now = rested;
    draw_frame(&w.window);
    preview_settle(2000);
    EXPECT_EQ(line_of(result_selection_index_locked()), 10);
    EXPECT_EQ(ui->preview.hit.line, 10);

    // The divider drags the split and is remembered.
    i32 share = ui->preview.share;
    i64 dy = ui->preview.rect.y + 2;
    w.point(400, dy);
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    end_input_frame();
    w.point(400, dy - 100);
    draw_frame(&w.window);
    EXPECT_GT(ui->preview.share, share);
    key_states[KEY_MOUSE_LEFT].flags = KEY_RELEASED;
    draw_frame(&w.window);
    EXPECT_FALSE(ui->preview.dragging);
    EXPECT_EQ(preview_remembered().share, ui->preview.share);
}

TEST_F(PreviewPaneThreads, AGoneFileSaysSo) {
    search_into_stores("f.txt", lines_text(10, {2}), "needle");
    ASSERT_TRUE(os_delete_file(to_str(dir.path() + "f.txt")));
    MemoryWindow w(800, 600, 96);
    settle(w);
    EXPECT_EQ(ui->preview.text.status, PREVIEW_GONE);
    // The header's text is drawn in the error colour.
    i64 y = ui->preview.rect.y + ui_lengths_scaled(96).divider_height;
    EXPECT_GT(w.ink(ui_colour(COL_STATUS_ERROR), ui_colour(COL_PREVIEW_HEADER_BG), 0, y, 800, y + ui->line_height_px), 0);
}

// 640 x 480 at 100 % to 200 %: the pane is drawn below a list that keeps its
// rows, the hit's line within it; at 250 % the pane gives way.
TEST_F(PreviewPaneThreads, AtSixHundredFortyByFourHundredEightyEveryScale) {
    search_into_stores("f.txt", lines_text(30, {12}), "needle");
    struct Case {
        i32 dpi;
        bool shown;
    } cases[] = {{96, true}, {120, true}, {144, true}, {192, true}, {240, false}};
    for (const Case &c : cases) {
        MemoryWindow w(640, 480, c.dpi);
        compute_scaled_metrics(c.dpi);
        settle(w);
        EXPECT_EQ(ui->preview.rect.h > 0, c.shown) << c.dpi;
        EXPECT_GE(ui->list_rows_shown, PREVIEW_MIN_LIST_ROWS) << c.dpi;
        if (!c.shown) continue;
        EXPECT_GE(ui->preview.rows, PREVIEW_MIN_TEXT_ROWS) << c.dpi;
        i64 r = 12 - ui->preview.top;
        ASSERT_GE(r, 0) << c.dpi;
        ASSERT_LT(r, ui->preview.rows) << c.dpi;
        EXPECT_TRUE(row_has(w, r, COL_PREVIEW_HIT_LINE)) << c.dpi;
        EXPECT_TRUE(row_has(w, r, COL_MATCH_BG)) << c.dpi;
    }
    compute_scaled_metrics(96);
}

TEST_F(PreviewPaneThreads, AChangedFileShowsItsTextNowAndSaysSo) {
    search_into_stores("f.txt", lines_text(10, {2}), "needle");
    post_search_order_locked();  // the search's rule: "needle"
    // The hit's line no longer holds the match, and a line came in above it.
    dir.write("f.txt", "new first line\n" + lines_text(10, {}));
    MemoryWindow w(800, 600, 96);
    settle(w);
    ASSERT_EQ(ui->preview.text.status, PREVIEW_TEXT);
    EXPECT_TRUE(ui->preview.hit_changed);
    // Line 2 as it is now: the file's old first line.
    const PreviewText *t = &ui->preview.text;
    ASSERT_GE(t->anchor, 0);
    EXPECT_EQ(preview_line(t, t->anchor)->number, 2u);
    EXPECT_EQ(from_str(preview_line_text(t, preview_line(t, t->anchor))), "line 1");
    i64 y = ui->preview.rect.y + ui_lengths_scaled(96).divider_height;
    EXPECT_GT(w.ink(ui_colour(COL_STATUS_WARNING), ui_colour(COL_PREVIEW_HEADER_BG), 0, y, 800, y + ui->line_height_px),
              0);
}

// A hit past 2 GiB: the store's offset is cut to 2^31 - 1, so the pane says
// it cannot show the hit's own place rather than blaming the file.
TEST_F(PreviewPaneThreads, AHitPastTwoGibSaysItsPlaceIsNotKnown) {
    std::string path = dir.path() + "big.log";
    dir.write("big.log", lines_text(1000, {}));
    std::filesystem::resize_file(path, (u64)3 << 30);  // a hole after the text, read as zeros
    folder = dir.path();
    file_name = "big.log";
    SearchFile f{to_str(folder), to_str(file_name)};
    array_push(&file_store, sizeof(SearchFile), &f);
    SearchHit header{1, 0, 0, 0, 0, 0, Str{0, nullptr}};
    array_push(&hit_store, sizeof(SearchHit), &header);
    SearchHit hit{0, 0, 1001, 5, INT32_MAX, 0, STR_LIT("text")};
    array_push(&hit_store, sizeof(SearchHit), &hit);
    MemoryWindow w(800, 600, 96);
    settle(w);
    ASSERT_TRUE(ui->preview.has_hit);
    EXPECT_TRUE(preview_hit_place_unknown(&ui->preview.hit));
    EXPECT_EQ(ui->preview.text.status, PREVIEW_TEXT);
    // The header's warning is the 2 GiB one: as wide as its own text.
    i64 y = ui->preview.rect.y + ui_lengths_scaled(96).divider_height;
    i64 lo = -1, hi = -1;
    for (i64 x = 0; x < 800; x++)
        if (w.ink(ui_colour(COL_STATUS_WARNING), ui_colour(COL_PREVIEW_HEADER_BG), x, y, x + 1, y + ui->line_height_px)) {
            if (lo < 0) lo = x;
            hi = x;
        }
    ASSERT_GE(lo, 0);
    i64 want = row_text_width(STR_LIT("the hit lies past 2 GiB: shown near 2 GiB"));
    EXPECT_NEAR((double)(hi - lo), (double)want, 8.0);
}

// The reader's worker takes requests while the interface posts more: the
// read taken last is the last one posted, whole.
TEST(PreviewReaderConcurrent, TheLastPostIsTheReadTaken) {
    TempDir dir;
    dir.write("a", lines_text(500, {100}));
    PreviewReader *r = preview_reader_create(nullptr);
    ASSERT_NE(r, nullptr);
    PreviewText shown{};
    u64 serial = 0, last = 0;
    std::string path = dir.path() + "a";
    for (int i = 1; i <= 200; i++) {
        PreviewRequest q{};
        q.path = StrBuf{path.size(), (char *)path.data(), path.size()};
        q.spot = PreviewSpot{(u64)i, 0, 0};
        q.budget = 4096;
        last = preview_reader_post(r, &q);
        if (i % 7 == 0) preview_reader_take(r, &shown, &serial);
    }
    ASSERT_TRUE(preview_reader_wait(r, last, 5000));
    ASSERT_TRUE(preview_reader_take(r, &shown, &serial));
    EXPECT_EQ(serial, last);
    ASSERT_GE(shown.anchor, 0);
    EXPECT_EQ(preview_line(&shown, shown.anchor)->number, 200u);
    EXPECT_EQ(from_str(preview_line_text(&shown, preview_line(&shown, shown.anchor))), "line 200");
    preview_text_free(&shown);
}
