// The system clipboard's text on Win32: Unicode text and 8-bit text in
// movable global memory blocks. Opened and closed within each call.
#include "platform/win32/win32_internal.h"

void os_clipboard_set_text(Str text) {
    if (text.len > 0x7FFFFFFF) return;
    wchar_t *wide = (wchar_t *)os_alloc((text.len + 1) * sizeof(wchar_t));
    if (!wide) return;
    int n = text.len ? MultiByteToWideChar(CP_UTF8, 0, text.data, (int)text.len, wide, (int)text.len) : 0;
    if (n < 0) n = 0;
    wide[n] = 0;
    if (!OpenClipboard(nullptr)) {
        os_free(wide);
        return;
    }
    EmptyClipboard();
    HGLOBAL unicode = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)n * 2 + 2);
    if (unicode) {
        void *p = GlobalLock(unicode);
        if (p) {
            memcpy(p, wide, (u64)n * 2 + 2);
            GlobalUnlock(unicode);
            if (!SetClipboardData(CF_UNICODETEXT, unicode)) GlobalFree(unicode);
        } else {
            GlobalFree(unicode);
        }
    }
    // The 8-bit format carries the UTF-8 bytes as they are.
    HGLOBAL bytes = GlobalAlloc(GMEM_MOVEABLE, text.len + 1);
    if (bytes) {
        char *p = (char *)GlobalLock(bytes);
        if (p) {
            if (text.len) memcpy(p, text.data, text.len);
            p[text.len] = 0;
            GlobalUnlock(bytes);
            if (!SetClipboardData(CF_TEXT, bytes)) GlobalFree(bytes);
        } else {
            GlobalFree(bytes);
        }
    }
    CloseClipboard();
    os_free(wide);
}

static Str unicode_text(void) {
    Str result{0, nullptr};
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    if (!h) return result;
    const wchar_t *p = (const wchar_t *)GlobalLock(h);
    if (!p) return result;
    SIZE_T size = GlobalSize(h);
    if (size >= 2) {
        u64 units = 0;
        u64 max_units = size / 2;
        while (units < max_units && p[units]) units++;
        if (units && units <= 0x7FFFFFFF) {
            u64 len = 0;
            char *buf = win32_heap_utf8(p, (i32)units, 0, &len);
            if (buf && len) {
                result = Str{len, buf};
            } else {
                os_free(buf);
            }
        }
    }
    GlobalUnlock(h);
    return result;
}

static Str byte_text(void) {
    Str result{0, nullptr};
    HANDLE h = GetClipboardData(CF_TEXT);
    if (!h) return result;
    const char *p = (const char *)GlobalLock(h);
    if (!p) return result;
    SIZE_T size = GlobalSize(h);
    u64 len = 0;
    while (len < size && p[len]) len++;
    if (len) {
        char *buf = (char *)os_alloc(len + 1);
        if (buf) {
            memcpy(buf, p, len);
            buf[len] = 0;
            result = Str{len, buf};
        }
    }
    GlobalUnlock(h);
    return result;
}

Str os_clipboard_get_text(void) {
    if (!OpenClipboard(nullptr)) return Str{0, nullptr};
    Str text = unicode_text();
    if (text.len == 0) text = byte_text();
    CloseClipboard();
    return text;
}

// Windows has no selection of its own beside the clipboard.
void os_primary_set_text(Str text) { (void)text; }
Str os_primary_get_text(void) { return Str{0, nullptr}; }
