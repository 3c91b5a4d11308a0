// Reading the environment.
#include <stdlib.h>

#include "core/text.h"
#include "platform/os.h"

bool os_get_environment(const char *name, StrBuf *out) {
    const char *value = getenv(name);
    if (!value) return false;
    strbuf_set(out, str_cstr(value));
    return out->data != nullptr;
}
