// Whole-file read and safe whole-file write on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

#include "platform/os.h"
#include "platform/posix/posix_internal.h"

bool posix_path(Str path, char *out) {
    if (path.len == 0 || path.len >= POSIX_PATH_MAX) return false;
    if (memchr(path.data, 0, path.len)) return false;
    memcpy(out, path.data, path.len);
    out[path.len] = 0;
    return true;
}

// The folder that holds the last part of a long path, opened step by step
// with pieces shorter than POSIX_PATH_MAX; *last then points at that part
// inside copy (a NUL-terminated copy of the path). -1 when a step fails.
static int open_long_parent(char *copy, u64 len, const char **last) {
    char *end = copy + len;
    while (end > copy && end[-1] == '/') *--end = 0;  // "a/b/" names b
    char *name = end;
    while (name > copy && name[-1] != '/') name--;
    if (name == copy || end - name >= POSIX_PATH_MAX) return -1;
    int dir = copy[0] == '/' ? open("/", O_PATH | O_DIRECTORY | O_CLOEXEC) : AT_FDCWD;
    char *at = copy;
    while (dir != -1 && at < name) {
        // The longest run of whole parts that fits one call.
        char *cut = name - at < POSIX_PATH_MAX ? name : at + POSIX_PATH_MAX - 1;
        while (cut > at && cut[-1] != '/') cut--;
        if (cut == at) {
            dir = -1;  // one part longer than any name can be
            break;
        }
        char keep = *cut;
        *cut = 0;
        int next = openat(dir, at, O_PATH | O_DIRECTORY | O_CLOEXEC);
        *cut = keep;
        if (dir != AT_FDCWD) close(dir);
        dir = next;
        at = cut;
    }
    *last = name;
    return dir == AT_FDCWD ? open(".", O_PATH | O_DIRECTORY | O_CLOEXEC) : dir;
}

int posix_open(Str path, int flags) {
    if (path.len < POSIX_PATH_MAX) {
        char p[POSIX_PATH_MAX];
        if (!posix_path(path, p)) return -1;
        return open(p, flags);
    }
    if (memchr(path.data, 0, path.len)) return -1;
    char *copy = (char *)malloc(path.len + 1);
    if (!copy) return -1;
    memcpy(copy, path.data, path.len);
    copy[path.len] = 0;
    const char *name = nullptr;
    int dir = open_long_parent(copy, path.len, &name);
    int fd = dir < 0 ? -1 : openat(dir, name, flags);
    if (dir >= 0) close(dir);
    free(copy);
    return fd;
}

bool posix_stat(Str path, struct stat *st) {
    if (path.len < POSIX_PATH_MAX) {
        char p[POSIX_PATH_MAX];
        return posix_path(path, p) && stat(p, st) == 0;
    }
    if (memchr(path.data, 0, path.len)) return false;
    char *copy = (char *)malloc(path.len + 1);
    if (!copy) return false;
    memcpy(copy, path.data, path.len);
    copy[path.len] = 0;
    const char *name = nullptr;
    int dir = open_long_parent(copy, path.len, &name);
    bool ok = dir >= 0 && fstatat(dir, name, st, 0) == 0;
    if (dir >= 0) close(dir);
    free(copy);
    return ok;
}

FileContents os_read_entire_file(Str path) {
    FileContents result{};
    // O_NONBLOCK so that a FIFO cannot stall the open; only regular files
    // are read, whatever the listing said about them.
    int fd = posix_open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return result;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return result;
    }
    u64 size = (u64)st.st_size;
    u8 *data = (u8 *)malloc(size + FILE_PADDING);
    if (!data) {
        close(fd);
        return result;
    }
    // The file may shrink while it is read: what was read is what counts.
    u64 got = 0;
    while (got < size) {
        ssize_t n = read(fd, data + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            free(data);
            close(fd);
            return result;
        }
        if (n == 0) break;
        got += (u64)n;
    }
    close(fd);
    memset(data + got, 0, FILE_PADDING + (size - got));
    result.size = got;
    result.data = data;
    return result;
}

void os_free_file_contents(FileContents *contents) {
    if (contents->data) free(contents->data);
    contents->data = nullptr;
    contents->size = 0;
}

// Each write gets its own temporary name (process and a counter), so two
// writers of the same file, or a temporary left by a killed process, never
// meet in one file.
static std::atomic<u32> write_counter{0};

i32 os_write_file(Str path, const void *data, u32 len) {
    char p[POSIX_PATH_MAX];
    char tmp[POSIX_PATH_MAX + 64];
    if (!posix_path(path, p)) return 1;
    // The bytes go to a hidden temporary file beside the target, which is
    // then renamed over it: the target is always either the old or the new
    // file, whenever the process dies or the disk fills up.
    const char *slash = strrchr(p, '/');
    int folder_len = slash ? (int)(slash - p + 1) : 0;
    const char *name = p + folder_len;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        // The name is cut so that the temporary's name stays within the
        // system's 255-byte limit when the target's is.
        int n = snprintf(tmp, sizeof(tmp), "%.*s.%.200s.%ld.%u.tmp", folder_len, p, name, (long)getpid(),
                         (unsigned)write_counter.fetch_add(1));
        if (n < 0 || n >= (int)sizeof(tmp)) return 1;
        fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return 1;
    }
    if (fd < 0) return 1;
    const u8 *bytes = (const u8 *)data;
    u64 done = 0;
    bool ok = true;
    while (done < len) {
        ssize_t w = write(fd, bytes + done, len - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            ok = false;
            break;
        }
        done += (u64)w;
    }
    // On disk before the rename, so that a crash of the whole system cannot
    // leave the new name with the old, empty contents.
    if (ok && fsync(fd) != 0) ok = false;
    if (close(fd) != 0) ok = false;
    if (!ok) {
        unlink(tmp);
        return 3;
    }
    if (rename(tmp, p) != 0) {
        unlink(tmp);
        return 1;
    }
    return 0;
}

bool os_delete_file(Str path) {
    char p[POSIX_PATH_MAX];
    return posix_path(path, p) && unlink(p) == 0;
}
