#include "render/glyph_cache.h"

#include "render_test_support.h"

namespace {
struct GlyphCacheTest : ::testing::Test {
    FontScope font{default_font_path()};
    void SetUp() override { ASSERT_TRUE(font.ok) << "default font missing beside the test binary: " << default_font_path(); }
};

Glyph *glyphs(GlyphCache *c) { return (Glyph *)c->glyphs.items; }

// Rasterises the glyph afresh, reshaped the same way, to compare with the pool.
std::vector<u8> fresh_bitmap(GlyphCache *c, const Glyph &g) {
    std::vector<u8> out((size_t)g.bitmap_w * (size_t)g.bitmap_h);
    if (out.empty()) return out;
    stbtt_MakeGlyphBitmap(c->font, out.data(), g.bitmap_w, g.bitmap_h, g.bitmap_w, c->scale, c->scale, g.glyph_index);
    for (u8 &b : out) b = (u8)(b * (510 - b) / 255);
    return out;
}

TEST_F(GlyphCacheTest, AsciiAtItsOwnIndexAndLaterCodesSorted) {
    GlyphCache *c = glyph_cache_for_size(20);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->pixel_size, 20);
    ASSERT_EQ(c->glyphs.count, 127);
    for (u32 code = 0; code < 127; code++) {
        const Glyph &g = glyphs(c)[code];
        EXPECT_EQ(g.code, code);
        if (code < 32) {
            EXPECT_EQ(g.bitmap, nullptr);
            EXPECT_EQ(g.advance | g.bitmap_w | g.bitmap_h | g.glyph_index | g.x_offset | g.y_offset, 0);
        } else {
            EXPECT_NE(g.bitmap, nullptr) << code;
        }
    }
    EXPECT_GT(glyphs(c)['M'].advance, 0);
    EXPECT_EQ(glyphs(c)[' '].bitmap_w * glyphs(c)[' '].bitmap_h, 0);
    // Later codes go after 126, ascending (unsigned).
    u32 later[] = {0xFFFFFFC3u, 300, 0xFFFFFFA9u, 127, 1000};
    for (u32 code : later) ASSERT_NE(glyph_cache_add(c, code), nullptr);
    ASSERT_EQ(c->glyphs.count, 132);
    u32 expect[] = {127, 300, 1000, 0xFFFFFFA9u, 0xFFFFFFC3u};
    for (int i = 0; i < 5; i++) EXPECT_EQ(glyphs(c)[127 + i].code, expect[i]);
    for (u32 code = 0; code < 127; code++) EXPECT_EQ(glyphs(c)[code].code, code);
    EXPECT_EQ(glyph_cache_find(c, 1000), &glyphs(c)[129]);
    EXPECT_EQ(glyph_cache_find(c, 'a'), &glyphs(c)['a']);
    EXPECT_EQ(glyph_cache_find(c, 999), nullptr);
    // Codes the font lacks draw its missing glyph.
    EXPECT_EQ(glyph_cache_find(c, 0xFFFFFFC3u)->glyph_index, 0);
}

TEST_F(GlyphCacheTest, BitmapsAreRebasedWhenThePoolMoves) {
    // At 160 pixels the printable glyphs need far more than the first 128 KiB,
    // so the pool is reallocated many times while the cache fills.
    GlyphCache *c = glyph_cache_for_size(160);
    ASSERT_NE(c, nullptr);
    EXPECT_GT(c->pool_cap, 0x20000);
    EXPECT_LE(c->pool_used, c->pool_cap);
    u8 *end = c->pool;
    for (u32 code = 32; code < 127; code++) {
        const Glyph &g = glyphs(c)[code];
        // Bitmaps lie in the pool in the order they were made, back to back.
        ASSERT_EQ(g.bitmap, end) << code;
        end += (i64)g.bitmap_w * g.bitmap_h;
        std::vector<u8> fresh = fresh_bitmap(c, g);
        ASSERT_TRUE(std::equal(fresh.begin(), fresh.end(), g.bitmap)) << "bitmap of " << code << " lost in a move";
    }
    EXPECT_EQ(end, c->pool + c->pool_used);
    EXPECT_EQ(glyphs(c)['W'].bitmap_h > 60, true);
}

TEST_F(GlyphCacheTest, EachSizeHasItsOwnCacheKeptInOrder) {
    GlyphCache *a = glyph_cache_for_size(30);
    ASSERT_NE(a, nullptr);
    glyph_cache_add(a, 500);
    i64 a_count = a->glyphs.count;
    f32 a_scale = a->scale;
    ASSERT_NE(glyph_cache_for_size(10), nullptr);
    ASSERT_NE(glyph_cache_for_size(20), nullptr);
    ASSERT_NE(glyph_cache_for_size(40), nullptr);
    ASSERT_EQ(the_font.caches.count, 4);
    GlyphCache *list = (GlyphCache *)the_font.caches.items;
    i32 sizes[] = {10, 20, 30, 40};
    for (int i = 0; i < 4; i++) EXPECT_EQ(list[i].pixel_size, sizes[i]);
    // Asking again gives the first cache, unchanged.
    GlyphCache *again = glyph_cache_for_size(30);
    EXPECT_EQ(again, &list[2]);
    EXPECT_EQ(again->glyphs.count, a_count);
    EXPECT_EQ(again->scale, a_scale);
    EXPECT_EQ(the_font.caches.count, 4);
    // Scale is px over ascender - descender; a larger size, a larger scale.
    EXPECT_FLOAT_EQ(list[3].scale, 4 * list[0].scale);
    EXPECT_EQ(glyph_cache_for_size(0), nullptr);
}

TEST(GlyphCacheNoFont, NothingIsMadeWithoutAFont) {
    Font saved = the_font;
    the_font = Font{};
    EXPECT_EQ(glyph_cache_for_size(20), nullptr);
    EXPECT_EQ(glyph_cache_add(nullptr, 'a'), nullptr);
    the_font = saved;
}
}  // namespace
