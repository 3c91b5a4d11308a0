// Listing one folder, the one root, and path existence on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include "core/buffers.h"
#include "core/path_text.h"
#include "core/text.h"
#include "platform/backend.h"
#include "platform/posix/posix_internal.h"

enum { DIR_BLOCK = 32 << 10, DIR_KEPT = 1 << 20 };
// One listing's entries per listing depth, kept for the thread's life:
// freeing them would hand their pages back to the system, to be faulted in
// again by the next listing. The block holds the folder's getdents64
// records whole, keys their sort keys and a merge's scratch; a block grown
// past DIR_KEPT for a huge folder is given back after it.
struct DirScratch {
    u8 *block;
    u64 cap;
    ListingKey *keys;
    u64 key_cap;  // keys for this many entries, and as many of scratch
};
// Each depth's scratch is a heap record of its own, made when a listing
// first goes that deep: an outer listing keeps its record while the inner
// ones grow the table. A static table for the deepest listing was 128 KiB
// of thread-local memory, every page of it zeroed at each thread's start.
static thread_local DirScratch **dir_scratch;
static thread_local u32 dir_scratch_count;

// The scratch of the listing at depth (from 1); null when no memory is left.
static DirScratch *scratch_at(u32 depth) {
    if (depth > dir_scratch_count) {
        u32 count = dir_scratch_count ? 2 * dir_scratch_count : 16;
        while (count < depth) count *= 2;
        DirScratch **grown = (DirScratch **)realloc(dir_scratch, count * sizeof *grown);
        if (!grown) return nullptr;
        for (u32 i = dir_scratch_count; i < count; i++) grown[i] = nullptr;
        dir_scratch = grown;
        dir_scratch_count = count;
    }
    DirScratch **at = &dir_scratch[depth - 1];
    if (!*at) *at = (DirScratch *)calloc(1, sizeof(DirScratch));
    return *at;
}

// Byte order of the UTF-8 names (the order of ls and sort with LC_ALL=C):
// the prefix holds a name's first 8 bytes, big-endian, zero after its end.
static u64 name_prefix(const char *name, u64 len) {
    u64 p = 0;
    for (u64 i = 0; i < 8 && i < len; i++) p |= (u64)(u8)name[i] << (56 - 8 * i);
    return p;
}

// Called on equal prefixes only: names shorter than 8 bytes are then equal.
static int bytes_after_prefix(const char *a, u64 na, const char *b, u64 nb) {
    if (na < 8) return 0;
    u64 n = (na < nb ? na : nb) - 8;
    int c = n ? memcmp(a + 8, b + 8, n) : 0;
    if (c) return c;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

static int tie_after_prefix(void *, u64 a, u64 b) {
    const char *x = ((struct dirent64 *)a)->d_name, *y = ((struct dirent64 *)b)->d_name;
    return bytes_after_prefix(x, strlen(x), y, strlen(y));
}

int os_name_order(Str a, Str b) {
    u64 pa = name_prefix(a.data, a.len), pb = name_prefix(b.data, b.len);
    if (pa != pb) return pa < pb ? -1 : 1;
    return bytes_after_prefix(a.data, a.len, b.data, b.len);
}

// Reads the folder's records into the scratch block, all of them unless
// memory runs out (*whole then false, and the rest is still to be read);
// the bytes read.
static u64 read_entries(int fd, DirScratch *d, bool *whole) {
    u64 used = 0;
    *whole = false;
    for (;;) {
        if (d->cap - used < DIR_BLOCK) {
            u64 cap = d->cap ? d->cap * 2 : (u64)DIR_BLOCK;
            u8 *grown = (u8 *)realloc(d->block, cap);
            if (!grown) return used;
            d->block = grown;
            d->cap = cap;
        }
        ssize_t got = getdents64(fd, d->block + used, d->cap - used);
        if (got <= 0) break;
        used += (u64)got;
    }
    *whole = true;
    return used;
}

// The keys of the records in block[0, used) in name order; the count, 0
// when the keys found no memory.
static u64 sort_entries(DirScratch *d, u64 used) {
    u64 count = 0;
    for (u64 at = 0; at < used; at += ((struct dirent64 *)(d->block + at))->d_reclen) count++;
    if (count > d->key_cap) {
        ListingKey *grown = (ListingKey *)realloc(d->keys, 2 * count * sizeof *grown);
        if (!grown) return 0;
        d->keys = grown;
        d->key_cap = count;
    }
    u64 n = 0;
    for (u64 at = 0; at < used;) {
        struct dirent64 *e = (struct dirent64 *)(d->block + at);
        at += e->d_reclen;
        d->keys[n++] = ListingKey{name_prefix(e->d_name, strnlen(e->d_name, 8)), (u64)(uintptr_t)e};
    }
    listing_sort(d->keys, d->keys + d->key_cap, n, tie_after_prefix, nullptr);
    return n;
}

static void release_large_scratch(DirScratch *d) {
    if (d->cap <= DIR_KEPT) return;
    free(d->block);
    free(d->keys);
    *d = DirScratch{};
}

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
    // Room for this listing's records first: without them the folder is one
    // that could not be opened (its identity stays unknown).
    DirScratch *d = scratch_at(listing_depth() + 1);
    if (!d || !listing_room()) return;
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
    // The entries come straight from the system (getdents64): no directory
    // stream, which would ask for the folder's status and flags once more on
    // every listing. They are reported in the order of their names, whatever
    // order the file system keeps them in.
    Str folder_text{len, path};
    auto report = [&](struct dirent64 *e) {
        const char *name = e->d_name;
        if (is_dot_entry(name)) return true;
        bool is_folder = false;
        u64 size = 0;
        unsigned char type = e->d_type;
        if (type == DT_DIR) {
            is_folder = true;
        } else if (folders_only && type == DT_REG) {
            return true;
        } else if (unsized && type == DT_REG) {
            size = FILE_SIZE_UNKNOWN;
        } else {
            // Regular files need their size; links are followed, so a
            // link to a folder is a folder and a link to a file a file.
            // FIFOs, sockets and devices are not reported: reading them
            // could block or never end.
            if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) return true;
            struct stat es;
            if (fstatat(fd, name, &es, 0) != 0) return true;
            if (S_ISDIR(es.st_mode)) is_folder = true;
            else if (S_ISREG(es.st_mode) && !folders_only) size = (u64)es.st_size;
            else return true;
        }
        // The block stays untouched during the call, so name stays valid.
        return callback.fn(callback.context, folder_text, str_cstr(name), size, is_folder);
    };
    bool whole;
    u64 used = read_entries(fd, d, &whole);
    u64 count = sort_entries(d, used);
    bool go_on = true;
    if (count || used == 0) {
        for (u64 k = 0; k < count && go_on; k++) go_on = report((struct dirent64 *)(uintptr_t)d->keys[k].item);
    } else {
        // No memory for the keys: in the order read, every entry still reported.
        for (u64 at = 0; at < used && go_on; at += ((struct dirent64 *)(d->block + at))->d_reclen)
            go_on = report((struct dirent64 *)(d->block + at));
    }
    // Memory ran out before the folder was read whole: the rest comes block
    // by block through the same scratch, in the order read, rather than not
    // at all.
    while (!whole && go_on && d->block) {
        ssize_t got = getdents64(fd, d->block, d->cap);
        if (got <= 0) break;
        for (ssize_t at = 0; at < got && go_on; at += ((struct dirent64 *)(d->block + at))->d_reclen)
            go_on = report((struct dirent64 *)(d->block + at));
    }
    release_large_scratch(d);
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
