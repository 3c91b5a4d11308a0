// Starting other programs on POSIX: a program with its arguments, a command
// line split the same way, and the desktop's "open" for a path.
//
// A started program must not wait for us nor we for it, and must not stay a
// zombie: a first child starts the program as its own child and ends at
// once, we reap that first child, and the program, now an orphan, is reaped
// by init. Where the caller wants to know whether the program failed (the
// desktop's opener), the first child's child watches it for a few seconds
// and reports through a pipe, which the caller reads when it likes. This
// needs no SIGCHLD handler, which would disturb every other waitpid in the
// process (tests, libraries).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/command_args.h"
#include "platform/os.h"
#include "platform/posix/posix_internal.h"

extern char **environ;

static bool is_executable_file(const char *path) {
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode) && access(path, X_OK) == 0;
}

// The program's file as execvp would find it, decided here so that the
// children only make system calls, and so that a missing program starts
// nothing at all.
static bool find_program(const char *name, char *out) {
    u64 name_len = strlen(name);
    if (strchr(name, '/')) {
        if (name_len >= POSIX_PATH_MAX) return false;
        memcpy(out, name, name_len + 1);
        return is_executable_file(out);
    }
    const char *path = getenv("PATH");
    if (!path || !*path) path = "/bin:/usr/bin";
    for (const char *p = path;;) {
        const char *end = strchr(p, ':');
        u64 dir_len = end ? (u64)(end - p) : strlen(p);
        // An empty entry is the current folder, as for execvp.
        const char *dir = dir_len ? p : ".";
        if (!dir_len) dir_len = 1;
        if (dir_len + 1 + name_len < POSIX_PATH_MAX) {
            memcpy(out, dir, dir_len);
            out[dir_len] = '/';
            memcpy(out + dir_len + 1, name, name_len + 1);
            if (is_executable_file(out)) return true;
        }
        if (!end) return false;
        p = end + 1;
    }
}

// argv and its strings in one block, built before forking: after fork the
// other threads' locks (malloc's among them) may be held forever. Null when
// an argument holds a NUL (it would silently cut the argument) or memory is
// short.
static char **make_argv(const Str *args, u32 count) {
    u64 bytes = sizeof(char *) * ((u64)count + 1);
    for (u32 i = 0; i < count; i++) {
        if (args[i].len && memchr(args[i].data, 0, args[i].len)) return nullptr;
        bytes += args[i].len + 1;
    }
    char **argv = (char **)malloc(bytes);
    if (!argv) return nullptr;
    char *text = (char *)(argv + count + 1);
    for (u32 i = 0; i < count; i++) {
        argv[i] = text;
        if (args[i].len) memcpy(text, args[i].data, args[i].len);
        text[args[i].len] = 0;
        text += args[i].len + 1;
    }
    argv[count] = nullptr;
    return argv;
}

// What the watching child writes back: the program's state when the wait
// ended.
struct StartReport {
    i32 status;  // OsStartStatus
    i32 exit_code;
};

