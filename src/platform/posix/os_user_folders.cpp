// The user's configuration and state folders (XDG base directories), the
// writability probe, folder creation and the current folder on POSIX.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/path_text.h"
#include "core/text.h"
#include "platform/os.h"
#include "platform/posix/posix_internal.h"
#include "platform/posix/posix_user_folders.h"

// Appends text to a heap block being built.
static void add(StrBuf *b, const char *text) { strbuf_append(b, strlen(text), text); }

Str xdg_user_folder(const char *xdg_value, const char *home, const char *home_default) {
    StrBuf b{};
    // A relative value counts as unset, as XDG readers treat it.
    if (xdg_value && xdg_value[0] == '/') {
        add(&b, xdg_value);
    } else if (home && home[0] == '/') {
        add(&b, home);
        strbuf_end_with_slash(&b);
        add(&b, home_default);
    } else {
        return Str{0, nullptr};
    }
    strbuf_end_with_slash(&b);
    add(&b, "trawlix/");
    return strbuf_str(&b);
}

Str os_user_config_folder(void) {
    static Str folder;
    static bool done;
    if (!done) {
        done = true;
        folder = xdg_user_folder(getenv("XDG_CONFIG_HOME"), getenv("HOME"), ".config");
    }
    return folder;
}

Str os_user_state_folder(void) {
    static Str folder;
    static bool done;
    if (!done) {
        done = true;
        folder = xdg_user_folder(getenv("XDG_STATE_HOME"), getenv("HOME"), ".local/state");
    }
    return folder;
}

bool os_folder_is_writable(Str folder) {
    char p[POSIX_PATH_MAX];
    if (!posix_path(folder, p)) return false;
    u64 n = folder.len;
    if (p[n - 1] != '/') p[n++] = '/';
    // Creating a file is the one test that also holds for root, read-only
    // mounts and immutable folders.
    int written = snprintf(p + n, POSIX_PATH_MAX - n, ".trawlix-probe-%ld", (long)getpid());
    if (written < 0 || (u64)written >= POSIX_PATH_MAX - n) return false;
    int fd = open(p, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    close(fd);
    unlink(p);
    return true;
}

bool os_make_folders(Str folder) {
    char p[POSIX_PATH_MAX];
    if (!posix_path(folder, p)) return false;
    u64 n = folder.len;
    // Each prefix that ends at a slash, then the whole path.
    for (u64 i = 1; i <= n; i++) {
        if (i < n && p[i] != '/') continue;
        char keep = p[i];
        p[i] = 0;
        if (mkdir(p, 0755) != 0 && errno != EEXIST) {
            p[i] = keep;
            return false;
        }
        p[i] = keep;
    }
    struct stat st;
    return stat(p, &st) == 0 && S_ISDIR(st.st_mode);
}

Str os_current_folder(void) {
    static Str folder;
    static bool done;
    if (done) return folder;
    done = true;
    char *buf = (char *)malloc(POSIX_PATH_MAX + 2);
    if (!buf) return folder;
    if (!getcwd(buf, POSIX_PATH_MAX)) {
        free(buf);
        return folder;
    }
    u64 len = path_end_with_slash(buf, strlen(buf));
    folder = Str{len, buf};
    return folder;
}
