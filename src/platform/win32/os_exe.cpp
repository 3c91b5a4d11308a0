// The running executable's name and folder, the command line, and standard
// output on Win32. The caches are filled on first use, during start-up.
#include "core/text.h"
#include "platform/win32/win32_internal.h"

// The module's full path in UTF-8 with 3 bytes to spare; backslashes kept.
static char *module_path_utf8(u64 *len) {
    *len = 0;
    // Longer than the classic 260-unit limit where the system allows it; a
    // truncated path would name the wrong folder.
    wchar_t wide[WIN32_PATH_UNITS + 1];
    DWORD n = GetModuleFileNameW(nullptr, wide, WIN32_PATH_UNITS + 1);
    if (n == 0 || n > WIN32_PATH_UNITS) return nullptr;
    return win32_heap_utf8(wide, (i32)n, 3, len);
}

Str os_exe_folder(void) {
    static Str folder;
    static bool done;
    if (done) return folder;
    done = true;
    u64 len = 0;
    char *buf = module_path_utf8(&len);
    if (!buf) return folder;
    for (u64 i = 0; i < len; i++)
        if (buf[i] == '\\') buf[i] = '/';
    len = cut_to_folder(buf, len);
    folder = Str{len, buf};
    return folder;
}

Str os_exe_name(void) {
    static Str name;
    static bool done;
    if (done) return name;
    done = true;
    u64 len = 0;
    char *buf = module_path_utf8(&len);
    if (!buf) return name;
    u64 start = 0;
    for (u64 i = 0; i < len; i++)
        if (buf[i] == '/' || buf[i] == '\\') start = i + 1;
    memmove(buf, buf + start, len - start);
    buf[len - start] = 0;
    name = Str{len - start, buf};
    return name;
}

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

void os_write_stdout(const char *data, u64 len) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    while (len) {
        DWORD chunk = len > (1u << 30) ? (1u << 30) : (DWORD)len;
        DWORD written = 0;
        if (!WriteFile(out, data, chunk, &written, nullptr) || written == 0) return;
        data += written;
        len -= written;
    }
}
