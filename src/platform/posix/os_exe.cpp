// The running executable's path, the home folder and standard output on
// POSIX.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/path_text.h"
#include "platform/backend.h"
#include "platform/posix/posix_internal.h"

Str backend_exe_path(void) {
    static Str path;
    static bool done;
    if (done) return path;
    done = true;
    char *buf = (char *)malloc(POSIX_PATH_MAX + 3);
    if (!buf) return path;
    ssize_t n = readlink("/proc/self/exe", buf, POSIX_PATH_MAX);
    if (n <= 0) {
        free(buf);
        return path;
    }
    buf[n] = 0;
    path = Str{(u64)n, buf};
    return path;
}

// A folder text made to end with exactly one slash, kept for the run.
static Str folder_with_slash(const char *text) {
    if (!text || !text[0]) return Str{0, nullptr};
    u64 n = strlen(text);
    char *buf = (char *)malloc(n + 2);
    if (!buf) return Str{0, nullptr};
    memcpy(buf, text, n);
    n = path_end_with_slash(buf, n);
    return Str{n, buf};
}

Str os_home_folder(void) {
    static Str folder;
    static bool done;
    if (!done) done = true, folder = folder_with_slash(getenv("HOME"));
    return folder;
}

void os_write_stdout(const char *data, u64 len) {
    while (len) {
        ssize_t n = write(1, data, len);
        if (n <= 0) return;
        data += n;
        len -= (u64)n;
    }
}

bool os_stdout_widen_pipe(u64 bytes) {
#ifdef F_SETPIPE_SZ
    struct stat st;
    if (fstat(1, &st) != 0 || !S_ISFIFO(st.st_mode) || bytes > (1u << 30)) return false;
    int size = fcntl(1, F_GETPIPE_SZ);
    if (size >= 0 && (u64)size >= bytes) return true;
    return fcntl(1, F_SETPIPE_SZ, (int)bytes) >= 0;
#else
    (void)bytes;
    return false;
#endif
}
