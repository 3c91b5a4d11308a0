// The one place stb_truetype's implementation is compiled (stb_sprintf's,
// for log_print, is in core/log.cpp).
#include <stdlib.h>

#include "platform/os.h"

// stb's own asserts fire on malformed font data; damaged fonts are rejected
// before stb sees them (font_check.cpp), and what slips through must not
// abort the program.
#define STBTT_assert(x) ((void)0)
#define STB_TRUETYPE_IMPLEMENTATION
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#endif
#include "stb_truetype.h"
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
