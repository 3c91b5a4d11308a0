// A file's lines read again by their numbers: the lines around hits that
// the scan tool prints as context, and a hit's whole line copied from the
// result list. The file is read from its start in blocks and decoded as the
// search decodes it (search/text_decode.h); only a window of each wanted
// line is kept, so a file of any size or a line of any length takes bounded
// memory. Pure reading; safe on any thread, the caller owns what it passes.
#pragma once

#include "core/base.h"

// Lines first to last, 1 for a file's first line.
struct LineRange {
    u64 first, last;
};

// One wanted line: a window of its text, without its line end (a line feed,
// or a carriage return and a line feed).
struct FileLine {
    u64 line;
    Str text;
    u64 from;  // where text starts in the line's bytes: 0 unless windowed at a focus
    bool cut;  // the line goes on past text
};
// Gets each wanted line that the file holds, in order; false stops the read.
typedef bool (*FileLineFn)(void *context, const FileLine *line);

enum FileLinesOutcome : u8 {
    FILE_LINES_READ,
    FILE_LINES_BINARY,      // shown as a binary file: no lines
    FILE_LINES_UNREADABLE,  // could not be opened or read (lines before that came)
};

struct FileLinesRequest {
    Str path;
    const LineRange *ranges;  // ascending and apart
    u64 range_count;
    u8 binary_files;  // BinaryFiles: unless BINARY_TEXT, a file the search calls binary gives no lines
    u64 window;       // bytes of a line kept at most (at least 16)
    // A line whose window is placed so that it holds the byte column
    // focus_column (1-based): from a quarter window before it, at a code
    // point's start, when the column lies past the window. 0: none.
    u64 focus_line = 0, focus_column = 0;
    // Where a file read as bytes (not UTF-16) may start: the file offset of
    // line start_line's first byte, when the caller knows it (a hit's line
    // starts column - 1 bytes before its byte offset). 1: from the start.
    u64 start_line = 1, start_offset = 0;
};

// The start of the line `back` lines above a known one, for a start hint:
// line_start is where line `line` of the file (read as bytes) starts; the
// file is read backwards from there. *start_line and *start get the line
// reached and its offset (line 1 at 0 when the file's start comes first).
// False when the file cannot be read or does not fit (it changed).
bool file_line_start_before(Str path, u64 line_start, u64 line, u64 back, u64 *start_line, u64 *start);

// Reads the file at request->path and hands each wanted line to fn.
FileLinesOutcome file_lines_read(const FileLinesRequest *request, FileLineFn fn, void *context);
