// Fallback font files on Linux, as fontconfig names them for a code point.
// The configuration is read on the first question and kept; interface
// thread only.
#include <fontconfig/fontconfig.h>

#include "platform/os.h"

// fontconfig sorts every font by how well it fits; a few that hold the code
// are enough (the caller takes the first that loads).
enum { FONTS_REPORTED_MAX = 3 };

void os_font_files_for_code_point(u32 code, FontFileFn fn, void *context) {
    static FcConfig *config;
    static bool tried;
    if (!tried) {
        tried = true;
        config = FcInitLoadConfigAndFonts();
    }
    if (!config) return;
    FcPattern *pattern = FcPatternCreate();
    FcCharSet *wanted = FcCharSetCreate();
    if (!pattern || !wanted || !FcCharSetAddChar(wanted, code) || !FcPatternAddCharSet(pattern, FC_CHARSET, wanted) ||
        !FcPatternAddBool(pattern, FC_SCALABLE, FcTrue)) {
        if (wanted) FcCharSetDestroy(wanted);
        if (pattern) FcPatternDestroy(pattern);
        return;
    }
    FcCharSetDestroy(wanted);  // the pattern holds its own reference
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcFontSet *fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    FcPatternDestroy(pattern);
    if (!fonts) return;
    int reported = 0;
    for (int i = 0; i < fonts->nfont && reported < FONTS_REPORTED_MAX; i++) {
        FcPattern *font = fonts->fonts[i];
        FcCharSet *has = nullptr;
        FcChar8 *file = nullptr;
        if (FcPatternGetCharSet(font, FC_CHARSET, 0, &has) != FcResultMatch || !FcCharSetHasChar(has, code)) continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch || !file) continue;
        reported++;
        if (!fn(context, str_cstr((const char *)file))) break;
    }
    FcFontSetDestroy(fonts);
}

// fontconfig keeps its configuration for the process's lifetime, and its
// character sets address their blocks by offsets rather than pointers, so a
// leak checker (the sanitizer builds) cannot see that they are still held.
extern "C" const char *__lsan_default_suppressions(void);
extern "C" const char *__lsan_default_suppressions(void) { return "leak:libfontconfig.so\n"; }
