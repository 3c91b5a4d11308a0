// Whole-file reads into a reused buffer on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/posix/posix_internal.h"

enum { FILE_BUFFER_STEP = 64 << 10, FILE_BUFFER_ALIGN = 4096 };

bool os_read_file_into(Str path, FileBuffer *buffer) {
    buffer->size = 0;
    char p[POSIX_PATH_MAX];
    if (!posix_path(path, p)) return false;
    // As os_read_entire_file: a FIFO cannot stall the open, only regular
    // files are read.
    int fd = open(p, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return false;
    }
    u64 size = (u64)st.st_size;
    if (size + FILE_PADDING > buffer->cap) {
        // The old bytes are not needed: a fresh block, not a copy. It starts
        // on a page, like the cached file pages copied into it: the kernel
        // copies a page-aligned destination much faster than one at a
        // malloc offset (measured: half the copy time at offset 16).
        u64 cap = (size + FILE_PADDING + FILE_BUFFER_STEP - 1) / FILE_BUFFER_STEP * FILE_BUFFER_STEP;
        void *block = nullptr;
        u8 *data = posix_memalign(&block, FILE_BUFFER_ALIGN, cap) == 0 ? (u8 *)block : nullptr;
        if (!data) {
            close(fd);
            return false;
        }
        free(buffer->data);
        buffer->data = data;
        buffer->cap = cap;
    }
    // The file may shrink while it is read: what was read is what counts.
    u64 got = 0;
    while (got < size) {
        ssize_t n = read(fd, buffer->data + got, size - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close(fd);
            return false;
        }
        if (n == 0) break;
        got += (u64)n;
    }
    close(fd);
    memset(buffer->data + got, 0, FILE_PADDING);
    buffer->size = got;
    return true;
}

void os_free_file_buffer(FileBuffer *buffer) {
    free(buffer->data);
    *buffer = FileBuffer{};
}
