// Waking the interface thread from any other thread on POSIX: an eventfd
// that the window system's wait (x11/x11_wait.cpp) polls beside its own
// connection. Kept out of the window layer so that code which only wakes,
// the search engine's, links no window system.
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/os.h"
#include "platform/posix/posix_internal.h"

// Made on first use by whichever thread comes first (a static's
// initialisation is thread-safe); -1 when no eventfd could be made, and the
// wait then only ends on input or time.
int posix_wake_fd(void) {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void os_wake_interface(void) {
    int fd = posix_wake_fd();
    if (fd < 0) return;
    u64 one = 1;
    // The counter only adds up; a full counter is still a pending wake.
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;
}
