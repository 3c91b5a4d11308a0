// Diagnostic output: printf-style text written to the standard output handle.
// Any thread; no allocation (formatting runs through a small stack buffer).
#pragma once

#if defined(__GNUC__)
#define TRAWLIX_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define TRAWLIX_PRINTF(fmt, args)
#endif

void log_print(const char *format, ...) TRAWLIX_PRINTF(1, 2);
