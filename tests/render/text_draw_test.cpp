/*
 * Compares the pixels and sizes that draw_text and draw_text_line give, drawing on heap canvases
 * or passing a null buffer to measure only. The TextDrawTest cases run once per parameter, and
 * each run loads its own font into the global the_font, whose glyph caches the drawing calls fill.
 * Cached glyphs are looked up after the text has been measured or drawn, because the lookup itself
 * adds nothing. The last test swaps in an empty font by hand and puts the old one back.
 */
#include "render/text_draw.h"

#include "render/glyph_cache.h"
#include "render_test_support.h"

namespace {
// Must equal the default fill of Canvas. The ink helpers count each pixel of another colour, so a
// mismatch would turn the whole background into ink.
const u32 BG = 0xFF1A1A1A;

// The OpenType (CFF) default font and a TrueType font.
struct TextDrawTest : ::testing::TestWithParam<std::string> {
    // Held by pointer because the path depends on the parameter, known only in SetUp. Its
    // destructor releases the font and restores the previous one when the fixture goes.
    std::unique_ptr<FontScope> font;
    void SetUp() override {
        std::string path = GetParam() == "otf" ? default_font_path() : dejavu_mono_path();
        // Only the system font may be absent without a failure. The skip leaves SetUp before the
        // scope is made, so font stays null and the test body does not run.
        if (GetParam() == "ttf" && !std::filesystem::exists(path)) GTEST_SKIP() << "no " << path << " (fonts-dejavu-core)";
        font = std::make_unique<FontScope>(path);
        ASSERT_TRUE(font->ok) << path;
    }
    // Returns a copy, since a later insertion into the sorted cache can shift or move its entries.
    // The lookup gives null for an uncached code and is dereferenced unchecked, so ask only for
    // printable ASCII, cached from the start, or for codes already drawn.
    Glyph glyph(i32 px, u32 code) { return *glyph_cache_find(glyph_cache_for_size(px), code); }
};

// Columns holding ink, as [first, last]; {-1, -1} when none.
std::pair<i64, i64> ink_columns(const Canvas &c) {
    i64 first = -1, last = -1;
    for (i64 x = 0; x < c.buffer.width; x++)
        for (i64 y = 0; y < c.buffer.height; y++)
            if (c.at(x, y) != BG) {
                // Set once, at the first inked column, while last moves on with each later one.
                // One inked pixel settles a column, hence the break.
                if (first < 0) first = x;
                last = x;
                break;
            }
    return {first, last};
}

TEST_P(TextDrawTest, MeasuringGivesWhatDrawingGives) {
    // UTF-8 of 2, 3 and 4 bytes, code points from a fallback font (the
    // CJK and Hebrew ones), invalid bytes and control characters.
    FallbackScope fallbacks({cjk_font_path(), dejavu_sans_path()});
    // The literal with the sharp s is split before its final e because a hex escape takes in every
    // hex digit that follows it.
    const char *texts[] = {"",
                           "a",
                           "Hello, world",
                           "AVAWAT To.",
                           "two\nlines, the second longer",
                           "tab\there",
                           "cr\rhere",
                           "\xC3\xA9t\xC3\xA9",
                           "x\n\n\ny",
                           "trailing\n",
                           "caf\xC3\xA9 stra\xC3\x9F" "e",
                           "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E: Te\xE6\x97\xA5",
                           "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D AV",
                           "\xF0\x9F\x98\x80 four",
                           "bad \xFF\xC3 bytes \xE6\x97",
                           "nul\x01 del\x7F esc\x1B"};
    for (i32 px : {13, 20, 31}) {
        for (const char *t : texts) {
            Str s = str_cstr(t);
            for (bool line : {false, true}) {
                auto draw = line ? draw_text_line : draw_text;
                TextSize measured = draw(nullptr, 10, 40, px, px + 4, 0xFFFFFFFF, s);
                // Tall enough for the longest case: four lines at 31 pixels, with line height 35,
                // put the last baseline at 40 + 3 * 35 = 145.
                Canvas c(1200, 300);
                TextSize drawn = draw(&c.buffer, 10, 40, px, px + 4, 0xFFFFFFFF, s);
                EXPECT_EQ(measured.width, drawn.width) << t << " at " << px << (line ? " on one line" : "");
                EXPECT_EQ(measured.height, drawn.height) << t << " at " << px;
                // The ink lies around the measured box (a glyph may overhang a
                // pixel or two past its advance).
                auto ink = ink_columns(c);
                // A text without ink, such as the empty one, gives -1 and has no bounds to check.
                if (ink.first >= 0) {
                    EXPECT_GE(ink.first, 10 - 2) << t;
                    EXPECT_LE(ink.second, 10 + drawn.width + 2) << t;
                }
            }
        }
    }
}

TEST_P(TextDrawTest, LinesTabsAndControlBytes) {
    const i32 px = 20, lh = 24;
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("")).width, 0);
    // Empty text still takes up one line.
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("")).height, lh);
    i64 a = draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("abc")).width;
    i64 b = draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("abcdef")).width;
    TextSize two = draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("abcdef\nabc"));
    EXPECT_EQ(two.width, b);
    EXPECT_EQ(two.height, 2 * lh);
    // With the longer line in either place the width is the same, so it is that of the widest
    // line, not of the first or last.
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("abc\nabcdef")).width, b);
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("\t")).width, 2 * px);
    // A carriage return is a visible mark one cell wide (the advance of M).
    i64 cell = glyph(px, 'M').advance;
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("\r")).width, cell);
    EXPECT_EQ(draw_text(nullptr, 0, 0, px, lh, 0xFFFFFFFF, STR_LIT("\r\r")).width, 2 * cell);
    // The second line starts again at the start x: its ink begins where the
    // first line's does.
    Canvas one(400, 80), second(400, 80);
    draw_text(&one.buffer, 30, 20, px, lh, 0xFFFFFFFF, STR_LIT("abc"));
    // The baselines fall at 20 - 24 = -4 and at 20, the second matching the other canvas. The
    // pixels can be equal only if xyz leaves no ink of its own, so the tail of its y must end
    // above row 0.
    draw_text(&second.buffer, 30, 20 - lh, px, lh, 0xFFFFFFFF, STR_LIT("xyz\nabc"));
    EXPECT_EQ(one.pixels, second.pixels);
    // The width comparisons between letters would also hold if every letter measured 0.
    EXPECT_GT(a, 0);
}

