// Fallback font files on Windows: fonts that every Windows 10 and 11
// installs, in the Fonts folder of the Windows folder, widest coverage first.
#include "core/path_text.h"
#include "platform/win32/win32_internal.h"

static const char *const fallback_font_names[] = {
    "segoeui.ttf",   // Segoe UI: Latin, Greek, Cyrillic, Arabic, Hebrew
    "seguisym.ttf",  // Segoe UI Symbol: symbols, arrows, control pictures
    "msyh.ttc",      // Microsoft YaHei: Chinese, kana
    "YuGothR.ttc",   // Yu Gothic: Japanese
    "malgun.ttf",    // Malgun Gothic: Hangul
    "Nirmala.ttc",   // Nirmala UI: Indic scripts (Windows 11)
    "Nirmala.ttf",   // the same on Windows 10
    "LeelawUI.ttf",  // Leelawadee UI: Thai, Lao, Khmer
    "ebrima.ttf",    // Ebrima: African scripts
    "gadugi.ttf",    // Gadugi: Cherokee, Canadian syllabics
    "himalaya.ttf",  // Microsoft Himalaya: Tibetan
    "monbaiti.ttf",  // Mongolian Baiti
    "msyi.ttf",      // Microsoft Yi Baiti
    "sylfaen.ttf",   // Sylfaen: Armenian, Georgian
    "seguihis.ttf",  // Segoe UI Historic
    "seguiemj.ttf",  // Segoe UI Emoji (outlines only)
    "msjh.ttc",      // Microsoft JhengHei: traditional Chinese
    "simsunb.ttf",   // SimSun-ExtB: rare CJK ideographs
    "cambria.ttc",   // Cambria Math: mathematical symbols
};

void os_font_files_for_code_point(u32 code, FontFileFn fn, void *context) {
    (void)code;  // one list for every code: the caller checks each font's glyphs
    wchar_t wide[WIN32_PATH_UNITS + 1];
    UINT units = GetWindowsDirectoryW(wide, WIN32_PATH_UNITS);
    if (units == 0 || units >= WIN32_PATH_UNITS) return;
    char folder[WIN32_PATH_UNITS * 3 + 1];
    i32 n = win32_to_utf8(wide, (i32)units, folder, (i32)sizeof(folder) - 1);
    if (n <= 0) return;
    for (i32 i = 0; i < n; i++)
        if (folder[i] == '\\') folder[i] = '/';
    n = (i32)path_trim_slashes(Str{(u64)n, folder}).len;
    for (const char *name : fallback_font_names) {
        char path[sizeof(folder) + 32];
        u64 name_len = strlen(name);
        if ((u64)n + 7 + name_len + 1 > sizeof(path)) return;
        memcpy(path, folder, (u64)n);
        memcpy(path + n, "/Fonts/", 7);
        memcpy(path + n + 7, name, name_len + 1);
        if (!fn(context, Str{(u64)n + 7 + name_len, path})) return;
    }
}
