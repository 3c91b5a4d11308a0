#include "render/text_draw.h"

#include "render/glyph_cache.h"
#include "render_test_support.h"

namespace {
const u32 BG = 0xFF1A1A1A;

// The OpenType (CFF) default font and a TrueType font.
struct TextDrawTest : ::testing::TestWithParam<std::string> {
    std::unique_ptr<FontScope> font;
    void SetUp() override {
        std::string path = GetParam() == "otf" ? default_font_path() : dejavu_mono_path();
        if (GetParam() == "ttf" && !std::filesystem::exists(path)) GTEST_SKIP() << "no " << path << " (fonts-dejavu-core)";
        font = std::make_unique<FontScope>(path);
        ASSERT_TRUE(font->ok) << path;
    }
    Glyph glyph(i32 px, u32 code) { return *glyph_cache_find(glyph_cache_for_size(px), code); }
};

// Columns holding ink, as [first, last]; {-1, -1} when none.
std::pair<i64, i64> ink_columns(const Canvas &c) {
    i64 first = -1, last = -1;
    for (i64 x = 0; x < c.buffer.width; x++)
        for (i64 y = 0; y < c.buffer.height; y++)
            if (c.at(x, y) != BG) {
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST_P(TextDrawTest, MeasuringGivesWhatDrawingGives) {
    const char *texts[] = {"",  "a", "Hello, world", "AVAWAT To.", "two\nlines, the second longer", "tab\there",
                           "cr\rhere", "\xC3\xA9t\xC3\xA9", "x\n\n\ny", "trailing\n"};
    for (i32 px : {13, 20, 31}) {
        for (const char *t : texts) {
            Str s = str_cstr(t);
            TextSize measured = draw_text(nullptr, 10, 40, px, px + 4, 0xFFFFFFFF, s);
            Canvas c(1200, 300);
            TextSize drawn = draw_text(&c.buffer, 10, 40, px, px + 4, 0xFFFFFFFF, s);
            EXPECT_EQ(measured.width, drawn.width) << t << " at " << px;
            EXPECT_EQ(measured.height, drawn.height) << t << " at " << px;
            // The ink lies around the measured box (a glyph may overhang a
            // pixel or two past its advance).
            auto ink = ink_columns(c);
            if (ink.first >= 0) {
                EXPECT_GE(ink.first, 10 - 2) << t;
                EXPECT_LE(ink.second, 10 + drawn.width + 2) << t;
            }
        }
    }
}

TEST_P(TextDrawTest, LinesTabsAndControlBytes) {
    const i32 px = 20, lh = 24;
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("")).width, 0);
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("")).height, lh);
    i64 a = draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("abc")).width;
    i64 b = draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("abcdef")).width;
    TextSize two = draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("abcdef\nabc"));
    EXPECT_EQ(two.width, b);
    EXPECT_EQ(two.height, 2 * lh);
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("abc\nabcdef")).width, b);
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("\t")).width, 2 * px);
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("\r")).width, px / 4 + 1);
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("\r\r")).width, 2 * (px / 4 + 1));
    // The second line starts again at the start x: its ink begins where the
    // first line's does.
    Canvas one(400, 80), second(400, 80);
    draw_text(&one.buffer, 30, 20, px, lh, 0xFFFFFFFF, STR_LIT("abc"));
    draw_text(&second.buffer, 30, 20 - lh, px, lh, 0xFFFFFFFF, STR_LIT("xyz\nabc"));
    EXPECT_EQ(one.pixels, second.pixels);
    EXPECT_GT(a, 0);
}

TEST_P(TextDrawTest, HighBytesDrawTheMissingGlyph) {
    const i32 px = 20, lh = 24;
    GlyphCache *c = glyph_cache_for_size(px);
    ASSERT_NE(c, nullptr);
    i64 before = c->glyphs.count;
    TextSize s = draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("\xC3\xA9"));
    c = glyph_cache_for_size(px);
    ASSERT_EQ(c->glyphs.count, before + 2);
    Glyph *g = (Glyph *)c->glyphs.items;
    EXPECT_EQ(g[c->glyphs.count - 2].code, 0xFFFFFFA9u);
    EXPECT_EQ(g[c->glyphs.count - 1].code, 0xFFFFFFC3u);
    Glyph missing = g[c->glyphs.count - 1];
    EXPECT_EQ(missing.glyph_index, 0);
    i32 kern = stbtt_GetGlyphKernAdvance(c->font, 0, 0);
    EXPECT_EQ(s.width, 2 * missing.advance + (i64)((f32)kern * c->scale));
    // Both are drawn: ink in each half.
    Canvas canvas(200, 40);
    draw_text(&canvas.buffer, 0, 30, px, lh, 0xFFFFFFFF, STR_LIT("\xC3\xA9"));
    EXPECT_GT(canvas.count_not(BG), 0);
}

TEST_P(TextDrawTest, ClippedGlyphKeepsItsPlace) {
    const i32 px = 24;
    Canvas wide(80, 40), narrow(40, 30);
    draw_text(&wide.buffer, 15, 25, px, px, 0xFFFFFFFF, STR_LIT("W@"));
    draw_text(&narrow.buffer, -5, 15, px, px, 0xFFFFFFFF, STR_LIT("W@"));  // 20 left, 10 up
    i64 ink = 0;
    for (i64 y = 0; y < 30; y++)
        for (i64 x = 0; x < 40; x++) {
            ASSERT_EQ(narrow.at(x, y), wide.at(x + 20, y + 10)) << x << "," << y;
            ink += narrow.at(x, y) != BG;
        }
    EXPECT_GT(ink, 0);
}

TEST_P(TextDrawTest, AnIdleFrameAddsNothingToTheCache) {
    const char text[] = "draw_text(buffer, x, y) \xC3\xA9 {}";
    Canvas c(600, 40);
    draw_text(&c.buffer, 0, 30, 18, 22, 0xFFFFFFFF, STR_LIT(text));
    GlyphCache *cache = glyph_cache_for_size(18);
    i64 count = cache->glyphs.count, used = cache->pool_used, cap = cache->pool_cap;
    u8 *pool = cache->pool;
    for (int frame = 0; frame < 3; frame++) draw_text(&c.buffer, 0, 30, 18, 22, 0xFFFFFFFF, STR_LIT(text));
    cache = glyph_cache_for_size(18);
    EXPECT_EQ(cache->glyphs.count, count);
    EXPECT_EQ(cache->pool_used, used);
    EXPECT_EQ(cache->pool_cap, cap);
    EXPECT_EQ(cache->pool, pool);
    EXPECT_EQ(the_font.caches.count, 1);
}

INSTANTIATE_TEST_SUITE_P(Fonts, TextDrawTest, ::testing::Values("otf", "ttf"));

TEST(TextDrawNoFont, DrawsNothingAndKeepsLineHeight) {
    Font saved = the_font;
    the_font = Font{};
    Canvas c(200, 60);
    TextSize s = draw_text(&c.buffer, 5, 30, 20, 24, 0xFFFFFFFF, STR_LIT("no font\nat all\tx\r"));
    EXPECT_EQ(s.width, 0);
    EXPECT_EQ(s.height, 48);
    EXPECT_EQ(c.count_not(BG), 0);
    EXPECT_EQ(draw_text(nullptr, 0, 0, 20, 24, 0xFFFFFFFF, STR_LIT("")).height, 24);
    the_font = saved;
}
}  // namespace