// Rows of a canvas holding ink, as [first, last]; {-1, -1} when none.
std::pair<i64, i64> ink_rows(const Canvas &c) {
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

// draw_text_line shows a line feed or tab as a mark one cell wide, where draw_text breaks the line
// or leaves a gap of 2 * px.
TEST_P(TextDrawTest, ControlCharactersAreMarksThatNeverMoveTheRow) {
    const i32 px = 20, lh = 24, baseline = 30;
    i64 cell = glyph(px, 'M').advance;
    struct Case {
        const char *what;
        Str text;
    };
    // The NUL text states its length of 1, so the byte counts as content and not as a terminator.
    const Case cases[] = {
        {"line feed", STR_LIT("\n")}, {"tab", STR_LIT("\t")},          {"carriage return", STR_LIT("\r")},
        {"NUL", Str{1, "\0"}},        {"escape", STR_LIT("\x1B")},      {"DEL", STR_LIT("\x7F")},
    };
    std::vector<std::vector<u32>> looks;
    for (const Case &c : cases) {
        TextSize s = draw_text_line(nullptr, 0, baseline, px, lh, 0xFFFFFFFF, c.text);
        EXPECT_EQ(s.width, cell) << c.what;
        EXPECT_EQ(s.height, lh) << c.what;
        Canvas canvas(60, 80);
        draw_text_line(&canvas.buffer, 5, baseline, px, lh, 0xFFFFFFFF, c.text);
        // Visible, and within the row: from the capitals' top to a little
        // below the baseline.
        EXPECT_GT(canvas.count_not(BG), cell) << c.what;
        auto rows = ink_rows(canvas);
        // With the baseline at 30 and px 20, ink must stay within rows 10 to 35.
        EXPECT_GE(rows.first, baseline - px) << c.what;
        EXPECT_LE(rows.second, baseline + px / 4) << c.what;
        // Compared before being stored, so a mark never meets itself and each pair is checked
        // once.
        for (const auto &other : looks) EXPECT_NE(other, canvas.pixels) << c.what << " looks like another mark";
        looks.push_back(canvas.pixels);
    }
    // A name holding a line feed stays on its row and reads as one line:
    // the mark takes one cell between the two halves.
    Str name = STR_LIT("two\nhalves");
    TextSize s = draw_text_line(nullptr, 0, baseline, px, lh, 0xFFFFFFFF, name);
    EXPECT_EQ(s.height, lh);
    // The plain sum holds because no kerning is applied between a mark and its neighbours.
    EXPECT_EQ(s.width, draw_text_line(nullptr, 0, 0, px, lh, 0, STR_LIT("two")).width + cell +
                           draw_text_line(nullptr, 0, 0, px, lh, 0, STR_LIT("halves")).width);
    Canvas canvas(400, 80);
    draw_text_line(&canvas.buffer, 5, baseline, px, lh, 0xFFFFFFFF, name);
    // Had the line feed broken the line, the second half would sit on baseline 30 + 24 = 54,
    // beyond the limit of 35.
    EXPECT_LE(ink_rows(canvas).second, baseline + px / 4);
    // The mark is not the missing glyph.
    Canvas mark(60, 80), missing(60, 80);
    draw_text_line(&mark.buffer, 5, baseline, px, lh, 0xFFFFFFFF, STR_LIT("\n"));
    {
        // An empty file list leaves no fallback font to supply U+E000, so the missing glyph is
        // drawn.
        FallbackScope none({});
        draw_text_line(&missing.buffer, 5, baseline, px, lh, 0xFFFFFFFF, STR_LIT("\xEE\x80\x80"));  // U+E000, in no font
    }
    EXPECT_NE(mark.pixels, missing.pixels);
}

// The keys a text is drawn with, and its width from the cached glyphs:
// their advances plus the kerning between neighbours of the font.
TEST_P(TextDrawTest, Utf8IsDecodedOneGlyphPerCodePoint) {
    FallbackScope fallbacks({cjk_font_path(), dejavu_sans_path()});
    const i32 px = 20, lh = 24;
    // Invalid bytes share the key U+FFFD; a control character is keyed by its code added to
    // GLYPH_MARK_BASE.
    const u32 R = 0xFFFD, LF = GLYPH_MARK_BASE + '\n';
    struct Case {
        const char *what;
        std::string text;
        std::vector<u32> keys;
    };
    // For example E6 97 A5 carries the bits 6, 17 and 25 in hex, which join to 0x65E5. A sequence
    // cut short yields one replacement per byte, so E6 97 gives two.
    const Case cases[] = {
        {"ASCII", "Tab", {'T', 'a', 'b'}},
        {"2 bytes", "caf\xC3\xA9", {'c', 'a', 'f', 0xE9}},
        {"3 bytes", "\xE6\x97\xA5\xE6\x9C\xAC", {0x65E5, 0x672C}},
        {"4 bytes", "x\xF0\x9F\x98\x80", {'x', 0x1F600}},
        {"invalid bytes", "\xFF\x80" "a", {R, R, 'a'}},
        {"a cut code point", "ab\xE6\x97", {'a', 'b', R, R}},
        {"a control character", "a\nb", {'a', LF, 'b'}},
    };
    for (const Case &c : cases) {
        // Measuring is enough to cache the glyphs, and must come before the lookups below.
        TextSize s = draw_text_line(nullptr, 0, 0, px, lh, 0xFFFFFFFF, to_str(c.text));
        GlyphCache *cache = glyph_cache_for_size(px);
        i64 want = 0;
        for (size_t i = 0; i < c.keys.size(); i++) {
            Glyph *g = glyph_cache_find(cache, c.keys[i]);
            ASSERT_NE(g, nullptr) << c.what << ": key " << std::hex << c.keys[i] << " not cached";
            want += g->advance;
            if (i + 1 < c.keys.size()) {
                Glyph *n = glyph_cache_find(cache, c.keys[i + 1]);
                // Kerning is scaled and truncated toward zero pair by pair, as the drawn width
                // requires: two pairs of -0.6 add 0, not -1. Glyph indices belong to one font, so
                // a pair with a fallback glyph or a mark adds nothing.
                if (g->source == GLYPH_FROM_FONT && n->source == GLYPH_FROM_FONT)
                    want += (i64)((f32)stbtt_GetGlyphKernAdvance(cache->font, g->glyph_index, n->glyph_index) * cache->scale);
            }
        }
        EXPECT_EQ(s.width, want) << c.what;
    }
    // The bytes of e with acute are one glyph of the font, not two boxes.
    Glyph e = glyph(px, 0xE9);
    EXPECT_NE(e.glyph_index, 0);
    EXPECT_EQ(e.source, GLYPH_FROM_FONT);
    // This key is the byte C3 sign-extended to 32 bits. It would be cached if the bytes of the
    // accented e were looked up one at a time as signed chars.
    EXPECT_EQ(glyph_cache_find(glyph_cache_for_size(px), 0xFFFFFFC3u), nullptr);
    // Every invalid byte draws the same visible replacement mark.
    Canvas one(100, 40), two(100, 40);
    // FF can never occur in UTF-8, while C3 is a lead byte lacking its continuation; both must end
    // in the same mark.
    draw_text_line(&one.buffer, 0, 30, px, lh, 0xFFFFFFFF, STR_LIT("\xFF"));
    draw_text_line(&two.buffer, 0, 30, px, lh, 0xFFFFFFFF, STR_LIT("\xC3"));
    EXPECT_GT(one.count_not(BG), 0);
    EXPECT_EQ(one.pixels, two.pixels);
}

// The narrow canvas is a window on the wide one, shifted by 20 and 10. W starts at x = -5 there,
// so its cut left part must not push the rest aside.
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
    // Two blank areas would match as well, so some ink is required.
    EXPECT_GT(ink, 0);
}

