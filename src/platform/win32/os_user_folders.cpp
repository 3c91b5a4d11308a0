// The user's folder for the program's files (%APPDATA%\Trawlix), the
// writability probe, folder creation and the current folder on Win32.
#include "core/path_text.h"
#include "core/text.h"
#include "platform/win32/win32_internal.h"

#include <shlobj.h>

// A heap copy of a wide folder in UTF-8 with slashes, ending with one slash,
// with `tail` after it.
static Str utf8_folder(const wchar_t *wide, const char *tail) {
    u64 len = 0;
    u64 tail_len = strlen(tail);
    char *buf = win32_heap_utf8(wide, -1, tail_len + 2, &len);
    if (!buf) return Str{0, nullptr};
    for (u64 i = 0; i < len; i++)
        if (buf[i] == '\\') buf[i] = '/';
    len = path_end_with_slash(buf, len);
    memcpy(buf + len, tail, tail_len);
    len += tail_len;
    buf[len] = 0;
    return Str{len, buf};
}

Str os_user_config_folder(void) {
    static Str folder;
    static bool done;
    if (done) return folder;
    done = true;
    wchar_t wide[WIN32_PATH_UNITS + 1];
    // The environment first, as every Windows program honours it; the
    // shell's own idea of the roaming folder when it is not set.
    DWORD n = GetEnvironmentVariableW(L"APPDATA", wide, WIN32_PATH_UNITS + 1);
    if (n == 0 || n > WIN32_PATH_UNITS) {
        if (SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, wide) != S_OK) return folder;
    }
    folder = utf8_folder(wide, "Trawlix/");
    return folder;
}

Str os_user_state_folder(void) { return os_user_config_folder(); }

bool os_folder_is_writable(Str folder) {
    wchar_t wide[WIN32_PATH_UNITS + 1];
    if (!win32_wide_path(folder, wide)) return false;
    u64 n = wcslen(wide);
    if (n + 32 > WIN32_PATH_UNITS) return false;
    if (wide[n - 1] != L'/' && wide[n - 1] != L'\\') wide[n++] = L'\\';
    // Named for the process, so two copies starting at once do not meet.
    const wchar_t *probe = L".trawlix-probe-";
    for (u64 i = 0; probe[i]; i++) wide[n++] = probe[i];
    wchar_t digits[16];
    u32 nd = 0;
    for (DWORD pid = GetCurrentProcessId(); nd == 0 || pid; pid /= 10) digits[nd++] = (wchar_t)(L'0' + pid % 10);
    while (nd) wide[n++] = digits[--nd];
    wide[n] = 0;
    // The folder's read-only attribute means nothing for new files; only
    // making one tells whether the system lets us.
    HANDLE file = CreateFileW(wide, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool os_make_folders(Str folder) {
    wchar_t wide[WIN32_PATH_UNITS + 1];
    if (!win32_wide_path(folder, wide)) return false;
    u64 n = wcslen(wide);
    for (u64 i = 0; i < n; i++)
        if (wide[i] == L'/') wide[i] = L'\\';
    // Each prefix that ends at a separator, past a drive's "C:\", then the
    // whole path.
    for (u64 i = 1; i <= n; i++) {
        if (i < n && wide[i] != L'\\') continue;
        if (i >= 1 && wide[i - 1] == L':') continue;
        wchar_t keep = wide[i];
        wide[i] = 0;
        if (!CreateDirectoryW(wide, nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            wide[i] = keep;
            // A share's root or a drive cannot be made but may exist.
            if (i < n) continue;
            return false;
        }
        wide[i] = keep;
    }
    DWORD attributes = GetFileAttributesW(wide);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

Str os_current_folder(void) {
    static Str folder;
    static bool done;
    if (done) return folder;
    done = true;
    wchar_t wide[WIN32_PATH_UNITS + 1];
    DWORD n = GetCurrentDirectoryW(WIN32_PATH_UNITS + 1, wide);
    if (n == 0 || n > WIN32_PATH_UNITS) return folder;
    folder = utf8_folder(wide, "");
    return folder;
}
