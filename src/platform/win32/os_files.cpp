// Text conversion at the system boundary, whole-file read, safe whole-file
// write and path existence on Win32.
#include "core/text.h"
#include "platform/win32/win32_internal.h"

bool win32_to_wide(Str text, wchar_t *out, i32 max_units) {
    out[0] = 0;
    if (text.len == 0 || text.len > 0x7FFFFFFF) return false;
    // A NUL inside the text would silently shorten the path it names.
    if (memchr(text.data, 0, text.len)) return false;
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data, (int)text.len, out, max_units);
    if (n <= 0) {
        out[0] = 0;
        return false;
    }
    out[n] = 0;
    return true;
}

i32 win32_to_utf8(const wchar_t *text, i32 units, char *out, i32 max_bytes) {
    out[0] = 0;
    if (units == 0) return 0;
    // A NUL-terminated input converts its NUL too, into the spare byte.
    int room = units < 0 ? max_bytes + 1 : max_bytes;
    int n = WideCharToMultiByte(CP_UTF8, 0, text, units, out, room, nullptr, nullptr);
    if (n <= 0) {
        out[0] = 0;
        return 0;
    }
    if (units < 0) n--;
    out[n] = 0;
    return n;
}

char *win32_heap_utf8(const wchar_t *text, i32 units, u64 spare, u64 *out_len) {
    *out_len = 0;
    int need = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (need < 0) return nullptr;
    char *buf = (char *)os_alloc((u64)need + 1 + spare);
    if (!buf) return nullptr;
    int n = need ? WideCharToMultiByte(CP_UTF8, 0, text, units, buf, need, nullptr, nullptr) : 0;
    if (need && n <= 0) {
        os_free(buf);
        return nullptr;
    }
    if (units < 0 && n > 0) n--;
    buf[n] = 0;
    *out_len = (u64)n;
    return buf;
}

Win32Path::~Win32Path() {
    if (text && text != small) os_free(text);
}

bool win32_long_path(Str path, Win32Path *out) {
    if (out->text && out->text != out->small) os_free(out->text);
    out->text = nullptr;
    if (win32_wide_path(path, out->small)) {
        out->text = out->small;
        return true;
    }
    if (path.len == 0 || path.len > 0x7FFFFFFF || memchr(path.data, 0, path.len)) return false;
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    bool drive = path.len >= 3 && ascii_fold((u8)path.data[0]) >= 'a' && ascii_fold((u8)path.data[0]) <= 'z' &&
                 path.data[1] == ':' && separator(path.data[2]);
    bool share = path.len >= 3 && separator(path.data[0]) && separator(path.data[1]) && !separator(path.data[2]);
    if (!drive && !share) return false;
    // The prefix, then the path without a share's two leading separators.
    const wchar_t *prefix = drive ? L"\\\\?\\" : L"\\\\?\\UNC\\";
    u64 prefix_len = wcslen(prefix);
    Str rest = share ? Str{path.len - 2, path.data + 2} : path;
    int units = MultiByteToWideChar(CP_UTF8, 0, rest.data, (int)rest.len, nullptr, 0);
    if (units <= 0) return false;
    wchar_t *text = (wchar_t *)os_alloc((prefix_len + (u64)units + 1) * sizeof(wchar_t));
    if (!text) return false;
    memcpy(text, prefix, prefix_len * sizeof(wchar_t));
    int n = MultiByteToWideChar(CP_UTF8, 0, rest.data, (int)rest.len, text + prefix_len, units);
    if (n != units) {
        os_free(text);
        return false;
    }
    // The long form is taken as it is: "/" is no separator in it, and an
    // empty part would name nothing.
    u64 to = prefix_len;
    for (u64 from = prefix_len; from < prefix_len + (u64)n; from++) {
        wchar_t c = text[from] == L'/' ? L'\\' : text[from];
        if (c == L'\\' && to > prefix_len && text[to - 1] == L'\\') continue;
        text[to++] = c;
    }
    text[to] = 0;
    out->text = text;
    return true;
}

FileContents os_read_entire_file(Str path) {
    FileContents result{};
    Win32Path long_path;
    if (!win32_long_path(path, &long_path)) return result;
    const wchar_t *wide = long_path.text;
    // Other programs may go on reading and writing the file meanwhile.
    HANDLE file = CreateFileW(wide, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return result;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(file, &size) || size.QuadPart < 0 || (u64)size.QuadPart > ((u64)1 << 62)) {
        CloseHandle(file);
        return result;
    }
    u64 want = (u64)size.QuadPart;
    u8 *data = (u8 *)os_alloc(want + FILE_PADDING);
    if (!data) {
        CloseHandle(file);
        return result;
    }
    // ReadFile counts in 32 bits; a file that shrinks meanwhile counts as
    // what could be read.
    u64 got = 0;
    while (got < want) {
        u64 chunk = want - got;
        if (chunk > (1u << 30)) chunk = 1u << 30;
        DWORD n = 0;
        if (!ReadFile(file, data + got, (DWORD)chunk, &n, nullptr)) {
            os_free(data);
            CloseHandle(file);
            return result;
        }
        if (n == 0) break;
        got += n;
    }
    CloseHandle(file);
    memset(data + got, 0, FILE_PADDING + (want - got));
    result.size = got;
    result.data = data;
    return result;
}

void os_free_file_contents(FileContents *contents) {
    if (contents->data) os_free(contents->data);
    contents->data = nullptr;
    contents->size = 0;
}

i32 os_write_file(Str path, const void *data, u32 len) {
    wchar_t target[WIN32_PATH_UNITS + 1];
    if (!win32_wide_path(path, target)) return 1;
    // The bytes go to a temporary file in the same folder, which then
    // replaces the target in one step: a reader, or a crash halfway, finds
    // either the old or the new file, never an empty or half-written one.
    wchar_t temp[WIN32_PATH_UNITS + 32];
    u64 t = 0;
    while (target[t]) temp[t] = target[t], t++;
    for (const wchar_t *s = L".tmp"; *s; s++) temp[t++] = *s;
    wchar_t digits[16];
    u32 nd = 0;
    for (DWORD pid = GetCurrentProcessId(); nd == 0 || pid; pid /= 10) digits[nd++] = (wchar_t)(L'0' + pid % 10);
    while (nd) temp[t++] = digits[--nd];
    temp[t] = 0;
    // No sharing while it is written.
    HANDLE file = CreateFileW(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    DWORD written = 0;
    bool ok = WriteFile(file, data, len, &written, nullptr) && written == len;
    if (ok && !FlushFileBuffers(file)) ok = false;
    if (!CloseHandle(file)) ok = false;
    if (!ok) {
        DeleteFileW(temp);
        return 3;
    }
    if (!MoveFileExW(temp, target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp);
        return 1;
    }
    return 0;
}

bool os_folder_exists(Str path) {
    Win32Path wide;
    if (!win32_long_path(path, &wide)) return false;
    DWORD attributes = GetFileAttributesW(wide.text);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool os_path_exists(Str path) {
    Win32Path wide;
    if (!win32_long_path(path, &wide)) return false;
    return GetFileAttributesW(wide.text) != INVALID_FILE_ATTRIBUTES;
}

bool os_delete_file(Str path) {
    wchar_t wide[WIN32_PATH_UNITS + 1];
    return win32_wide_path(path, wide) && DeleteFileW(wide);
}
