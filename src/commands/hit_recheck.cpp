#include "commands/hit_recheck.h"

#include "platform/os.h"
#include "search/scan.h"

// True when the line [start, end) holds text, a tab in the line standing for
// the space the hit's text made of it.
static bool line_holds(const u8 *data, u64 start, u64 end, Str text) {
    if (end - start < text.len) return false;
    for (u64 at = start; at + text.len <= end; at++) {
        u64 k = 0;
        while (k < text.len) {
            u8 c = data[at + k];
            if (c == '\t') c = ' ';
            if (c != (u8)text.data[k]) break;
            k++;
        }
        if (k == text.len) return true;
    }
    return false;
}

HitRecheck hit_recheck_bytes(const u8 *data, u64 size, SearchHit *hit) {
    if (hit->is_file_header || hit->line < 1) return HIT_AS_FOUND;
    Str text = hit->text;
    if (text.len >= HIT_TEXT_CUT_MARK_LEN && memcmp(text.data, HIT_TEXT_CUT_MARK, HIT_TEXT_CUT_MARK_LEN) == 0)
        text = Str{text.len - HIT_TEXT_CUT_MARK_LEN, text.data + HIT_TEXT_CUT_MARK_LEN};
    if (!text.len) return HIT_AS_FOUND;
    u64 head = size < 4096 ? size : 4096;
    if (memchr(data, 0, head)) return HIT_AS_FOUND;
    // Each line's start, then the nearest line that holds the text.
    u64 lines = 1;
    for (u64 i = 0; i < size; i++) lines += data[i] == '\n';
    u64 *starts = (u64 *)os_alloc((lines + 1) * sizeof(u64));
    if (!starts) return HIT_AS_FOUND;
    u64 n = 0;
    starts[n++] = 0;
    for (u64 i = 0; i < size; i++)
        if (data[i] == '\n') starts[n++] = i + 1;
    starts[n] = size + 1;  // the end of the last line, as if a line feed followed
    auto holds = [&](u64 line) {  // 1-based
        u64 s = starts[line - 1], e = starts[line] - 1;
        if (e > size) e = size;
        return line_holds(data, s, e, text);
    };
    u64 old = (u64)hit->line;
    HitRecheck result = HIT_GONE;
    u64 found = 0;
    if (old <= n && holds(old)) {
        result = HIT_AS_FOUND;
    } else {
        for (u64 d = 1; !found && (d < old || old + d <= n); d++) {
            if (d < old && old - d <= n && holds(old - d)) found = old - d;
            else if (old + d <= n && holds(old + d)) found = old + d;
        }
        if (found) {
            result = HIT_MOVED;
            u64 s = starts[found - 1], e = starts[found] - 1;
            if (e > size) e = size;
            u64 column = hit->column > 0 && s + (u64)hit->column - 1 <= e ? (u64)hit->column : 1;
            hit->line = (i32)found;
            hit->column = (i32)column;
            hit->byte_offset = (i32)(s + column - 1);
        }
    }
    os_free(starts);
    return result;
}

HitRecheck hit_recheck_file(Str path, SearchHit *hit) {
    if (!os_path_exists(path)) return HIT_FILE_GONE;
    FileContents contents = os_read_entire_file(path);
    // Unreadable now, but there: the command may still open it.
    if (!contents.data) return HIT_AS_FOUND;
    HitRecheck r = hit_recheck_bytes(contents.data, contents.size, hit);
    os_free_file_contents(&contents);
    return r;
}