TEST_P(TextDrawTest, AnIdleFrameAddsNothingToTheCache) {
    FallbackScope fallbacks({cjk_font_path()});
    const char text[] = "draw_text(buffer, x, y) \xC3\xA9 {} \xE6\x97\xA5\xE6\x9C\xAC \xFF\t\n";
    Canvas c(600, 40);
    // The first draw may add glyphs and grow the pool; the figures taken after it are the ones
    // later frames must keep.
    draw_text(&c.buffer, 0, 30, 18, 22, 0xFFFFFFFF, STR_LIT(text));
    GlyphCache *cache = glyph_cache_for_size(18);
    i64 count = cache->glyphs.count, used = cache->pool_used, cap = cache->pool_cap;
    u8 *pool = cache->pool;
    for (int frame = 0; frame < 3; frame++) draw_text(&c.buffer, 0, 30, 18, 22, 0xFFFFFFFF, STR_LIT(text));
    cache = glyph_cache_for_size(18);
    EXPECT_EQ(cache->glyphs.count, count);
    EXPECT_EQ(cache->pool_used, used);
    EXPECT_EQ(cache->pool_cap, cap);
    // An unchanged address and capacity show that the pool was not reallocated.
    EXPECT_EQ(cache->pool, pool);
    // The font was loaded for this test alone and drawn at one size, so it holds one cache.
    EXPECT_EQ(the_font.caches.count, 1);
}

// SetUp compares these strings: a value other than otf selects the system font, and only ttf gets
// the check that it exists.
INSTANTIATE_TEST_SUITE_P(Fonts, TextDrawTest, ::testing::Values("otf", "ttf"));

// Without a font even the tab and the carriage return have no width, while the one line feed still
// gives 2 * 24 = 48. The checks are EXPECTs, which carry on after a failure and so reach the line
// that restores the_font; a failing ASSERT would return before it.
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
