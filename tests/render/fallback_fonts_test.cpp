#include "render/fallback_fonts.h"

#include <random>

#include "render/glyph_cache.h"
#include "render/text_draw.h"
#include "render_test_support.h"

namespace {
const u32 BG = 0xFF1A1A1A;
const char ALEF[] = "\xD7\x90";           // U+05D0, in DejaVu Sans, not in the default font
const char SUN_BOOK[] = "\xE6\x97\xA5\xE6\x9C\xAC";  // U+65E5 U+672C, only in the CJK font
const char PRIVATE_USE[] = "\xEE\x80\x80";           // U+E000, in no font

struct FallbackFontTest : ::testing::Test {
    std::unique_ptr<FontScope> font;
    void SetUp() override {
        for (const char *p : {dejavu_sans_path(), cjk_font_path()})
            if (!std::filesystem::exists(p)) GTEST_SKIP() << "no " << p << " (scripts/setup installs it)";
        font = std::make_unique<FontScope>(default_font_path());
        ASSERT_TRUE(font->ok);
    }
    static Glyph *cached(i32 px, u32 code) { return glyph_cache_find(glyph_cache_for_size(px), code); }
    // Ink rows of a canvas, as [first, last].
    static std::pair<i64, i64> ink_rows(const Canvas &c) {
        i64 first = -1, last = -1;
        for (i64 y = 0; y < c.buffer.height; y++)
            for (i64 x = 0; x < c.buffer.width; x++)
                if (c.at(x, y) != BG) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        return {first, last};
    }
};

TEST_F(FallbackFontTest, AGlyphTheFontLacksIsDrawnFromASecondFontOnTheBaseline) {
    FallbackScope fallbacks({dejavu_sans_path()});
    const i32 px = 20, lh = 24, baseline = 40;
    Canvas drawn(100, 80), missing(100, 80);
    TextSize s = draw_text_line(&drawn.buffer, 10, baseline, px, lh, 0xFFFFFFFF, STR_LIT(ALEF));
    Glyph *g = cached(px, 0x5D0);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->source, GLYPH_FROM_FALLBACK);
    Font dejavu = load_font(str_cstr(dejavu_sans_path()));
    ASSERT_NE(dejavu.file_data, nullptr);
    EXPECT_EQ(g->glyph_index, stbtt_FindGlyphIndex(&dejavu.font_info, 0x5D0));
    font_release(&dejavu);
    EXPECT_EQ(s.width, g->advance);
    EXPECT_GT(g->advance, px / 3);
    // The alef stands on the baseline and within the row.
    auto rows = ink_rows(drawn);
    EXPECT_GE(rows.second, baseline - 2);
    EXPECT_LE(rows.second, baseline);
    EXPECT_GE(rows.first, baseline - px);
    // It is not the missing glyph that a code no font has gets.
    draw_text_line(&missing.buffer, 10, baseline, px, lh, 0xFFFFFFFF, STR_LIT(PRIVATE_USE));
    EXPECT_EQ(cached(px, 0xE000)->source, GLYPH_FROM_FONT);
    EXPECT_EQ(cached(px, 0xE000)->glyph_index, 0);
    EXPECT_NE(drawn.pixels, missing.pixels);
}

TEST_F(FallbackFontTest, IdeographsAreScaledToTheFontsEmWithinTheRow) {
    FallbackScope fallbacks({dejavu_sans_path(), cjk_font_path()});
    const u8 *head = the_font.file_data + the_font.font_info.head;
    const u8 *hhea = the_font.file_data + the_font.font_info.hhea;
    f32 em = (f32)(head[18] << 8 | head[19]);
    f32 ascender = (f32)(i16)(hhea[4] << 8 | hhea[5]), descender = (f32)(i16)(hhea[6] << 8 | hhea[7]);
    for (i32 px : {14, 21, 40}) {
        f32 em_px = (f32)px * em / (ascender - descender);
        draw_text_line(nullptr, 0, 0, px, px, 0xFFFFFFFF, STR_LIT(SUN_BOOK));
        for (u32 code : {0x65E5u, 0x672Cu}) {
            Glyph *g = cached(px, code);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->source, GLYPH_FROM_FALLBACK) << px;
            // A full-width ideograph: about one em wide, its box inside the
            // font's ascender and descender around the baseline.
            EXPECT_GE(g->advance, (i32)(em_px * 0.8f)) << px;
            EXPECT_LE(g->advance, (i32)(em_px * 1.1f) + 1) << px;
            EXPECT_GE(g->bitmap_h, (i32)(em_px * 0.6f)) << px;
            EXPECT_GE(g->y_offset, (i32)(-ascender * (f32)px / (ascender - descender)) - 1) << px;
            EXPECT_LE(g->y_offset + g->bitmap_h, (i32)(-descender * (f32)px / (ascender - descender)) + 1) << px;
        }
    }
}

