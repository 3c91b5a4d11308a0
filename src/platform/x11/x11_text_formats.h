// Texts in the formats the X server and other clients hand over: the
// Xft.dpi value of the resource database, text/uri-list of a drop, and
// Latin-1 STRING on the clipboard. Pure; used only by the files of
// src/platform/x11 and by their tests.
#pragma once

#include "core/base.h"

// The value of "Xft.dpi" in an X resource database string, rounded; 0 when
// the resource is missing or not a positive number.
i32 parse_xft_dpi(const char *resources, u64 len);

// Decodes a text/uri-list into NUL-separated UTF-8 paths ended by an empty
// string. Only file: URIs on this host (no host, "localhost" or the given
// host name) are kept; %XX escapes are decoded; comment lines are skipped.
// out must hold at least len + 2 bytes. Returns the number of paths.
u32 decode_uri_list(const char *list, u64 len, Str host_name, char *out);

// UTF-8 to Latin-1 (code points above 0xFF become '?'); out holds len bytes.
// Returns the bytes written.
u64 utf8_to_latin1(const char *text, u64 len, char *out);
// Latin-1 to UTF-8; out holds 2 * len bytes. Returns the bytes written.
u64 latin1_to_utf8(const char *text, u64 len, char *out);

