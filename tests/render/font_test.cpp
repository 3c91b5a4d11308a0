#include "render/font.h"

#include <fstream>
#include <random>

#include "render/glyph_cache.h"
#include "render/text_draw.h"
#include "render_test_support.h"

namespace {
std::string read_bytes(const std::string &path) { return read_file_text(path); }

u32 be32(const std::string &b, size_t at) {
    return (u32)(u8)b[at] << 24 | (u32)(u8)b[at + 1] << 16 | (u32)(u8)b[at + 2] << 8 | (u8)b[at + 3];
}
u32 be16(const std::string &b, size_t at) { return (u32)(u8)b[at] << 8 | (u8)b[at + 1]; }
void put16(std::string &b, size_t at, u32 v) {
    b[at] = (char)(v >> 8);
    b[at + 1] = (char)v;
}
void put32(std::string &b, size_t at, u32 v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}

// Offset and length of a table, from the directory of a single font file.
std::pair<u32, u32> table(const std::string &b, const char *tag) {
    u32 n = be16(b, 4);
    for (u32 i = 0; i < n; i++)
        if (b.compare(12 + 16 * i, 4, tag) == 0) return {be32(b, 12 + 16 * i + 8), be32(b, 12 + 16 * i + 12)};
    return {0, 0};
}
u64 tables_end(const std::string &b) {
    u64 end = 0;
    for (u32 i = 0; i < be16(b, 4); i++) end = std::max<u64>(end, (u64)be32(b, 12 + 16 * i + 8) + be32(b, 12 + 16 * i + 12));
    return end;
}

// Loads the bytes as a font file; when it loads, draws every byte value at
// two sizes with it (the glyph paths are where damaged outlines are read).
struct Loaded {
    bool ok;
    i64 width;
};
Loaded load_and_draw(const TempDir &dir, const std::string &bytes) {
    dir.write("font.bin", bytes);
    Font saved = the_font;
    the_font = load_font(to_str(dir.path() + "font.bin"));
    Loaded r{the_font.file_data != nullptr, 0};
    if (r.ok) {
        std::string all;
        for (int c = 1; c < 256; c++) all += (char)c;
        Canvas canvas(400, 120);
        for (i32 px : {9, 40}) r.width += draw_text(&canvas.buffer, -20, 60, px, px, 0xFFFFFFFF, to_str(all)).width;
    }
    font_release(&the_font);
    the_font = saved;
    return r;
}

struct FontFiles : ::testing::TestWithParam<std::string> {
    std::string path, bytes;
    TempDir dir;
    void SetUp() override {
        path = GetParam() == "otf" ? default_font_path() : dejavu_mono_path();
        if (GetParam() == "ttf" && !std::filesystem::exists(path)) GTEST_SKIP() << "no " << path;
        bytes = read_bytes(path);
        ASSERT_GT(bytes.size(), 1000u) << path;
    }
};

TEST_P(FontFiles, TheRealFileLoads) {
    Font f = load_font(to_str(path));
    ASSERT_NE(f.file_data, nullptr);
    EXPECT_EQ(f.file_size, (i64)bytes.size());
    EXPECT_EQ(f.caches.count, 0);
    EXPECT_GE(f.caches.cap, 8u);
    EXPECT_GT(f.layout.glyph_count, 100u);
    // The glyph checks pass every outline of a sound font.
    i64 bad = 0;
    for (u32 g = 0; g < f.layout.glyph_count; g++) bad += !font_glyph_ok(f.file_data, &f.layout, (i32)g);
    EXPECT_EQ(bad, 0);
    EXPECT_TRUE(f.layout.kern_ok && f.layout.gpos_ok);
    for (u32 code : {32u, 65u, 122u, 126u, 0xE9u})
        EXPECT_EQ(font_glyph_index(&f.font_info, &f.layout, code), stbtt_FindGlyphIndex(&f.font_info, (int)code));
    font_release(&f);
    EXPECT_GT(load_and_draw(dir, bytes).width, 0);
}

TEST_P(FontFiles, EveryTruncationIsNoFont) {
    // Cut short anywhere before the end of its last table, the file is no
    // font; padding after the last table may go.
    u64 end = tables_end(bytes);
    ASSERT_LE(end, bytes.size());
    std::vector<u64> lengths;
    for (u64 n = 0; n <= 300; n++) lengths.push_back(n);
    for (u64 k = 1; k < 150; k++) lengths.push_back(bytes.size() * k / 150);
    for (u32 i = 0; i < be16(bytes, 4); i++) {
        u64 at = be32(bytes, 12 + 16 * i + 8), len = be32(bytes, 12 + 16 * i + 12);
        for (u64 n : {at, at + 1, at + len / 2, at + len - 1}) lengths.push_back(n);
    }
    lengths.push_back(end - 1);
    for (u64 n : lengths) {
        if (n > bytes.size()) continue;
        Loaded r = load_and_draw(dir, bytes.substr(0, n));
        EXPECT_EQ(r.ok, n >= end) << "length " << n << " of " << bytes.size();
    }
}

TEST_P(FontFiles, RandomByteFlipsNeverCrash) {
    // Bytes flipped in the directory and header tables and anywhere else;
    // whether the result loads or not, loading and drawing stay inside the
    // file (run under AddressSanitizer).
    std::mt19937 rng(GetParam() == "otf" ? 1234 : 5678);
    int loaded = 0;
    // TRAWLIX_FONT_FLIP_ROUNDS runs a longer search by hand.
    const char *env = getenv("TRAWLIX_FONT_FLIP_ROUNDS");
    const int rounds = env && atoi(env) > 0 ? atoi(env) : 300;
    for (int round = 0; round < rounds; round++) {
        std::string b = bytes;
        int flips = 1 + (int)(rng() % 12);
        for (int f = 0; f < flips; f++) {
            size_t at;
            if (round % 4 == 0) {
                at = rng() % std::min<size_t>(b.size(), 2048);  // directory and the first tables
            } else if (round % 4 == 1) {
                at = rng() % b.size();
            } else {
                // Inside one table, a random one of those in the directory.
                u32 t = (u32)(rng() % be16(bytes, 4));
                u64 off = be32(bytes, 12 + 16 * t + 8), len = be32(bytes, 12 + 16 * t + 12);
                at = (size_t)(off + (len ? rng() % std::min<u64>(len, round % 4 == 2 ? 64 : len) : 0));
            }
            b[at] = (char)(round % 3 ? rng() : b[at] ^ (1 << (rng() % 8)));
        }
        loaded += load_and_draw(dir, b).ok;
    }
    // Many still load: flips in outlines and unused tables are survivable.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, rounds);
}

TEST_P(FontFiles, DamagedHeaderFieldsAreNoFont) {
    auto hhea = table(bytes, "hhea");
    auto cmap = table(bytes, "cmap");
    ASSERT_NE(hhea.first, 0u);
    struct Case {
        const char *what;
        std::function<void(std::string &)> damage;
    } cases[] = {
        {"no metrics", [&](std::string &b) { put16(b, hhea.first + 34, 0); }},
        {"ascender equals descender", [&](std::string &b) { put16(b, hhea.first + 4, be16(b, hhea.first + 6)); }},
        {"table past the end", [&](std::string &b) { put32(b, 12 + 8, (u32)b.size() - 4); }},
        {"huge table length", [&](std::string &b) { put32(b, 12 + 12, 0xFFFFFFF0u); }},
        {"too many tables", [&](std::string &b) { put16(b, 4, 0xFFFF); }},
        {"cmap subtable outside", [&](std::string &b) {
             for (u32 i = 0; i < be16(b, cmap.first + 2); i++) put32(b, cmap.first + 4 + 8 * i + 4, 0x7FFFFFF0u);
         }},
        {"not a font", [&](std::string &b) { b.replace(0, 4, "abcd"); }},
    };
    for (const Case &k : cases) {
        std::string b = bytes;
        k.damage(b);
        EXPECT_FALSE(load_and_draw(dir, b).ok) << k.what;
    }
}

TEST_P(FontFiles, DamagedKerningIsLeftOut) {
    // A pair-adjustment table pointing outside itself costs the kerning only.
    auto gpos = table(bytes, "GPOS"), kern = table(bytes, "kern");
    if (!gpos.first && !kern.first) GTEST_SKIP() << "no kerning tables";
    std::string b = bytes;
    if (gpos.first) put16(b, gpos.first + 8, 0xFFF0);     // lookup list far outside
    if (kern.first) put16(b, kern.first + 10, 0xFFFF);    // more pairs than it holds
    dir.write("kern.bin", b);
    Font f = load_font(to_str(dir.path() + "kern.bin"));
    ASSERT_NE(f.file_data, nullptr);
    EXPECT_FALSE(f.layout.gpos_ok && f.layout.kern_ok);
    EXPECT_EQ(f.font_info.gpos, 0);
    EXPECT_EQ(f.font_info.kern, 0);
    EXPECT_EQ(stbtt_GetGlyphKernAdvance(&f.font_info, 36, 57), 0);
    font_release(&f);
    EXPECT_GT(load_and_draw(dir, b).width, 0);
}

INSTANTIATE_TEST_SUITE_P(Fonts, FontFiles, ::testing::Values("otf", "ttf"));

// TrueType outlines are checked glyph by glyph when first cached: a glyph
// whose outline lies outside glyf, or a compound glyph that contains itself,
// draws the missing glyph instead.
TEST(FontGlyphs, DamagedOutlinesDrawTheMissingGlyph) {
    if (!std::filesystem::exists(dejavu_mono_path())) GTEST_SKIP() << "no " << dejavu_mono_path();
    std::string bytes = read_bytes(dejavu_mono_path());
    auto head = table(bytes, "head"), loca = table(bytes, "loca"), glyf = table(bytes, "glyf");
    ASSERT_TRUE(head.first && loca.first && glyf.first);
    bool long_loca = be16(bytes, head.first + 50) == 1;
    auto glyph_at = [&](const std::string &b, u32 g) -> u64 {
        return long_loca ? be32(b, loca.first + 4 * g) : 2 * (u64)be16(b, loca.first + 2 * g);
    };
    i32 index_a, index_aacute;
    {
        FontScope f(dejavu_mono_path());
        ASSERT_TRUE(f.ok);
        index_a = stbtt_FindGlyphIndex(&the_font.font_info, 'A');
        index_aacute = stbtt_FindGlyphIndex(&the_font.font_info, 0xC1);
    }
    ASSERT_GT(index_a, 0);
    ASSERT_GT(index_aacute, 0);
    u64 aacute = glyf.first + glyph_at(bytes, (u32)index_aacute);
    ASSERT_LT((i16)be16(bytes, aacute), 0) << "Aacute is expected to be a compound glyph";

    TempDir dir;
    struct Case {
        const char *what;
        u32 code;
        std::function<void(std::string &)> damage;
    } cases[] = {
        {"A outside glyf", 'A',
         [&](std::string &b) {
             if (long_loca) put32(b, loca.first + 4 * index_a, glyf.second + 100);
             else put16(b, loca.first + 2 * index_a, (glyf.second + 100) / 2 & 0xFFFF);
         }},
        {"Aacute contains itself", 0xC1, [&](std::string &b) { put16(b, aacute + 12, (u32)index_aacute); }},
        {"A with 30000 points", 'A',
         [&](std::string &b) {
             u64 g = glyf.first + glyph_at(b, (u32)index_a);
             i32 contours = (i16)be16(b, g);
             ASSERT_GT(contours, 0);
             put16(b, g + 10 + 2 * (contours - 1), 30000);
         }},
    };
    for (const Case &k : cases) {
        std::string b = bytes;
        k.damage(b);
        dir.write("font.ttf", b);
        FontScope f(dir.path() + "font.ttf");
        ASSERT_TRUE(f.ok) << k.what;
        GlyphCache *c = glyph_cache_for_size(20);
        ASSERT_NE(c, nullptr);
        Glyph *g = glyph_cache_find(c, k.code);
        if (!g) g = glyph_cache_add(c, k.code);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->glyph_index, 0) << k.what;
        Canvas canvas(60, 40);
        draw_text(&canvas.buffer, 5, 30, 20, 24, 0xFFFFFFFF, STR_LIT("AB\xC1"));
    }
}

