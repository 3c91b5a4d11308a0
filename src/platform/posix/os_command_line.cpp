// os_command_line on POSIX: rebuilt once from /proc/self/cmdline.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "core/text.h"
#include "platform/os.h"
#include "platform/posix/posix_command_line.h"

static void append_without_quotes(StrBuf *out, const char *s, u64 n) {
    for (u64 i = 0; i < n; i++) {
        char c = s[i] == '"' ? ' ' : s[i];
        strbuf_append(out, 1, &c);
    }
}

void command_line_from_args(Str raw, StrBuf *out) {
    strbuf_set(out, STR_LIT(""));
    const char *s = raw.data;
    u64 n = raw.len, at = 0;
    u32 index = 0;
    bool in_query = false;
    while (at < n) {
        const char *end = (const char *)memchr(s + at, 0, n - at);
        u64 len = end ? (u64)(end - (s + at)) : n - at;
        const char *arg = s + at;
        at += len + 1;
        if (index == 0) {
            strbuf_append(out, 1, "\"");
            append_without_quotes(out, arg, len);
            strbuf_append(out, 1, "\"");
        } else if (in_query || (len && arg[0] == '-')) {
            in_query = true;
            strbuf_append(out, 1, " ");
            strbuf_append(out, len, arg);
        } else if (index == 1) {
            strbuf_append(out, 2, " \"");
            append_without_quotes(out, arg, len);
            strbuf_append(out, 1, "\"");
        }
        // Further arguments before the query have no place in the line.
        index++;
    }
    while (out->len && out->data[out->len - 1] == ' ') out->len--;
    if (out->data) out->data[out->len] = 0;
}

Str os_command_line(void) {
    static StrBuf line;
    static bool done;
    if (done) return strbuf_str(&line);
    done = true;
    // /proc files report no size: read until the end.
    StrBuf raw{};
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char chunk[4096];
        for (;;) {
            ssize_t got = read(fd, chunk, sizeof(chunk));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            strbuf_append(&raw, (u64)got, chunk);
        }
        close(fd);
    }
    command_line_from_args(strbuf_str(&raw), &line);
    free(raw.data);
    return strbuf_str(&line);
}