// Starts the program detached. With report_fd >= 0 the first child's child
// (the watcher) starts the program as its own child, waits up to wait_ms for
// it to end, writes a StartReport into report_fd and ends; the program,
// should it run on, is then an orphan like any other started program. The
// children make only async-signal-safe calls.
static bool start_detached(const char *program, char **argv, int report_fd, u32 wait_ms) {
    pid_t first = fork();
    if (first < 0) return false;
    if (first == 0) {
        // Its own session: the program outlives us and a Ctrl+C in our
        // terminal does not reach it.
        setsid();
        pid_t next = fork();
        if (next != 0) _exit(next < 0 ? 1 : 0);
        if (report_fd >= 0) {
            pid_t program_pid = fork();
            StartReport report{OS_START_FAILED, 0};
            if (program_pid > 0) {
                report.status = OS_START_RUNNING;
                struct timespec step = {0, 10 * 1000 * 1000};
                for (u32 waited = 0; waited <= wait_ms; waited += 10) {
                    int status;
                    pid_t got = waitpid(program_pid, &status, WNOHANG);
                    if (got == program_pid) {
                        report.status = OS_START_EXITED;
                        report.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                        break;
                    }
                    if (got < 0 && errno != EINTR) break;
                    nanosleep(&step, nullptr);
                }
            }
            if (program_pid != 0) {
                // A reader that gave up must not kill the watcher with SIGPIPE.
                struct sigaction ignore;
                memset(&ignore, 0, sizeof(ignore));
                ignore.sa_handler = SIG_IGN;
                sigaction(SIGPIPE, &ignore, nullptr);
                ssize_t w = write(report_fd, &report, sizeof(report));
                (void)w;
                _exit(0);
            }
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        // No inherited descriptors beyond the standard three.
        if (close_range(3, ~0u, 0) != 0)
            for (int fd = 3; fd < 1024; fd++) close(fd);
        execve(program, argv, environ);
        _exit(127);
    }
    int status;
    while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool os_run_argv(const Str *args, u32 count) {
    if (count == 0 || args[0].len == 0) return false;
    char **argv = make_argv(args, count);
    if (!argv) return false;
    char program[POSIX_PATH_MAX];
    bool started = find_program(argv[0], program) && start_detached(program, argv, -1, 0);
    free(argv);
    return started;
}

// Starts the program with a watcher on it for watch_ms: the read end of the
// watcher's pipe, or -1 with result's status saying why nothing runs.
static int start_watched(const Str *args, u32 count, u32 watch_ms, OsStartReport *result) {
    *result = OsStartReport{OS_START_FAILED, 0, 0};
    if (count == 0 || args[0].len == 0) return -1;
    char **argv = make_argv(args, count);
    if (!argv) return -1;
    char program[POSIX_PATH_MAX];
    int pipe_fds[2];
    int read_fd = -1;
    if (!find_program(argv[0], program)) {
        result->status = OS_START_NOT_FOUND;
    } else if (pipe2(pipe_fds, O_CLOEXEC) == 0) {
        bool started = start_detached(program, argv, pipe_fds[1], watch_ms);
        close(pipe_fds[1]);
        if (started) {
            result->status = OS_START_RUNNING;
            read_fd = pipe_fds[0];
        } else {
            close(pipe_fds[0]);
        }
    }
    free(argv);
    return read_fd;
}

// The watcher's report, once it is in (it writes it in one piece); false
// while the pipe is still empty.
static bool read_report(int fd, OsStartReport *result) {
    StartReport report{};
    ssize_t n = read(fd, &report, sizeof(report));
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return false;
    *result = OsStartReport{OS_START_RUNNING, 0, 0};
    // No answer at all (the watcher was killed) counts as still running.
    if (n == (ssize_t)sizeof(report)) {
        result->status = (OsStartStatus)report.status;
        result->exit_code = report.exit_code;
    }
    return true;
}

OsStartReport os_run_argv_watch(const Str *args, u32 count, u32 watch_ms) {
    OsStartReport result;
    int fd = start_watched(args, count, watch_ms, &result);
    if (fd < 0) return result;
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    result.watch = (u64)fd + 1;
    return result;
}

bool os_start_watch_poll(u64 *watch, OsStartReport *report) {
    if (!*watch) return false;
    if (!read_report((int)(*watch - 1), report)) return false;
    os_start_watch_close(watch);
    return true;
}

void os_start_watch_close(u64 *watch) {
    if (*watch) close((int)(*watch - 1));
    *watch = 0;
}

bool os_run_command(Str command_line) {
    DynArray args = array_make(sizeof(StrBuf), 8);
    split_command_line(command_line, &args);
    bool started = false;
    if (args.count > 0) {
        Str *list = (Str *)malloc(sizeof(Str) * (u64)args.count);
        if (list) {
            for (i64 i = 0; i < args.count; i++) list[i] = strbuf_str((StrBuf *)array_at(&args, sizeof(StrBuf), i));
            started = os_run_argv(list, (u32)args.count);
            free(list);
        }
    }
    free_command_args(&args);
    return started;
}

// xdg-open hands the path to the desktop's program and usually ends soon;
// an end with a failure (no program for the type, exit code 3 or 4) is what
// the caller wants to hear about, whenever it comes.
OsStartReport os_open_path(Str path) {
    if (path.len == 0) return OsStartReport{OS_START_FAILED, 0, 0};
    Str args[] = {STR_LIT("xdg-open"), path};
    return os_run_argv_watch(args, 2, OS_OPEN_WATCH_MS);
}

void os_shell_open(Str path) {
    OsStartReport report = os_open_path(path);
    os_start_watch_close(&report.watch);
}

u64 os_process_id(void) { return (u64)getpid(); }

bool os_process_running(u64 pid) {
    if (pid == 0 || pid > 0x7FFFFFFF) return false;
    // Signal 0 only asks; EPERM means it runs under another user.
    return kill((pid_t)pid, 0) == 0 || errno == EPERM;
}
