#include "core/command_args.h"

#include "core/text.h"
#include "platform/os.h"

void split_command_line(Str line, DynArray *args) {
    const char *s = line.data;
    u64 n = line.len, i = 0;
    for (;;) {
        while (i < n && is_whitespace((u8)s[i])) i++;
        if (i >= n) return;
        StrBuf arg{};
        strbuf_grow(&arg, 16);
        bool quoted = false;
        for (; i < n; i++) {
            char c = s[i];
            if (c == '"') quoted = !quoted;
            else if (!quoted && is_whitespace((u8)c)) break;
            else strbuf_append(&arg, 1, &c);
        }
        if (!arg.data || !array_push(args, sizeof(StrBuf), &arg)) {
            os_free(arg.data);
            return;
        }
    }
}

void free_command_args(DynArray *args) {
    for (i64 i = 0; i < args->count; i++) os_free(((StrBuf *)array_at(args, sizeof(StrBuf), i))->data);
    os_free(args->items);
    *args = DynArray{};
}
