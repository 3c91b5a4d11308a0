// Reads the preview pane's file window off the interface thread: the pane
// posts what it wants (a file, a spot, the search's rule) and takes the
// newest finished read when it draws, so a slow disk never holds input or
// the frame. One worker thread, started on the first post; the reader's
// lock guards only the posted request and the finished read. The pane
// (preview_pane.cpp) alone uses it.
#pragma once

#include "core/buffers.h"
#include "platform/os.h"
#include "search/file_preview.h"
#include "ui/match_rule.h"

struct PreviewRequest {
    StrBuf path;
    PreviewSpot spot;
    // A hit's spot: its line must hold the match by the rule below (a
    // scroll's spot is a line start, taken as it is).
    bool check_match;
    StrBuf query;
    bool case_sensitive, pattern, whole_word;
    bool binary_as_text;
    u64 budget;
    u64 serial;  // set by preview_reader_post
};

struct PreviewReader {
    OsLock lock;
    OsEvent wake;
    OsEvent done;  // signalled after each finished read
    OsThread *thread;
    // Under lock: the newest request, and the newest finished read.
    PreviewRequest posted;
    PreviewText ready;
    u64 ready_serial;
    // The worker's own.
    PreviewRequest taken;
    PreviewText work;
    MatchRule rule;
    // How the worker says a read is ready (raises a redraw and wakes the
    // interface; tests count).
    void (*notify)(void);
};

// A reader whose worker starts with the first post; null without memory.
PreviewReader *preview_reader_create(void (*notify)(void));
// Copies the request (its texts too) and wakes the worker; returns its serial.
u64 preview_reader_post(PreviewReader *reader, const PreviewRequest *request);
// When a read newer than *serial is ready, swaps it into shown (whose old
// buffers go back to the reader for reuse) and sets *serial; true then.
bool preview_reader_take(PreviewReader *reader, PreviewText *shown, u64 *serial);
// Waits up to ms for the read of serial (or a later one) to finish; true
// when it has.
bool preview_reader_wait(PreviewReader *reader, u64 serial, u32 ms);
// Reads a request on the calling thread, as the worker does (the worker's
// loop, and tests).
void preview_reader_read(PreviewRequest *request, MatchRule *rule, PreviewText *out);
