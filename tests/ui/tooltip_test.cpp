// Tooltips: each toggle, star and field label shows its one line after the
// pointer has rested on it for half a second (read from the pixels, on a
// fake clock), a click or leaving hides it, the tip keeps inside the
// window, any toggle that names a tip gets one, and drawing it again
// allocates nothing.
#include "ui/tooltip.h"

#include <gtest/gtest.h>

#include "render/glyph_cache.h"
#include "test_support.h"
#include "ui/ignore_toggle.h"
#include "ui/pattern_toggle.h"
#include "ui/ui_fixture.h"
#include "ui/word_toggle.h"

namespace {

u64 fake_now;
u64 fake_clock(void) { return fake_now; }

// The fewest ticks that make ms milliseconds, at the counter's own rate.
u64 ticks_for_ms(u64 ms) {
    u64 want = ms * 1000, hi = 1;
    while (os_ticks_to_us(hi) < want) hi *= 2;
    u64 lo = hi / 2;  // too few (or 0)
    while (hi - lo > 1) {
        u64 mid = lo + (hi - lo) / 2;
        if (os_ticks_to_us(mid) >= want) hi = mid;
        else lo = mid;
    }
    return hi;
}

struct TooltipTest : UiTest {
    void SetUp() override {
        UiTest::SetUp();
        fake_now = ticks_for_ms(60000);
        ui->tooltip.now_ticks = fake_clock;
    }
};

i64 width_of(const char *s) {
    return draw_text_line(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, str_cstr(s)).width;
}

const i64 W = 640, H = 300, PATH_ROW = 0, QUERY_ROW = 29, ROW_H = 28;

// True when the window shows text's tip for a thing at anchor: the box in
// its background and border, and the text's own pixels inside it.
bool shows_tip(MemoryWindow &w, Rect anchor, const char *text) {
    FrameLayout l = w.layout();
    Rect b = tooltip_rect(&l, anchor, width_of(text), W, H);
    MemoryWindow want(W, H, 96);
    FrameLayout wl = want.layout();
    fill_rect(wl.buffer, wl.clip, b, ui_colour(COL_TOOLTIP_BG));
    draw_text_line(wl.buffer, b.x + wl.px.field_pad_x, (i32)(b.y + wl.px.popup_pad_y + ui->text_y_offset_px),
                   ui->font_size_px, ui->line_height_px, ui_colour(COL_TOOLTIP_TEXT), str_cstr(text));
    if (w.count(ui_colour(COL_TOOLTIP_BORDER), b.x, b.y, b.x + b.w, b.y + 1) != b.w) return false;
    for (i64 y = b.y + 1; y < b.y + b.h - 1; y++)
        for (i64 x = b.x + 1; x < b.x + b.w - 1; x++)
            if (w.at(x, y) != want.at(x, y)) return false;
    return true;
}

// Rows of the window crossed by a tip's top or bottom edge: a run of 20 or
// more border pixels, which no text draws.
i64 tip_border_pixels(MemoryWindow &w) {
    i64 rows = 0;
    for (i64 y = 0; y < H; y++) {
        i64 run = 0, best = 0;
        for (i64 x = 0; x < W; x++) {
            run = w.at(x, y) == ui_colour(COL_TOOLTIP_BORDER) ? run + 1 : 0;
            if (run > best) best = run;
        }
        if (best >= 20) rows++;
    }
    return rows;
}

}  // namespace

