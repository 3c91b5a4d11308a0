/*
 * Turns a font file into a ready Font and decides which one becomes the_font. A path goes through
 * load_font, where the bytes are read, checked by font_check_tables, opened by stb_truetype and
 * then bounded by font_bound_info; that order matters, as stb_truetype reads the bytes without
 * knowing their size. A step that fails releases the file, and the null file_data left behind is
 * what try_font tests.
 */
#include "render/font.h"

#include "platform/os.h"
#include "render/glyph_cache.h"

Font the_font;

const char *const system_monospace_fonts[] = {
#if defined(_WIN32)
    "C:/Windows/Fonts/consola.ttf",
    "C:/Windows/Fonts/cour.ttf",
    "C:/Windows/Fonts/lucon.ttf",
#else
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/TTF/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/usr/share/fonts/liberation-mono/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/noto/NotoSansMono-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMono.ttf",
    "/System/Library/Fonts/Menlo.ttc",
#endif
    nullptr,
};

Font load_font(Str path) {
    Font font{};
    if (path.len == 0) return font;
    FileContents file = os_read_entire_file(path);
    if (!file.data) return font;
    FontLayout layout;
    if (!font_check_tables(file.data, file.size, &layout)) {
        os_free_file_contents(&file);
        return font;
    }
    stbtt_fontinfo info{};
    int offset = stbtt_GetFontOffsetForIndex(file.data, 0);
    if (offset < 0 || !stbtt_InitFont(&info, file.data, offset)) {
        os_free_file_contents(&file);
        return font;
    }
    font_bound_info(&info, &layout);
    font.file_size = (i64)file.size;
    // The Font owns the bytes from here on. font_info points into them, so they must stay in
    // memory until font_release.
    font.file_data = file.data;
    font.font_info = info;
    font.layout = layout;
    font.caches = array_make(sizeof(GlyphCache), 8);
    return font;
}

static bool try_font(Str path) {
    Font font = load_font(path);
    if (!font.file_data) return false;
    the_font = font;
    return true;
}

bool load_font_with_fallbacks(Str configured_path) {
    if (try_font(configured_path)) return true;
    Str folder = os_exe_folder();
    static const char name[] = "source_code_pro.otf";
    char path[1200];
    // sizeof(name) is 20, counting the closing zero, so a folder of up to 1180 bytes fits. The
    // name is appended directly, which relies on the folder ending in its separator.
    if (folder.len + sizeof(name) <= sizeof(path)) {
        memcpy(path, folder.data, folder.len);
        memcpy(path + folder.len, name, sizeof(name));
        if (try_font(Str{folder.len + sizeof(name) - 1, path})) return true;
    }
    for (const char *const *p = system_monospace_fonts; *p; p++) {
        if (try_font(str_cstr(*p))) return true;
    }
    the_font = Font{};
    return false;
}

void font_release(Font *font) {
    // Each cache's pool and glyph list are allocations of their own, reachable only through the
    // array, so they go before it.
    for (i64 i = 0; i < font->caches.count; i++) {
        GlyphCache *c = (GlyphCache *)font->caches.items + i;
        os_free(c->pool);
        os_free(c->glyphs.items);
    }
    os_free(font->caches.items);
    if (font->file_data) {
        FileContents file{(u64)font->file_size, font->file_data};
        os_free_file_contents(&file);
    }
    *font = Font{};
}
