// Listing one folder, and the drive list, on Win32.
#include "platform/win32/win32_internal.h"

#include "core/buffers.h"
#include "core/path_text.h"
#include "core/text.h"

// A folder's volume serial and file index, for the loop rule.
struct OpenFolder {
    DWORD volume;
    u64 index;
};

// Identity of the folder a path names, links and junctions followed.
static bool folder_identity(const wchar_t *path, OpenFolder *out) {
    HANDLE h = CreateFileW(path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) return false;
    out->volume = info.dwVolumeSerialNumber;
    out->index = ((u64)info.nFileIndexHigh << 32) | info.nFileIndexLow;
    return true;
}

// The system's listing gives every entry's attributes and size anyway: the
// unsized listing is the sized one, and the subfolder listing leaves the
// files out of it. There are no pseudo file systems to leave out.
void backend_list_folder(Str folder, FolderEntryCallback callback, const ListingRequest *request) {
    FolderIdentity *identity = request->identity;
    if (folder.len > 0x7FFFFFFF - 3) return;
    // The folder's text as the callback gets it; on the heap only for a
    // folder too long for the buffer (its pattern then takes the long form).
    char small[3 * WIN32_PATH_UNITS + 3];
    u64 len = folder.len;
    char *scratch = len + 3 <= sizeof small ? small : (char *)os_alloc(len + 3);
    if (!scratch) return;
    struct ScratchFree {
        char *p, *s;
        ~ScratchFree() {
            if (p != s) os_free(p);
        }
    } scratch_free{scratch, small};
    memcpy(scratch, folder.data, len);
    for (u64 i = 0; i < len; i++)
        if (scratch[i] == '\\') scratch[i] = '/';
    // "<folder>/*"; an empty folder gives "/*", the root of the current drive.
    scratch[len] = '/';
    scratch[len + 1] = '*';
    scratch[len + 2] = 0;

    Win32Path pattern_path;
    if (!win32_long_path(Str{len + 2, scratch}, &pattern_path)) return;
    wchar_t *pattern = pattern_path.text;

    // The folder's identity for the loop rule: the pattern without its "*".
    OpenFolder self{};
    bool known = false;
    {
        u64 cut = wcslen(pattern) - 1;
        // The long form names a folder without its last backslash (a drive's
        // root keeps it).
        if (pattern_path.text != pattern_path.small && cut >= 2 && pattern[cut - 1] == L'\\' &&
            pattern[cut - 2] != L':')
            cut--;
        wchar_t keep = pattern[cut];
        pattern[cut] = 0;
        known = folder_identity(pattern, &self);
        pattern[cut] = keep;
    }
    if (known && identity) {
        identity->volume = self.volume;
        identity->index = self.index;
        identity->known = true;
    }
    if (known && !listing_enter(self.volume, self.index)) return;

    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) {
        // An empty drive's root has no entries; any other failure is a
        // folder that could not be opened, which the search counts.
        if (identity && GetLastError() != ERROR_FILE_NOT_FOUND) *identity = FolderIdentity{};
        if (known) listing_leave();
        return;
    }

    bool folders_only = request->kind == LISTING_FOLDERS_ONLY;
    scratch[len + 1] = 0;
    Str folder_text{len + 1, scratch};
    char name[1025];
    do {
        i32 name_len = win32_to_utf8(entry.cFileName, -1, name, 1024);
        if (name_len == 0) continue;
        if (is_dot_entry(name)) continue;
        bool is_folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (folders_only && !is_folder) continue;
        u64 size = is_folder ? 0 : (((u64)entry.nFileSizeHigh << 32) | entry.nFileSizeLow);
        if (!callback.fn(callback.context, folder_text, Str{(u64)name_len, name}, size, is_folder)) break;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    if (known) listing_leave();
}

bool os_path_is_folder(Str path) {
    Win32Path wide;
    if (!win32_long_path(path, &wide)) return false;
    DWORD a = GetFileAttributesW(wide.text);
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

void os_list_drives(DriveCallback callback) {
    if (!callback.fn) return;
    DWORD mask = GetLogicalDrives();
    char root[3] = {'A', ':', '/'};
    for (; mask; mask >>= 1, root[0]++) {
        if ((mask & 1) && !callback.fn(callback.context, Str{3, root})) return;
    }
}

// The stored name of the entry a path names, as the system lists it (its
// long name for an 8.3 one); 0 when there is none.
static i32 stored_name(Str path, char *out, i32 max_bytes) {
    Win32Path wide;
    if (!win32_long_path(path, &wide)) return 0;
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileW(wide.text, &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    FindClose(h);
    return win32_to_utf8(found.cFileName, -1, out, max_bytes);
}

bool os_path_on_disk(Str path, StrBuf *out) {
    StrBuf b{};
    u64 root = path_root_len(path, PATH_WINDOWS);
    strbuf_append(&b, root, path.data);
    // A relative path has nothing to be looked up against.
    bool looking = root > 0;
    if (root >= 2 && path.data[1] == ':' && b.data && b.data[0] >= 'a' && b.data[0] <= 'z')
        b.data[0] = (char)(b.data[0] - 'a' + 'A');
    char name[MAX_PATH * 3 + 1];
    u64 i = root;
    while (i < path.len) {
        u64 start = i;
        while (i < path.len && !is_path_separator(path.data[i], PATH_WINDOWS)) i++;
        Str part{i - start, path.data + start};
        Str spelled = part;
        bool dots = str_equal(part, STR_LIT(".")) || str_equal(part, STR_LIT(".."));
        // FindFirstFileW reads "*" and "?" as wildcards: such a part, and
        // what follows it, stays as typed.
        if (memchr(part.data, '*', part.len) || memchr(part.data, '?', part.len)) looking = false;
        if (looking && !dots && b.data) {
            StrBuf probe = strbuf_from_str(strbuf_str(&b));
            strbuf_append(&probe, part.len, part.data);
            i32 n = probe.data ? stored_name(strbuf_str(&probe), name, (i32)sizeof(name) - 1) : 0;
            os_free(probe.data);
            if (n > 0)
                spelled = Str{(u64)n, name};
            else
                looking = false;
        }
        strbuf_append(&b, spelled.len, spelled.data);
        u64 separators = i;
        while (i < path.len && is_path_separator(path.data[i], PATH_WINDOWS)) i++;
        strbuf_append(&b, i - separators, path.data + separators);
    }
    bool whole = path.len == 0 || b.data;
    if (whole && strbuf_grow(out, b.len + 1)) {
        strbuf_set(out, strbuf_str(&b));
    } else {
        whole = false;
    }
    os_free(b.data);
    return whole;
}
