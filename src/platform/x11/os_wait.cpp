// The main loop's wait on X11: the X connection's descriptor and an eventfd
// that other threads write to wake the interface, polled together.
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include "platform/x11/x11_internal.h"

// Made on first use by whichever thread comes first (a static's
// initialisation is thread-safe); -1 when no eventfd could be made, and the
// wait then only ends on input or time.
static int wake_fd(void) {
    static const int fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return fd;
}

void os_wake_interface(void) {
    int fd = wake_fd();
    if (fd < 0) return;
    u64 one = 1;
    // The counter only adds up; a full counter is still a pending wake.
    ssize_t n = write(fd, &one, sizeof one);
    (void)n;
}

u32 os_wait_for_input(u64 timeout_us) {
    int fd = wake_fd();
    Display *d = x11.display;
    // Events Xlib has already read off the socket would not wake the poll
    // (this also sends what the program has queued for the server): with
    // some, the poll only collects a wake without waiting.
    u32 result = 0;
    if (d && XEventsQueued(d, QueuedAfterFlush) > 0) {
        result = OS_WAIT_INPUT;
        timeout_us = 0;
    }
    struct pollfd fds[2];
    int count = 0;
    if (fd >= 0) fds[count++] = pollfd{fd, POLLIN, 0};
    if (d) fds[count++] = pollfd{ConnectionNumber(d), POLLIN, 0};
    struct timespec limit;
    limit.tv_sec = (time_t)(timeout_us / 1000000);
    limit.tv_nsec = (long)(timeout_us % 1000000) * 1000L;
    int ready = ppoll(fds, (nfds_t)count, &limit, nullptr);
    if (ready <= 0) return result;  // time out, or a signal: the caller's loop decides
    for (int i = 0; i < count; i++) {
        if (!fds[i].revents) continue;
        if (fds[i].fd == fd) {
            u64 value;
            ssize_t n = read(fd, &value, sizeof value);  // resets the counter
            (void)n;
            result |= OS_WAIT_WAKE;
        } else {
            // Readable, or the connection broke: the pump finds out which.
            result |= OS_WAIT_INPUT;
        }
    }
    return result;
}
