// The main loop's wait on X11: the X connection's descriptor and the eventfd
// that other threads write to wake the interface (posix/os_wake.cpp),
// polled together.
#include <errno.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include "platform/posix/posix_internal.h"
#include "platform/x11/x11_internal.h"

u32 os_wait_for_input(u64 timeout_us) {
    int fd = posix_wake_fd();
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
