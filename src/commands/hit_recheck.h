// A clicked hit checked against its file as it is now, before anything is
// started: the file may be gone, or its line may hold other text since the
// search. Pure over the file's bytes (hit_recheck_bytes), plus one read of
// the file; interface thread, on copies of the records.
#pragma once

#include "core/base.h"
#include "search/shared.h"

enum HitRecheck : u8 {
    HIT_AS_FOUND,   // the line still holds the hit's text (or it cannot be told: open as found)
    HIT_MOVED,      // another line holds it now: line and byte_offset were moved there
    HIT_GONE,       // no line holds it any more
    HIT_FILE_GONE,  // the file is not there
};

// Where the hit's text (its line as shown, trimmed, tabs as spaces; a
// window of a long line after its cut mark) stands in data now: its own
// line, or the line nearest to it that holds the text (the earlier one of
// two as near), whose line and byte_offset replace the hit's (the column
// kept where the line is long enough). A file whose first 4 KiB hold a NUL
// byte (binary, UTF-16) is not compared: as found.
HitRecheck hit_recheck_bytes(const u8 *data, u64 size, SearchHit *hit);
// The same for the file at path, read now.
HitRecheck hit_recheck_file(Str path, SearchHit *hit);
