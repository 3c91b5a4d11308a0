// Listing one folder, and the drive list, on Win32.
#include "platform/win32/win32_internal.h"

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
