// Watching folders on Windows: one ReadDirectoryChangesW over the root's
// whole tree, read without waiting through its overlapped result and asked
// again after every read.
#include "core/buffers.h"
#include "core/text.h"
#include "platform/win32/win32_internal.h"

enum : u32 { WATCH_BUFFER_BYTES = 64 << 10 };

struct OsWatch {
    HANDLE folder;
    OVERLAPPED overlapped;
    bool pending;       // a read is on its way
    char *root;         // the root with one trailing slash, UTF-8
    u64 root_len;
    alignas(DWORD) u8 buffer[WATCH_BUFFER_BYTES];
};

static bool ask(OsWatch *w) {
    DWORD filter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME | FILE_NOTIFY_CHANGE_LAST_WRITE |
                   FILE_NOTIFY_CHANGE_SIZE;
    ResetEvent(w->overlapped.hEvent);
    w->pending = ReadDirectoryChangesW(w->folder, w->buffer, WATCH_BUFFER_BYTES, TRUE, filter, nullptr,
                                       &w->overlapped, nullptr) != 0;
    return w->pending;
}

OsWatch *os_watch_open(Str root) {
    Win32Path path;
    if (!win32_long_path(root, &path) || !path.text) return nullptr;
    HANDLE h = CreateFileW(path.text, FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    OsWatch *w = (OsWatch *)os_alloc_zeroed(sizeof(OsWatch));
    u64 len = root.len;
    while (len && (root.data[len - 1] == '/' || root.data[len - 1] == '\\')) len--;
    char *copy = w ? (char *)os_alloc(len + 2) : nullptr;
    HANDLE event = copy ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
    if (!event) {
        os_free(copy);
        os_free(w);
        CloseHandle(h);
        return nullptr;
    }
    for (u64 i = 0; i < len; i++) copy[i] = root.data[i] == '\\' ? '/' : root.data[i];
    copy[len] = '/';
    copy[len + 1] = 0;
    w->root = copy;
    w->root_len = len + 1;
    w->folder = h;
    w->overlapped.hEvent = event;
    if (!ask(w)) {
        os_watch_close(w);
        return nullptr;
    }
    return w;
}

void os_watch_close(OsWatch *w) {
    if (!w) return;
    if (w->pending) {
        CancelIoEx(w->folder, &w->overlapped);
        DWORD bytes;
        GetOverlappedResult(w->folder, &w->overlapped, &bytes, TRUE);
    }
    CloseHandle(w->folder);
    CloseHandle(w->overlapped.hEvent);
    os_free(w->root);
    os_free(w);
}

OsWatchAdd os_watch_folder(OsWatch *w, Str folder) {
    (void)folder;
    return w ? WATCH_ADDED : WATCH_FAILED;
}

u64 os_watch_read(OsWatch *w, WatchChangeFn fn, void *context) {
    if (!w || !w->pending) return 0;
    DWORD bytes = 0;
    if (!GetOverlappedResult(w->folder, &w->overlapped, &bytes, FALSE)) {
        if (GetLastError() == ERROR_IO_INCOMPLETE) return 0;
        w->pending = false;
        fn(context, Str{0, ""}, Str{0, ""}, false, WATCH_LOST);
        ask(w);
        return 1;
    }
    w->pending = false;
    u64 reported = 0;
    if (bytes == 0) {
        // The system's buffer ran over: what changed is not known.
        fn(context, Str{0, ""}, Str{0, ""}, false, WATCH_LOST);
        reported++;
    }
    StrBuf path{};
    for (DWORD at = 0; bytes && at < bytes;) {
        const FILE_NOTIFY_INFORMATION *e = (const FILE_NOTIFY_INFORMATION *)(w->buffer + at);
        u64 len = 0;
        char *name = win32_heap_utf8(e->FileName, (i32)(e->FileNameLength / sizeof(wchar_t)), 0, &len);
        if (name) {
            // The name is relative to the root, backslashes between folders.
            strbuf_set(&path, Str{w->root_len, w->root});
            for (u64 i = 0; i < len; i++)
                if (name[i] == '\\') name[i] = '/';
            strbuf_append(&path, len, name);
            os_free(name);
            Str p = strbuf_str(&path);
            u64 cut = p.len;
            while (cut && p.data[cut - 1] != '/') cut--;
            bool removed = e->Action == FILE_ACTION_REMOVED || e->Action == FILE_ACTION_RENAMED_OLD_NAME;
            bool is_folder = !removed && os_path_is_folder(p);
            // A folder's own write time moves with every entry made or
            // removed in it, which comes as a change of its own.
            if (is_folder && e->Action == FILE_ACTION_MODIFIED) reported--;
            else fn(context, Str{cut, p.data}, Str{p.len - cut, p.data + cut}, is_folder,
               removed ? WATCH_REMOVED : WATCH_CHANGED);
            reported++;
        }
        if (!e->NextEntryOffset) break;
        at += e->NextEntryOffset;
    }
    os_free(path.data);
    ask(w);
    return reported;
}
