// The running executable's name and folder, the command line, and standard
// output on Win32. The caches are filled on first use, during start-up.
#include "core/text.h"
#include "platform/win32/win32_internal.h"

// The module's full path in UTF-8 with slashes for backslashes, read once.
static Str module_path_once(void) {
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

Str os_exe_folder(void) {
    static Str folder;
    static bool done;
    if (done) return folder;
    done = true;
    Str full = module_path_once();
    char *buf = (char *)os_alloc(full.len + 3);
    if (!buf) return folder;
    memcpy(buf, full.data, full.len);
    folder = Str{cut_to_folder(buf, full.len), buf};
    return folder;
}

// A view into the cached path, which stays for the whole run.
Str os_exe_name(void) { return path_file_name(module_path_once()); }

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

// A wide folder as UTF-8 with slashes and exactly one trailing slash.
static Str folder_from_wide(const wchar_t *wide, i32 units) {
    if (!wide || units <= 0) return Str{0, nullptr};
    u64 len = 0;
    char *buf = win32_heap_utf8(wide, units, 2, &len);
    if (!buf) return Str{0, nullptr};
    for (u64 i = 0; i < len; i++)
        if (buf[i] == '\\') buf[i] = '/';
    while (len > 1 && buf[len - 1] == '/') len--;
    if (len == 0) return Str{0, nullptr};
    buf[len++] = '/';
    buf[len] = 0;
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
