// Listing one folder, the one root, and path existence on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "core/buffers.h"
#include "core/path_text.h"
#include "core/text.h"
#include "platform/backend.h"
#include "platform/posix/posix_internal.h"

enum { DIR_BLOCK = 32 << 10 };
// One entry block per listing depth, kept for the thread's life: freeing it
// would hand its pages back to the system, to be faulted in again by the
// next listing.
static thread_local u8 *dir_blocks[LISTING_DEPTH_MAX];

// File systems whose entries are made up by the kernel: walking them reads
// no user files, and /proc alone leads back into every tree many times over.
static bool is_pseudo_file_system(int fd, dev_t dev) {
    struct statfs fs;
    if (fstatfs(fd, &fs) != 0) return false;
    switch ((unsigned long)fs.f_type) {
    case 0x01021994: {  // tmpfs, which devtmpfs reports too: only the one on /dev
        static const dev_t dev_folder = [] {
            struct stat st;
            return stat("/dev", &st) == 0 ? st.st_dev : (dev_t)-1;
        }();
        return dev == dev_folder;
    }
    case 0x9fa0:      // proc
    case 0x62656572:  // sysfs
    case 0x27e0eb:    // cgroup
    case 0x63677270:  // cgroup2
    case 0x64626720:  // debugfs
    case 0x74726163:  // tracefs
    case 0x73636673:  // securityfs
    case 0x1cd1:      // devpts
    case 0x6165676c:  // pstore
    case 0xcafe4a11:  // bpf
    case 0x62656570:  // configfs
    case 0xde5e81e4:  // efivarfs
    case 0x65735543:  // fusectl
    case 0xf97cff8c:  // selinuxfs
    case 0x19800202:  // mqueue
    case 0x42494e4d:  // binfmt_misc
    case 0x6e736673:  // nsfs
        return true;
    default:
        return false;
    }
}

void backend_list_folder(Str folder, FolderEntryCallback callback, const ListingRequest *request) {
    bool folders_only = request->kind == LISTING_FOLDERS_ONLY;
    bool unsized = request->kind == LISTING_UNSIZED;
    FolderIdentity *identity = request->identity;
    const FolderIdentity *parent = request->parent;
    // The folder's text as the callback gets it, with its slash; on the heap
    // only for a path too long for one system call.
    char short_path[POSIX_PATH_MAX];
    char *path = folder.len < POSIX_PATH_MAX - 1 ? short_path : (char *)malloc(folder.len + 2);
    if (!path) return;
    struct PathFree {
        char *p, *s;
        ~PathFree() {
            if (p != s) free(p);
        }
    } path_free{path, short_path};
    u64 len = folder.len;
    memcpy(path, folder.data, len);
    len = path_end_with_slash(path, len);

    int fd = posix_open(Str{len, path}, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        return;
    }
    if (identity) {
        identity->volume = (u64)st.st_dev;
        identity->index = (u64)st.st_ino;
        identity->known = true;
        // Asking the file system (ext4 sums counters of every core for it)
        // costs more than the listing of a small folder: only at a mount.
        bool same_mount = parent && parent->known && parent->volume == (u64)st.st_dev;
        identity->pseudo = same_mount ? parent->pseudo : is_pseudo_file_system(fd, st.st_dev);
        if (identity->pseudo && request->skip_pseudo) {
            close(fd);
            return;
        }
    }
    if (!listing_enter((u64)st.st_dev, (u64)st.st_ino)) {
        close(fd);
        return;
    }
    // The entries come straight from the system in blocks (getdents64):
    // no directory stream, which would ask for the folder's status and
    // flags once more on every listing.
    u8 *&block = dir_blocks[listing_depth() - 1];
    if (!block) block = (u8 *)malloc(DIR_BLOCK);
    if (!block) {
        listing_leave();
        close(fd);
        return;
    }

    Str folder_text{len, path};
    bool go_on = true;
    while (go_on) {
        ssize_t got = getdents64(fd, block, DIR_BLOCK);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got && go_on;) {
            struct dirent64 *e = (struct dirent64 *)(block + at);
            at += e->d_reclen;
            const char *name = e->d_name;
            if (is_dot_entry(name)) continue;
            bool is_folder = false;
            u64 size = 0;
            unsigned char type = e->d_type;
            if (type == DT_DIR) {
                is_folder = true;
            } else if (folders_only && type == DT_REG) {
                continue;
            } else if (unsized && type == DT_REG) {
                size = FILE_SIZE_UNKNOWN;
            } else {
                // Regular files need their size; links are followed, so a
                // link to a folder is a folder and a link to a file a file.
                // FIFOs, sockets and devices are not reported: reading them
                // could block or never end.
                if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) continue;
                struct stat es;
                if (fstatat(fd, name, &es, 0) != 0) continue;
                if (S_ISDIR(es.st_mode)) is_folder = true;
                else if (S_ISREG(es.st_mode) && !folders_only) size = (u64)es.st_size;
                else continue;
            }
            // The block stays untouched during the call, so name stays valid.
            if (!callback.fn(callback.context, folder_text, str_cstr(name), size, is_folder)) go_on = false;
        }
    }
    listing_leave();
    close(fd);
}

bool os_path_is_folder(Str path) {
    struct stat st;
    return posix_stat(path, &st) && S_ISDIR(st.st_mode);
}

void os_list_drives(DriveCallback callback) {
    if (!callback.fn) return;
    callback.fn(callback.context, STR_LIT("/"));
}

bool os_folder_exists(Str path) {
    struct stat st;
    return posix_stat(path, &st) && S_ISDIR(st.st_mode);
}

bool os_path_exists(Str path) {
    struct stat st;
    return posix_stat(path, &st);
}

bool os_path_on_disk(Str path, StrBuf *out) {
    // Names that differ by case are different names here: the path is its
    // own spelling.
    if (!strbuf_grow(out, path.len + 1)) return false;
    strbuf_set(out, path);
    return true;
}
