// Reading the environment, in UTF-8.
#include "core/text.h"
#include "platform/win32/win32_internal.h"

bool os_get_environment(const char *name, StrBuf *out) {
    wchar_t wide_name[128];
    if (!win32_to_wide(str_cstr(name), wide_name, 127)) return false;
    wchar_t value[WIN32_PATH_UNITS + 1];
    DWORD n = GetEnvironmentVariableW(wide_name, value, WIN32_PATH_UNITS + 1);
    if (n == 0 || n > WIN32_PATH_UNITS) return false;
    u64 len = 0;
    char *utf8 = win32_heap_utf8(value, (int)n, 1, &len);
    if (!utf8) return false;
    strbuf_set(out, Str{len, utf8});
    os_free(utf8);
    return out->data != nullptr;
}
