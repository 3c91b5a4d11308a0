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

// The order NTFS keeps a folder in: the names upper-cased by the system's
// table (the one its file systems and CompareStringOrdinal use), then
// compared by UTF-16 units; names equal so are ordered by their own units.
// Other file systems (FAT, network shares) are listed in this order too.
typedef WCHAR(NTAPI *UpcaseChar)(WCHAR);
static UpcaseChar upcase_char(void) {
    static const UpcaseChar fn = reinterpret_cast<UpcaseChar>(
        reinterpret_cast<void (*)(void)>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlUpcaseUnicodeChar")));
    return fn;
}
static wchar_t upper_unit(UpcaseChar up, wchar_t c) {
    if (up) return up(c);
    return c >= L'a' && c <= L'z' ? (wchar_t)(c - 32) : c;
}

// One listing's entries, kept per thread on a stack: a listing started from
// a callback takes the room after its caller's, and everything is reached
// by index, since growing moves the blocks.
struct FindEntry {
    u64 size;
    u64 name_at;  // the name in names, NUL-ended, then its upper-case form
    u32 units;
    bool is_folder;
};
struct FindScratch {
    wchar_t *names;
    u64 names_len, names_cap;
    FindEntry *entries;
    u64 entries_len, entries_cap;
    ListingKey *keys;  // for entries_cap entries, then as many of scratch
    u64 keys_cap;
};
static thread_local FindScratch find_scratch;

static bool grow(void **block, u64 *cap, u64 need, u64 item) {
    if (need <= *cap) return true;
    u64 cap2 = *cap ? *cap : 64;
    while (cap2 < need) cap2 *= 2;
    void *grown = os_realloc(*block, cap2 * item);
    if (!grown) return false;
    *block = grown;
    *cap = cap2;
    return true;
}

static bool push_entry(FindScratch *f, const WIN32_FIND_DATAW *e, UpcaseChar up) {
    u64 units = wcslen(e->cFileName);
    if (!grow((void **)&f->names, &f->names_cap, f->names_len + 2 * units + 2, sizeof(wchar_t))) return false;
    if (!grow((void **)&f->entries, &f->entries_cap, f->entries_len + 1, sizeof(FindEntry))) return false;
    wchar_t *raw = f->names + f->names_len, *upper = raw + units + 1;
    for (u64 i = 0; i < units; i++) {
        raw[i] = e->cFileName[i];
        upper[i] = upper_unit(up, raw[i]);
    }
    raw[units] = upper[units] = 0;
    bool is_folder = (e->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    u64 size = is_folder ? 0 : (((u64)e->nFileSizeHigh << 32) | e->nFileSizeLow);
    f->entries[f->entries_len++] = FindEntry{size, f->names_len, (u32)units, is_folder};
    f->names_len += 2 * units + 2;
    return true;
}

static bool is_dot_entry_wide(const wchar_t *name) {
    return name[0] == L'.' && (name[1] == 0 || (name[1] == L'.' && name[2] == 0));
}

static int compare_units(const wchar_t *a, u32 na, const wchar_t *b, u32 nb) {
    u32 n = na < nb ? na : nb;
    for (u32 i = 0; i < n; i++)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// Two names, each its units then a NUL then its upper-case units.
static int names_order(const wchar_t *rx, u32 nx, const wchar_t *ry, u32 ny) {
    int c = compare_units(rx + nx + 1, nx, ry + ny + 1, ny);
    return c ? c : compare_units(rx, nx, ry, ny);
}

static int tie_by_names(void *context, u64 a, u64 b) {
    const FindScratch *f = (const FindScratch *)context;
    const FindEntry &x = f->entries[a], &y = f->entries[b];
    return names_order(f->names + x.name_at, x.units, f->names + y.name_at, y.units);
}

// The first four upper-case units, 16 bits each, zero after the name's end.
static u64 upper_prefix(const wchar_t *upper, u32 units) {
    u64 p = 0;
    for (u32 i = 0; i < 4 && i < units; i++) p |= (u64)(u16)upper[i] << (48 - 16 * i);
    return p;
}

// A UTF-8 name as names_order takes it; false when it is no name.
static bool wide_name(Str name, UpcaseChar up, wchar_t *out, u32 *units) {
    if (!name.len || !win32_to_wide(name, out, 1024)) return false;
    u32 n = (u32)wcslen(out);
    for (u32 i = 0; i < n; i++) out[n + 1 + i] = upper_unit(up, out[i]);
    out[2 * n + 1] = 0;
    *units = n;
    return true;
}

int os_name_order(Str a, Str b) {
    static thread_local wchar_t wa[2 * 1024 + 2], wb[2 * 1024 + 2];
    UpcaseChar up = upcase_char();
    u32 na = 0, nb = 0;
    if (!wide_name(a, up, wa, &na) || !wide_name(b, up, wb, &nb)) {
        int c = memcmp(a.data, b.data, a.len < b.len ? a.len : b.len);
        return c ? c : a.len < b.len ? -1 : a.len > b.len ? 1 : 0;
    }
    return names_order(wa, na, wb, nb);
}

// The system's listing gives every entry's attributes and size anyway: the
// unsized listing is the sized one, and the subfolder listing leaves the
// files out of it. There are no pseudo file systems to leave out.
void backend_list_folder(Str folder, FolderEntryCallback callback, const ListingRequest *request) {
    FolderIdentity *identity = request->identity;
    if (folder.len > 0x7FFFFFFF - 3) return;
    // Without room to keep it open, the folder is one that could not be
    // opened (its identity stays unknown).
    if (!listing_room()) return;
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
    // All entries first, then reported in name order.
    FindScratch *f = &find_scratch;
    u64 first = f->entries_len, names_start = f->names_len;
    UpcaseChar up = upcase_char();
    char name[1025];
    auto report = [&](const WIN32_FIND_DATAW *e) {
        i32 name_len = win32_to_utf8(e->cFileName, -1, name, 1024);
        if (name_len == 0) return true;
        bool is_folder = (e->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        u64 size = is_folder ? 0 : (((u64)e->nFileSizeHigh << 32) | e->nFileSizeLow);
        return callback.fn(callback.context, folder_text, Str{(u64)name_len, name}, size, is_folder);
    };
    auto wanted = [&](const WIN32_FIND_DATAW *e) {
        return !is_dot_entry_wide(e->cFileName) && (!folders_only || (e->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY));
    };
    bool more = true, whole = true;
    for (; more; more = FindNextFileW(find, &entry) != 0) {
        if (!wanted(&entry)) continue;
        if (!push_entry(f, &entry, up)) {
            whole = false;  // memory ran out: this entry and the rest come after, as read
            break;
        }
    }
    u64 n = f->entries_len - first;
    bool go_on = true;
    bool sorted = grow((void **)&f->keys, &f->keys_cap, 2 * f->entries_len, sizeof(ListingKey));
    if (sorted) {
        // Keys of nested listings lie after the caller's, as the entries do.
        ListingKey *keys = f->keys + 2 * first;
        for (u64 i = 0; i < n; i++) {
            const FindEntry &e = f->entries[first + i];
            keys[i] = ListingKey{upper_prefix(f->names + e.name_at + e.units + 1, e.units), first + i};
        }
        listing_sort(keys, keys + n, n, tie_by_names, f);
    }
    for (u64 i = 0; i < n && go_on; i++) {
        // Read again each time: a callback's own listing may move the blocks.
        const FindEntry e = f->entries[sorted ? f->keys[2 * first + i].item : first + i];
        i32 name_len = win32_to_utf8(f->names + e.name_at, -1, name, 1024);
        if (name_len == 0) continue;
        go_on = callback.fn(callback.context, folder_text, Str{(u64)name_len, name}, e.size, e.is_folder);
    }
    // What memory did not hold is still reported, in the order read.
    for (; !whole && go_on && more; more = FindNextFileW(find, &entry) != 0)
        if (wanted(&entry)) go_on = report(&entry);
    FindClose(find);
    f->entries_len = first;
    f->names_len = names_start;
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
