// os_command_line on Win32: the wide command line as UTF-8, read once.
#include "platform/win32/win32_internal.h"

Str os_command_line(void) {
    static Str line;
    static bool done;
    if (done) return line;
    done = true;
    // The wide command line, so that folders and queries outside the narrow
    // code page arrive intact as UTF-8.
    const wchar_t *wide = GetCommandLineW();
    if (!wide) return line;
    u64 len = 0;
    char *buf = win32_heap_utf8(wide, -1, 0, &len);
    if (!buf) return line;
    while (len > 0 && buf[len - 1] == ' ') len--;
    buf[len] = 0;
    line = Str{len, buf};
    return line;
}
