// Whole-file reads into a reused buffer on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/posix/posix_internal.h"

enum : u64 {
    FILE_BUFFER_STEP = 64 << 10,
    HUGE_PAGE = 2 << 20,
};

// Room for at least need bytes, what the buffer held kept. The block is
// mapped memory, so it starts on a page like the cached file pages copied
// into it: the kernel copies to a page-aligned destination much faster than
// to one at a malloc offset (measured on x86-64: twice as fast as at offset
// 16). Growing remaps it: the pages already there move along, neither copied
// nor cleared again, and only the new ones are fresh. Large blocks ask for
// huge pages, so a 40 MB file costs a few faults, not ten thousand.
static bool grow(FileBuffer *buffer, u64 need) {
    if (need <= buffer->cap) return true;
    u64 cap = (need + FILE_BUFFER_STEP - 1) / FILE_BUFFER_STEP * FILE_BUFFER_STEP;
    void *block;
    if (buffer->data) block = mremap(buffer->data, buffer->cap, cap, MREMAP_MAYMOVE);
    else block = mmap(nullptr, cap, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) return false;
#ifdef MADV_HUGEPAGE
    if (cap >= HUGE_PAGE) madvise(block, cap, MADV_HUGEPAGE);
#endif
    buffer->data = (u8 *)block;
    buffer->cap = cap;
    return true;
}

// Reads from got on until the end of the file or until limit bytes are in
// the buffer. -1 on a read error. A regular file gives fewer bytes than
// asked for only at its end, so a first read that stops short of limit
// ends it, without a further read to see the end.
static i64 read_up_to(int fd, FileBuffer *buffer, u64 got, u64 limit, bool short_read_ends) {
    while (got < limit) {
        ssize_t n = read(fd, buffer->data + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        got += (u64)n;
        if (short_read_ends && got < limit) break;
        short_read_ends = false;
    }
    return (i64)got;
}

bool os_read_file_into(Str path, u64 expected_size, u64 size_limit, FileBuffer *buffer) {
    buffer->size = 0;
    bool known = expected_size != FILE_SIZE_UNKNOWN;
    if (known && size_limit && expected_size > size_limit) return false;
    // As os_read_entire_file: a FIFO or a terminal cannot stall the open or
    // the read.
    int fd = posix_open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    // One byte more than expected is asked for, or as much as the buffer
    // holds when nothing is expected: getting all of it means the file is
    // larger (or is no regular file), and only then is it sized.
    if (!grow(buffer, known ? expected_size + 1 + FILE_PADDING : FILE_BUFFER_STEP)) {
        close(fd);
        return false;
    }
    u64 limit = known ? expected_size + 1 : buffer->cap - FILE_PADDING;
    i64 got = read_up_to(fd, buffer, 0, limit, true);
    // Fewer: the file has shrunk or the read stopped short; read on.
    if (known && got >= 0 && (u64)got < expected_size) got = read_up_to(fd, buffer, (u64)got, limit, false);
    if (got >= 0 && (u64)got == limit) {
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (size_limit && (u64)st.st_size > size_limit) ||
            !grow(buffer, (u64)st.st_size + FILE_PADDING)) {
            close(fd);
            return false;
        }
        // Up to the size now, even if it goes on growing meanwhile.
        if ((u64)st.st_size > (u64)got) got = read_up_to(fd, buffer, (u64)got, (u64)st.st_size, false);
    }
    close(fd);
    if (got < 0) return false;
    // A file whose size was not known is measured by its read.
    if (!known && size_limit && (u64)got > size_limit) return false;
    memset(buffer->data + got, 0, FILE_PADDING);
    buffer->size = (u64)got;
    return true;
}

void os_free_file_buffer(FileBuffer *buffer) {
    if (buffer->data) munmap(buffer->data, buffer->cap);
    *buffer = FileBuffer{};
}
