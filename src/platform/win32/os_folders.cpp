// Folder listing, drive list on Win32.
#include "platform/win32/win32_internal.h"

// Folders whose listing is open on this thread, outermost first, by volume
// serial and file index. A nested listing of the same folder (a junction or
// a link back to an ancestor) yields nothing, so a walk never repeats a tree
// it is already inside.
struct OpenFolder {
    DWORD volume;
    u64 index;
};
enum { OPEN_FOLDER_MAX = 1024 };
static thread_local OpenFolder open_folders[OPEN_FOLDER_MAX];
static thread_local u32 open_folder_count;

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

static void list_folder(Str folder, FolderEntryCallback callback, FolderIdentity *identity) {
    if (identity) *identity = FolderIdentity{};
    if (!callback.fn) return;
    if (folder.len > 0x7FFFFFFF) return;
    if (folder.len && memchr(folder.data, 0, folder.len)) return;
    // Trailing slashes go before the copy; what is left can only fit the
    // 1024-unit pattern when it is at most three bytes per unit.
    i32 len = (i32)folder.len;
    while (len > 0 && (folder.data[len - 1] == '/' || folder.data[len - 1] == '\\')) len--;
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
    if (known) {
        for (u32 i = 0; i < open_folder_count; i++)
            if (open_folders[i].volume == self.volume && open_folders[i].index == self.index) return;
        if (open_folder_count >= OPEN_FOLDER_MAX) return;
    }

    WIN32_FIND_DATAW entry;
    HANDLE find = FindFirstFileW(pattern, &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    if (known) open_folders[open_folder_count++] = self;

    scratch[len + 1] = 0;
    Str folder_text{(u64)len + 1, scratch};
    char name[1025];
    do {
        i32 name_len = win32_to_utf8(entry.cFileName, -1, name, 1024);
        if (name_len == 0) continue;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        bool is_folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        u64 size = is_folder ? 0 : (((u64)entry.nFileSizeHigh << 32) | entry.nFileSizeLow);
        if (!callback.fn(callback.context, folder_text, Str{(u64)name_len, name}, size, is_folder)) break;
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    if (known) open_folder_count--;
}

void os_list_folder(Str folder, FolderEntryCallback callback) { list_folder(folder, callback, nullptr); }

// Windows has no pseudo file systems to leave out.
void os_list_folder_identified(Str folder, bool skip_pseudo, const FolderIdentity *parent, FolderIdentity *identity,
                               FolderEntryCallback callback) {
    (void)skip_pseudo;
    (void)parent;
    FolderIdentity scratch;
    list_folder(folder, callback, identity ? identity : &scratch);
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
