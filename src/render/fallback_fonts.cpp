#include "render/fallback_fonts.h"

#include "core/buffers.h"
#include "platform/os.h"

FontFileSource fallback_font_source = os_font_files_for_code_point;

namespace {
struct FallbackFont {
    Font font;     // zero when the file did not load: it is not read again
    StrBuf path;
};

struct CodeAnswer {
    u32 code;
    i32 font;  // index into fonts, or -1: no fallback has it
};

FallbackFont fonts[FALLBACK_FONTS_MAX];
i32 font_count;
DynArray answers;  // CodeAnswer, ascending code

i32 glyph_in(Font *font, u32 code) {
    if (!font->file_data) return 0;
    i32 g = font_glyph_index(&font->font_info, &font->layout, code);
    return g != 0 && font_glyph_ok(font->file_data, &font->layout, g) ? g : 0;
}

struct Search {
    u32 code;
    i32 found;
};

bool try_file(void *context, Str path) {
    Search *s = (Search *)context;
    i32 at = 0;
    while (at < font_count && !str_equal(strbuf_str(&fonts[at].path), path)) at++;
    if (at == font_count) {
        if (font_count == FALLBACK_FONTS_MAX) return false;
        FallbackFont *f = &fonts[font_count];
        *f = FallbackFont{};
        if (!strbuf_grow(&f->path, path.len)) return true;
        memcpy(f->path.data, path.data, path.len);
        f->path.len = path.len;
        f->path.data[path.len] = 0;
        f->font = load_font(path);
        font_count++;
    }
    if (glyph_in(&fonts[at].font, s->code)) {
        s->found = at;
        return false;
    }
    return true;
}
}  // namespace

Font *fallback_font_for_code(u32 code, i32 *glyph) {
    *glyph = 0;
    i64 lo = 0, hi = answers.count;
    while (lo < hi) {
        i64 mid = lo + (hi - lo) / 2;
        if (((CodeAnswer *)answers.items)[mid].code < code) lo = mid + 1;
        else hi = mid;
    }
    CodeAnswer *known = lo < answers.count ? (CodeAnswer *)answers.items + lo : nullptr;
    if (known && known->code == code) {
        if (known->font < 0) return nullptr;
        Font *font = &fonts[known->font].font;
        *glyph = glyph_in(font, code);
        return font;
    }
    Search s{code, -1};
    for (i32 i = 0; i < font_count && s.found < 0; i++)
        if (glyph_in(&fonts[i].font, code)) s.found = i;
    if (s.found < 0 && fallback_font_source) fallback_font_source(code, try_file, &s);
    CodeAnswer answer{code, s.found};
    if (!answers.items) answers = array_make(sizeof(CodeAnswer), 256);
    array_insert(&answers, sizeof(CodeAnswer), lo, &answer);  // lost when it cannot grow: asked again next time
    if (s.found < 0) return nullptr;
    Font *font = &fonts[s.found].font;
    *glyph = glyph_in(font, code);
    return font;
}

void fallback_fonts_release(void) {
    for (i32 i = 0; i < font_count; i++) {
        font_release(&fonts[i].font);
        os_free(fonts[i].path.data);
        fonts[i].path = StrBuf{};
    }
    font_count = 0;
    os_free(answers.items);
    answers = DynArray{};
}