TEST(FontLoading, MissingOrForeignFilesAreNoFont) {
    TempDir dir;
    dir.write("notes.txt", "this is not a font at all, just some text that is long enough");
    dir.write("empty.otf", "");
    dir.mkdir("folder.otf");
    for (std::string p : {dir.path() + "missing.otf", dir.path() + "notes.txt", dir.path() + "empty.otf",
                          dir.path() + "folder.otf", std::string()}) {
        Font f = load_font(to_str(p));
        EXPECT_EQ(f.file_data, nullptr) << p;
        EXPECT_EQ(f.file_size, 0) << p;
        EXPECT_EQ(f.caches.items, nullptr) << p;
    }
}

TEST(FontLoading, FallbackChain) {
    Font saved = the_font;
    TempDir dir;
    dir.write("broken.otf", read_bytes(default_font_path()).substr(0, 5000));
    // A broken configured font falls back to the default beside the program.
    the_font = Font{};
    ASSERT_TRUE(load_font_with_fallbacks(to_str(dir.path() + "broken.otf")));
    EXPECT_EQ(the_font.file_size, (i64)std::filesystem::file_size(default_font_path()));
    font_release(&the_font);
    // A good configured font is taken as it is.
    if (std::filesystem::exists(dejavu_mono_path())) {
        ASSERT_TRUE(load_font_with_fallbacks(str_cstr(dejavu_mono_path())));
        EXPECT_EQ(the_font.file_size, (i64)std::filesystem::file_size(dejavu_mono_path()));
        font_release(&the_font);
    }
    the_font = saved;
}
}  // namespace
