// Basic types, the text view Str and small helpers every module uses.
// Header-only; nothing here touches the operating system.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <string.h>

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int8_t i8;
typedef int16_t i16;
typedef int32_t i32;
typedef int64_t i64;
typedef float f32;
typedef double f64;

// Non-owning view of UTF-8 bytes; not necessarily NUL-terminated.
struct Str {
    u64 len;
    const char *data;
};

static inline Str str_cstr(const char *s) { return Str{s ? (u64)strlen(s) : 0, s}; }
#define STR_LIT(s) Str{sizeof(s) - 1, (s)}

static inline bool str_equal(Str a, Str b) {
    return a.len == b.len && (a.len == 0 || memcmp(a.data, b.data, a.len) == 0);
}

#define ARRAY_COUNT(a) (sizeof(a) / sizeof((a)[0]))
