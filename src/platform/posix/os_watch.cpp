// Watching folders on Linux: one inotify instance per watch, one inotify
// watch per folder, each watch's folder path kept by its descriptor.
#include <errno.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "core/buffers.h"
#include "platform/os.h"
#include "platform/posix/posix_internal.h"

struct OsWatch {
    int fd;
    // By watch descriptor (they count up from 1): the folder's path with
    // its slash, a heap block, or null.
    char **paths;
    u64 path_cap;
    bool full;  // the system's limit was met: no further folder is tried
};

OsWatch *os_watch_open(Str root) {
    (void)root;
    int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return nullptr;
    OsWatch *w = (OsWatch *)os_alloc_zeroed(sizeof(OsWatch));
    if (!w) {
        close(fd);
        return nullptr;
    }
    w->fd = fd;
    return w;
}

void os_watch_close(OsWatch *w) {
    if (!w) return;
    close(w->fd);
    for (u64 i = 0; i < w->path_cap; i++) os_free(w->paths[i]);
    os_free(w->paths);
    os_free(w);
}

OsWatchAdd os_watch_folder(OsWatch *w, Str folder) {
    if (!w || w->full) return WATCH_LIMIT;
    char path[POSIX_PATH_MAX];
    if (!posix_path(folder, path)) return WATCH_FAILED;
    u32 mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_ONLYDIR |
               IN_EXCL_UNLINK;
    int wd = inotify_add_watch(w->fd, path, mask);
    if (wd < 0) {
        // ENOSPC: the user's watches (fs.inotify.max_user_watches) are
        // used up; trying every further folder would only fail again.
        if (errno == ENOSPC) {
            w->full = true;
            return WATCH_LIMIT;
        }
        return WATCH_FAILED;
    }
    u64 old_cap = w->path_cap;
    if (!heap_grow((void **)&w->paths, &w->path_cap, (u64)wd + 1, sizeof(char *), 256)) return WATCH_FAILED;
    // The new slots hold whatever the heap left there.
    for (u64 i = old_cap; i < w->path_cap; i++) w->paths[i] = nullptr;
    // A folder watched again (reached by another path) keeps its first path.
    if (!w->paths[wd]) {
        char *copy = (char *)os_alloc(folder.len + 1);
        if (!copy) return WATCH_FAILED;
        memcpy(copy, folder.data, folder.len);
        copy[folder.len] = 0;
        w->paths[wd] = copy;
    }
    return WATCH_ADDED;
}

// A folder moved away keeps its watches (they follow the folder), which
// would report its changes under the old path: they go, and the folder is
// watched again under its new path once it is walked there.
static void forget_moved(OsWatch *w, Str folder, Str name) {
    u64 len = folder.len + name.len;
    for (u64 wd = 0; wd < w->path_cap; wd++) {
        const char *p = w->paths[wd];
        if (!p || strncmp(p, folder.data, folder.len) || strncmp(p + folder.len, name.data, name.len) ||
            p[len] != '/')
            continue;
        inotify_rm_watch(w->fd, (int)wd);
        os_free(w->paths[wd]);
        w->paths[wd] = nullptr;
    }
}

u64 os_watch_read(OsWatch *w, WatchChangeFn fn, void *context) {
    if (!w) return 0;
    u64 reported = 0;
    alignas(struct inotify_event) char buf[16384];
    for (;;) {
        ssize_t n = read(w->fd, buf, sizeof(buf));
        if (n <= 0) break;
        for (ssize_t at = 0; at < n;) {
            const struct inotify_event *e = (const struct inotify_event *)(buf + at);
            at += (ssize_t)sizeof(struct inotify_event) + e->len;
            if (e->mask & IN_Q_OVERFLOW) {
                fn(context, Str{0, ""}, Str{0, ""}, false, WATCH_LOST);
                reported++;
                continue;
            }
            if (e->wd < 0 || (u64)e->wd >= w->path_cap || !w->paths[e->wd]) continue;
            if (e->mask & IN_IGNORED) {
                // The folder is gone (or its watch was dropped).
                os_free(w->paths[e->wd]);
                w->paths[e->wd] = nullptr;
                continue;
            }
            if (!e->len) continue;
            const char *folder = w->paths[e->wd];
            Str name = str_cstr(e->name);
            OsWatchChange change = e->mask & (IN_DELETE | IN_MOVED_FROM) ? WATCH_REMOVED : WATCH_CHANGED;
            fn(context, str_cstr(folder), name, (e->mask & IN_ISDIR) != 0, change);
            reported++;
            if ((e->mask & (IN_MOVED_FROM | IN_ISDIR)) == (IN_MOVED_FROM | IN_ISDIR))
                forget_moved(w, str_cstr(w->paths[e->wd]), name);
        }
    }
    return reported;
}