TEST_F(FallbackFontTest, EachCodePointIsLookedUpOnceAndEachFontLoadedOnce) {
    FallbackScope fallbacks({dejavu_sans_path(), cjk_font_path()});
    draw_text_line(nullptr, 0, 0, 20, 24, 0xFFFFFFFF, STR_LIT(SUN_BOOK));
    // The first ideograph asks the source (which loads both fonts); the
    // second is found in the fonts already loaded.
    EXPECT_EQ(FallbackScope::asked, 1);
    draw_text_line(nullptr, 0, 0, 20, 24, 0xFFFFFFFF, STR_LIT(PRIVATE_USE));
    EXPECT_EQ(FallbackScope::asked, 2);
    // Another size makes new glyphs but asks nothing again, not even for
    // the code no font has.
    draw_text_line(nullptr, 0, 0, 31, 34, 0xFFFFFFFF, STR_LIT("\xE6\x97\xA5\xE6\x9C\xAC\xEE\x80\x80\xD7\x90"));
    EXPECT_EQ(FallbackScope::asked, 2);
    EXPECT_EQ(cached(31, 0x5D0)->source, GLYPH_FROM_FALLBACK);
}

TEST_F(FallbackFontTest, DamagedFallbackFontsAreNeverDrawnFrom) {
    std::string bytes = read_file_text(dejavu_sans_path());
    ASSERT_GT(bytes.size(), 1000u);
    TempDir dir;
    std::mt19937 random(20261222);
    const char text[] = "\xD7\x90\xD7\x91 \xE2\x98\x83 \xCE\xA9\xE2\x82\xAC";
    for (int round = 0; round < 40; round++) {
        std::string damaged = bytes;
        if (round < 8) {
            damaged.resize(bytes.size() * (size_t)round / 8 + 11);  // cut short
        } else {
            for (int flips = 0; flips < 24; flips++) damaged[random() % (damaged.size() / 8)] = (char)random();
        }
        dir.write("fallback.ttf", damaged);
        FallbackScope fallbacks({dir.path() + "fallback.ttf"});
        for (i32 px : {9, 33}) {
            Canvas c(300, 60);
            TextSize drawn = draw_text_line(&c.buffer, -3, 40, px, px, 0xFFFFFFFF, STR_LIT(text));
            TextSize measured = draw_text_line(nullptr, -3, 40, px, px, 0xFFFFFFFF, STR_LIT(text));
            EXPECT_EQ(drawn.width, measured.width) << round;
        }
        if (round < 8) {
            EXPECT_EQ(cached(9, 0x5D0)->source, GLYPH_FROM_FONT) << "a cut-short file is no font";
        }
        font.reset();
        font = std::make_unique<FontScope>(default_font_path());
    }
}

#if !defined(_WIN32)
TEST_F(FallbackFontTest, FontconfigNamesTheFontForACodePoint) {
    std::vector<std::string> named;
    os_font_files_for_code_point(
        0x65E5,
        [](void *context, Str path) {
            ((std::vector<std::string> *)context)->push_back(from_str(path));
            return true;
        },
        &named);
    ASSERT_FALSE(named.empty());
    EXPECT_EQ(named[0], cjk_font_path());
    // Through the platform, as the program draws.
    FallbackScope platform({}, true);
    draw_text_line(nullptr, 0, 0, 20, 24, 0xFFFFFFFF, STR_LIT(SUN_BOOK));
    EXPECT_EQ(cached(20, 0x65E5)->source, GLYPH_FROM_FALLBACK);
    EXPECT_EQ(cached(20, 0x672C)->source, GLYPH_FROM_FALLBACK);
}
#endif
}  // namespace
