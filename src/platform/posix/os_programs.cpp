// Starting other programs on POSIX: a program with its arguments, a command
// line split the same way, and the desktop's "open" for a path.
//
// A started program must not wait for us nor we for it, and must not stay a
// zombie: a first child starts the program as its own child and ends at
// once, we reap that first child, and the program, now an orphan, is reaped
// by init. This needs no SIGCHLD handler, which would disturb every other
// waitpid in the process (tests, libraries).
#include <errno.h>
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

bool os_run_argv(const Str *args, u32 count) {
    if (count == 0 || args[0].len == 0) return false;
    // argv and its strings in one block, built before forking: after fork
    // the other threads' locks (malloc's among them) may be held forever.
    u64 bytes = sizeof(char *) * ((u64)count + 1);
    for (u32 i = 0; i < count; i++) {
        // A NUL would silently cut the argument; such a command is not run.
        if (args[i].len && memchr(args[i].data, 0, args[i].len)) return false;
        bytes += args[i].len + 1;
    }
    char **argv = (char **)malloc(bytes);
    if (!argv) return false;
    char *text = (char *)(argv + count + 1);
    for (u32 i = 0; i < count; i++) {
        argv[i] = text;
        if (args[i].len) memcpy(text, args[i].data, args[i].len);
        text[args[i].len] = 0;
        text += args[i].len + 1;
    }
    argv[count] = nullptr;
    char program[POSIX_PATH_MAX];
    if (!find_program(argv[0], program)) {
        free(argv);
        return false;
    }

    pid_t first = fork();
    if (first < 0) {
        free(argv);
        return false;
    }
    if (first == 0) {
        // Its own session: the program outlives us and a Ctrl+C in our
        // terminal does not reach it.
        setsid();
        pid_t program_pid = fork();
        if (program_pid == 0) {
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            // No inherited descriptors beyond the standard three.
            if (close_range(3, ~0u, 0) != 0)
                for (int fd = 3; fd < 1024; fd++) close(fd);
            execve(program, argv, environ);
            _exit(127);
        }
        _exit(program_pid < 0 ? 1 : 0);
    }
    int status;
    while (waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    free(argv);
    return true;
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

void os_shell_open(Str path) {
    if (path.len == 0) return;
    Str args[] = {STR_LIT("xdg-open"), path};
    os_run_argv(args, 2);
}
