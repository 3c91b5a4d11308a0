// The running executable's path, the home folder and standard output on
// Win32. The caches are filled on first use, during start-up.
#include "core/path_text.h"
#include "platform/win32/win32_internal.h"

// The module's full path in UTF-8 with slashes for backslashes, read once.
Str backend_exe_path(void) {
    static Str path;
    static bool done;
    if (done) return path;
    done = true;
    // Longer than the classic 260-unit limit where the system allows it; a
    // truncated path would name the wrong folder.
    wchar_t wide[WIN32_PATH_UNITS + 1];
    DWORD n = GetModuleFileNameW(nullptr, wide, WIN32_PATH_UNITS + 1);
    if (n == 0 || n > WIN32_PATH_UNITS) return path;
    u64 len = 0;
    char *buf = win32_heap_utf8(wide, (i32)n, 0, &len);
    if (!buf) return path;
    for (u64 i = 0; i < len; i++)
        if (buf[i] == '\\') buf[i] = '/';
    path = Str{len, buf};
    return path;
}

// A wide folder as UTF-8 with slashes and exactly one trailing slash.
static Str folder_from_wide(const wchar_t *wide, i32 units) {
    if (!wide || units <= 0) return Str{0, nullptr};
    u64 len = 0;
    char *buf = win32_heap_utf8(wide, units, 2, &len);
    if (!buf) return Str{0, nullptr};
    for (u64 i = 0; i < len; i++)
        if (buf[i] == '\\') buf[i] = '/';
    if (len == 0) return Str{0, nullptr};
    len = path_end_with_slash(buf, len);
    return Str{len, buf};
}

Str os_home_folder(void) {
    static Str folder;
    static bool done;
    if (done) return folder;
    done = true;
    wchar_t wide[WIN32_PATH_UNITS + 1];
    DWORD n = GetEnvironmentVariableW(L"USERPROFILE", wide, WIN32_PATH_UNITS + 1);
    if (n > 0 && n <= WIN32_PATH_UNITS) folder = folder_from_wide(wide, (i32)n);
    return folder;
}

// An anonymous pipe's buffer is fixed when the pipe is made.
bool os_stdout_widen_pipe(u64 bytes) {
    (void)bytes;
    return false;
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
