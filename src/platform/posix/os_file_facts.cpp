// What a click needs to know of a file before another program gets it: its
// execute bits and its first bytes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/posix/posix_internal.h"

bool os_file_has_execute_bit(Str path) {
    struct stat st;
    if (!posix_stat(path, &st)) return false;
    // Any of the three bits: the desktop offers to run such a file whoever
    // clicks it.
    return S_ISREG(st.st_mode) && (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

u64 os_read_file_head(Str path, void *out, u64 cap) {
    // Never waits for a FIFO's writer; only a regular file is read.
    int fd = posix_open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st;
    u64 got = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        while (got < cap) {
            ssize_t n = read(fd, (char *)out + got, cap - got);
            if (n <= 0) break;
            got += (u64)n;
        }
    }
    close(fd);
    return got;
}