TEST_F(TooltipTest, EachToggleAndLabelShowsItsTipAfterHalfASecond) {
    set_field(&ui->path_field, "/src");
    set_field(&ui->query_field, "needle");
    MemoryWindow w(W, H, 96);
    FrameLayout l = w.layout();
    Rect query{0, QUERY_ROW, W, ROW_H};
    i64 case_w = width_of("A=a"), ign_w = width_of("ign");
    struct Case {
        const char *what;
        Rect thing;
        const char *tip;
    } cases[] = {
        {"A=a", case_toggle_rect(&l, query, case_w), "A=a: ignore case while lit (Alt+C)"},
        {"ign", ignore_toggle_rect(&l, query, case_w, ign_w),
         "ign: skip what .gitignore/.ignore exclude (Alt+I)"},
        {".*", pattern_toggle_rect(&l, query, case_w, ign_w, width_of(".*")),
         ".*: the query is a regular expression (Alt+R)"},
        {"W", word_toggle_rect(&l, query, case_w, ign_w, width_of(".*"), width_of("W")), "W: whole words only (Alt+W)"},
        {"path star", row_star_rect(&l, Rect{0, PATH_ROW, W, ROW_H}), "save this folder in the list"},
        {"query star", row_star_rect(&l, query), "save this query in the list"},
        {"files star", row_star_rect(&l, Rect{0, QUERY_ROW + ROW_H + 1, W, ROW_H}), "save these globs in the list"},
        {"Path:", Rect{6, PATH_ROW, width_of("Path: "), ROW_H},
         "the folder to search; right click: saved ones"},
        {"Src:", Rect{6, QUERY_ROW, width_of("Src: "), ROW_H},
         "the text to find; right click: saved ones"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        w.point(c.thing.x + c.thing.w / 2, c.thing.y + c.thing.h / 2);
        u64 start = fake_now;
        draw_frame(&w.window);
        EXPECT_EQ(tip_border_pixels(w), 0);
        fake_now = start + ticks_for_ms(300);
        EXPECT_FALSE(tooltip_due(fake_now));
        draw_frame(&w.window);  // a frame in between does not restart the rest
        EXPECT_EQ(tip_border_pixels(w), 0);
        fake_now = start + ticks_for_ms(500);
        EXPECT_TRUE(tooltip_due(fake_now));  // the idle loop asks for the frame once
        EXPECT_FALSE(tooltip_due(fake_now));
        draw_frame(&w.window);
        EXPECT_TRUE(shows_tip(w, c.thing, c.tip));
        // Away from it: gone at once, and nothing is due.
        w.point(300, 200);
        draw_frame(&w.window);
        EXPECT_EQ(tip_border_pixels(w), 0);
        EXPECT_FALSE(tooltip_due(fake_now + ticks_for_ms(2000)));
        fake_now += ticks_for_ms(1000);
    }
}

TEST_F(TooltipTest, AClickHidesTheTipUntilThePointerLeaves) {
    MemoryWindow w(W, H, 96);
    FrameLayout l = w.layout();
    Rect toggle = case_toggle_rect(&l, Rect{0, QUERY_ROW, W, ROW_H}, width_of("A=a"));
    w.point(toggle.x + 2, toggle.y + 2);
    draw_frame(&w.window);
    fake_now += ticks_for_ms(600);
    draw_frame(&w.window);
    ASSERT_GT(tip_border_pixels(w), 0);
    bool before = ui->search_modes.case_sensitive;
    press_button(KEY_MOUSE_LEFT);
    draw_frame(&w.window);
    EXPECT_NE(ui->search_modes.case_sensitive, before);  // the click acted
    key_states[KEY_MOUSE_LEFT].flags = KEY_RELEASED;
    fake_now += ticks_for_ms(2000);
    EXPECT_FALSE(tooltip_due(fake_now));
    draw_frame(&w.window);
    EXPECT_EQ(tip_border_pixels(w), 0);
    // Off and back on: a new rest, a new tip.
    key_states[KEY_MOUSE_LEFT].flags = 0;
    w.point(300, 200);
    draw_frame(&w.window);
    w.point(toggle.x + 2, toggle.y + 2);
    draw_frame(&w.window);
    fake_now += ticks_for_ms(500);
    EXPECT_TRUE(tooltip_due(fake_now));
    draw_frame(&w.window);
    EXPECT_GT(tip_border_pixels(w), 0);
}

// Any toggle drawn with a tip gets one, the same way, and a tip drawn
// again over an idle frame takes nothing from the frame arena or the glyph
// cache.
TEST_F(TooltipTest, AnyToggleWithATipGetsOneAndDrawingItAllocatesNothing) {
    MemoryWindow w(W, H, 96);
    Rect b{200, 100, 30, 24};
    const Str tip = STR_LIT("W: a new toggle's own line");
    w.point(210, 110);
    auto frame = [&]() {
        FrameLayout l = w.layout();
        draw_toggle_button(&l, b, STR_LIT("W"), false, tip);
        draw_tooltip(&l);
    };
    frame();
    fake_now += ticks_for_ms(500);
    frame();
    EXPECT_TRUE(shows_tip(w, b, "W: a new toggle's own line"));
    GlyphCache *cache = glyph_cache_for_size(ui->font_size_px);
    i64 glyphs = cache->glyphs.count, pool = cache->pool_used;
    u64 arena_used = frame_arena.used;
    for (int k = 0; k < 3; k++) frame();
    EXPECT_EQ(frame_arena.used, arena_used);
    EXPECT_EQ(glyph_cache_for_size(ui->font_size_px)->glyphs.count, glyphs);
    EXPECT_EQ(glyph_cache_for_size(ui->font_size_px)->pool_used, pool);
    // A toggle drawn without a tip has none.
    ui->tooltip = TooltipState{};
    ui->tooltip.now_ticks = fake_clock;
    FrameLayout l = w.layout();
    draw_toggle_button(&l, b, STR_LIT("W"), false);
    draw_tooltip(&l);
    fake_now += ticks_for_ms(1000);
    EXPECT_FALSE(tooltip_due(fake_now));
}

TEST_F(TooltipTest, TheTipKeepsInsideTheWindow) {
    MemoryWindow w(W, H, 96);
    FrameLayout l = w.layout();
    const i64 tip_h = ui->line_height_px + 2 * l.px.popup_pad_y;
    struct Case {
        const char *what;
        Rect anchor;
        i64 text_w;
        Rect want;
    } cases[] = {
        {"below, from its left edge", Rect{100, 29, 40, 24}, 200, Rect{100, 29 + 24 + 2, 212, tip_h}},
        {"pushed left at the right edge", Rect{600, 29, 30, 24}, 200, Rect{W - 212, 55, 212, tip_h}},
        {"wider than the window: from its left", Rect{600, 29, 30, 24}, 900, Rect{0, 55, 912, tip_h}},
        {"above when there is no room below", Rect{100, H - 20, 40, 20}, 50, Rect{100, H - 20 - 2 - tip_h, 62, tip_h}},
    };
    for (const Case &c : cases) {
        Rect r = tooltip_rect(&l, c.anchor, c.text_w, W, H);
        EXPECT_EQ(r.x, c.want.x) << c.what;
        EXPECT_EQ(r.y, c.want.y) << c.what;
        EXPECT_EQ(r.w, c.want.w) << c.what;
        EXPECT_EQ(r.h, c.want.h) << c.what;
    }
}
