// Reading a file in blocks on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/posix/posix_internal.h"

bool os_file_open_read(Str path, OsFile *file) {
    file->handle = 0;
    int fd = posix_open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    file->handle = (u64)fd + 1;
    return true;
}

bool os_folder_open(Str path, OsFolder *folder) {
    folder->handle = 0;
    // A handle for lookups only: the folder is neither read nor listed.
    int fd = posix_open(path, O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    folder->handle = (u64)fd + 1;
    return true;
}

void os_folder_close(OsFolder *folder) {
    if (folder->handle) close((int)(folder->handle - 1));
    folder->handle = 0;
}

bool os_file_open_read_in(const OsFolder *folder, Str path, u64 name_at, OsFile *file) {
    file->handle = 0;
    char name[POSIX_PATH_MAX];
    if (!folder->handle || name_at >= path.len || !posix_path(Str{path.len - name_at, path.data + name_at}, name))
        return os_file_open_read(path, file);
    int fd = openat((int)(folder->handle - 1), name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    file->handle = (u64)fd + 1;
    return true;
}

i64 os_file_read(OsFile *file, void *into, u64 n) {
    int fd = (int)(file->handle - 1);
    u64 got = 0;
    while (got < n) {
        ssize_t r = read(fd, (u8 *)into + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += (u64)r;
        // A regular file reads short only at its end: no further read is
        // needed to see it.
        if (got < n) break;
    }
    return (i64)got;
}

i64 os_file_read_at(OsFile *file, u64 offset, void *into, u64 n) {
    for (;;) {
        ssize_t r = pread((int)(file->handle - 1), into, n, (off_t)offset);
        if (r < 0 && errno == EINTR) continue;
        return r < 0 ? -1 : (i64)r;
    }
}

void os_file_prefetch(Str path) {
    OsFile file;
    if (!os_file_open_read(path, &file)) return;
    // The start only: a read that follows reads ahead of itself, and a large
    // file may be left out for its size.
    posix_fadvise((int)(file.handle - 1), 0, 256 << 10, POSIX_FADV_WILLNEED);
    os_file_close(&file);
}

bool os_file_seek(OsFile *file, u64 offset) {
    return lseek((int)(file->handle - 1), (off_t)offset, SEEK_SET) == (off_t)offset;
}

bool os_file_size(OsFile *file, u64 *size) {
    struct stat st;
    if (fstat((int)(file->handle - 1), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = (u64)st.st_size;
    return true;
}

void os_file_close(OsFile *file) {
    if (file->handle) close((int)(file->handle - 1));
    file->handle = 0;
}
