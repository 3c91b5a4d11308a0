#include <gtest/gtest.h>

#include "config/settings.h"
#include "render/font_metrics.h"
#include "render/render_test_support.h"
#include "render/text_draw.h"
#include "ui/ui_state.h"

// With the baseline from the font's ascent, every size lays out like the
// default: the glyphs, ascenders and descenders included, stay inside their
// row (to the pixel), and the default font at 14 in rows of 15 keeps its baseline at 12, as before.
TEST(FontMetrics, BaselineKeepsEveryGlyphInsideItsRow) {
    FontScope font(default_font_path());
    ASSERT_TRUE(font.ok);
    EXPECT_EQ(font_baseline_px(14, 15), 12);
    for (i32 px : {8, 11, 14, 20, 27, 40}) {
        for (i32 line : {px, px + px / 2}) {
            i32 baseline = font_baseline_px(px, line);
            Canvas c(400, 3 * line, 0xFF000000);
            draw_text(&c.buffer, 2, line + baseline, px, line, 0xFFFFFFFF, STR_LIT("Hgjy|_(Q"));
            i64 top = -1, bottom = -1;
            for (i64 y = 0; y < c.buffer.height; y++)
                for (i64 x = 0; x < c.buffer.width; x++)
                    if (c.at(x, y) != 0xFF000000) {
                        if (top < 0) top = y;
                        bottom = y;
                    }
            ASSERT_GE(top, 0) << px;
            // Whole pixels: a rounded baseline may let one edge row of
            // antialiased ink past the row, never more.
            EXPECT_GE(top, line - 1) << "size " << px << " line " << line;
            EXPECT_LE(bottom, 2 * line) << "size " << px << " line " << line;
            // Not a row too high or too low: the capitals reach the top part.
            EXPECT_LE(top, line + line / 3) << "size " << px << " line " << line;
        }
    }
    EXPECT_EQ(font_baseline_px(0, 10), 0);
}

TEST(FontMetrics, FontSizeAloneTakesTheBaselineFromTheFont) {
    FontScope font(default_font_path());
    ASSERT_TRUE(font.ok);
    const Str folder = STR_LIT("/opt/none/");
    Settings &settings = ui->settings;  // what compute_scaled_metrics reads
    struct Case {
        const char *text;
        bool from_font;
        i32 want_offset_px;  // at 96 DPI; -1: the font's baseline
    } cases[] = {
        {"", false, 12},                                   // the defaults
        {"font_size 20", true, -1},                        // was 0: a row too high
        {"font_size 20\nline_height 1.5", true, -1},
        {"font_size 20\ntext_y_offset 0", false, 0},       // explicit values stay
        {"font_size 20\ntext_y_offset 0.5", false, 10},
        {"font_size -3", false, 12},                       // a bad size resets all three
    };
    for (const Case &c : cases) {
        read_settings_text(&settings, str_cstr(c.text), folder);
        // The scope holds the font: the defaults step must not load another.
        bool was_loaded = settings.font_loaded;
        settings.font_loaded = true;
        apply_settings_defaults(&settings, folder);
        settings.font_loaded = was_loaded;
        EXPECT_EQ(settings.text_y_offset_from_font, c.from_font) << c.text;
        compute_scaled_metrics(96);
        i32 want = c.want_offset_px >= 0 ? c.want_offset_px : font_baseline_px(ui->font_size_px, ui->line_height_px);
        EXPECT_EQ(ui->text_y_offset_px, want) << c.text;
        if (c.from_font) {
            compute_scaled_metrics(192);  // DPI-scaled sizes, baseline from the font again
            EXPECT_EQ(ui->text_y_offset_px, font_baseline_px(ui->font_size_px, ui->line_height_px)) << c.text;
        }
    }
    restore_default_settings(&settings);
    compute_scaled_metrics(96);
}
