#include "core/log.h"

#include <stdarg.h>

#include "platform/os.h"

// The one place stb_sprintf's implementation is compiled. Byte-wise copies:
// the word-at-a-time path stores to unaligned addresses.
#define STB_SPRINTF_NOUNALIGNED
#define STB_SPRINTF_IMPLEMENTATION
#include "stb_sprintf.h"

namespace {
// stb_sprintf hands over each finished chunk; the same buffer is reused for
// the next one.
char *write_chunk(const char *buf, void *user, int len) {
    if (len > 0) os_write_stdout(buf, (u64)len);
    return (char *)user;
}
}  // namespace

void log_print(const char *format, ...) {
    char chunk[STB_SPRINTF_MIN];
    va_list args;
    va_start(args, format);
    stbsp_vsprintfcb(write_chunk, chunk, chunk, format, args);
    va_end(args);
}
