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
    if (folder.len > 0x7FFFFFFF) return;
    // The folder can only fit the 1024-unit pattern when it is at most three
    // bytes per unit.
    i32 len = (i32)folder.len;
    if (len > 3 * WIN32_PATH_UNITS) return;
    char scratch[3 * WIN32_PATH_UNITS + 3];
    memcpy(scratch, folder.data, (u64)len);
    for (i32 i = 0; i < len; i++)
        if (scratch[i] == '\\') scratch[i] = '/';
    // "<folder>/*"; an empty folder gives "/*", the root of the current drive.
    scratch[len] = '/';
    scratch[len + 1] = '*';
    scratch[len + 2] = 0;

    wchar_t pattern[WIN32_PATH_UNITS + 1];
    if (!win32_to_wide(Str{(u64)len + 2, scratch}, pattern, WIN32_PATH_UNITS)) return;

    // The folder's identity for the loop rule: the pattern without its "*".
    OpenFolder self{};
    bool known = false;
    {
        u64 n = wcslen(pattern);
        pattern[n - 1] = 0;
        known = folder_identity(pattern, &self);
        pattern[n - 1] = L'*';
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
        if (known) listing_leave();
        return;
    }

    bool folders_only = request->kind == LISTING_FOLDERS_ONLY;
    scratch[len + 1] = 0;
    Str folder_text{(u64)len + 1, scratch};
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
    wchar_t wide[WIN32_PATH_UNITS + 1];
    if (!win32_wide_path(path, wide)) return false;
    DWORD a = GetFileAttributesW(wide);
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
