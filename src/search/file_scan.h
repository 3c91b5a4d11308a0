// One worker's reading and scanning of one file: the file read in blocks of
// whole lines into the worker's own buffer, each block turned into hits by
// scan_file_block, the hits kept with the file until the engine commits
// them. Each worker owns its ReadBuffer and the HitList it fills.
#pragma once

#include <atomic>

#include "search/engine.h"
#include "search/text_decode.h"

// A file's hits while they wait for their turn; texts in one heap block.
// While the list is built, a hit's text.data holds its offset in text.
struct HitList {
    FoundHit *items;
    u64 count, cap;
    char *text;
    u64 text_len, text_cap;
};
void hit_list_free(HitList *list);
u64 hit_list_bytes(const HitList *list);
// Turns the text offsets into pointers, once the list is complete.
void hit_list_finish(HitList *list);
// Hands back the room past the last hit and its text, once the list is
// complete and before hit_list_finish (the texts may move): a finished
// file's hits can wait long for their turn.
void hit_list_fit(HitList *list);
// Appends one hit with the part of its line [start, end) of data that the
// result list shows (hit_text_span), tabs made spaces, NUL-terminated.
// False when memory ran out.
bool hit_list_push(HitList *list, u64 line, u64 column, u64 offset, const u8 *data, u64 start, u64 end, u64 match,
                   u64 match_len);

// Where a block of a file lies and what its hits go to.
struct FileScan {
    Str query;
    bool case_sensitive;
    u64 max_hits;  // the file's scan stops collecting past this (0: no limit)
    u64 offset;    // byte offset of the block's first byte in the file
    u64 line;      // number of the block's first line
    HitList *hits;
    TextView *view = nullptr;  // decoded text: its offsets map back to the file's
    // A pattern search's pattern and the worker's match state (null: the
    // query is a literal).
    const Pattern *pattern = nullptr;
    PatternWorker *pattern_worker = nullptr;
    // Of the last block scanned: the line feeds before seen_end, counted on
    // the way to its hits, so a count of the whole block need not repeat them.
    u64 seen_end = 0, seen_lines = 0;
    // Hands the hits collected so far on once they take HIT_PIECE_BYTES,
    // so a file full of hits never holds them all (may be null). The call
    // takes the list's contents and leaves it empty; false: the search
    // stops, and so does the file's read. handed counts the hits handed on.
    bool (*hand_on)(void *context, HitList *hits) = nullptr;
    void *hand_on_context = nullptr;
    u64 hand_on_bytes = 0;  // a piece's bytes; 0: HIT_PIECE_BYTES
    u64 handed = 0;
    bool hand_on_in_block = false;  // the line numbers are final as they are found
    bool stopped = false;
    bool whole_word = false;  // a literal's hits are whole words (a pattern's wrapping sees to its own)
};
enum : u64 { HIT_PIECE_BYTES = 1 << 20 };

// The one place where a file's bytes become hits: data holds whole lines (a
// block ending after a line feed, or the file's last bytes) followed by at
// least FILE_PADDING zero bytes. Appends the leftmost match of each line.
void scan_file_block(FileScan *scan, const u8 *data, u64 size);

// A worker's read buffer: one block (and padding) committed on first use; a
// line longer than a block is followed block by block, so for most files the
// buffer never grows. A UTF-16 file is read in blocks too and decoded block
// by block (only a UTF-16 line longer than a block grows the buffer, up to
// the reservation); read_buffer_trim hands back anything beyond the keep.
struct ReadBuffer {
    u8 *base;
    u64 reserved;
    u64 committed;
    DecodeBuffer decoded;  // a UTF-16 block's text as UTF-8
    PatternWorker *pattern_worker;  // made on the worker's first pattern search
    // The folder of the last file opened (its path with the slash). With
    // hold_folders, once a few files in a row come from it, it is held open
    // and the files after them open by name in it, which spares the system
    // looking up the whole path for each. read_buffer_trim closes it, so no
    // search leaves a folder busy.
    bool hold_folders;
    OsFolder folder;
    u32 folder_run;  // files in a row from folder_path
    char *folder_path;
    u64 folder_len, folder_cap;
};
enum : u64 {
    READ_BLOCK = 1 << 20,
    READ_BUFFER_KEEP = 4 << 20,
    // Address space only: pages are committed as a long UTF-16 line needs them.
    READ_BUFFER_RESERVE = 4ull << 30,
};
void read_buffer_trim(ReadBuffer *buffer);
// Hands back every committed page and the decoded text; the reservation
// stays, and the next read commits again.
void read_buffer_release(ReadBuffer *buffer);

enum FileOutcome : u8 {
    FILE_SEARCHED = 0,
    FILE_TOO_LARGE = SKIP_SIZE,
    FILE_UNREADABLE = SKIP_UNREADABLE,
    FILE_CANCELLED = 3,
};
// One part of a large file, searched by one worker while others search the
// rest: the lines that start in [start, stop). The first part (start 0)
// reads the file from its beginning and, once the file proves longer than a
// block and is read as plain bytes, asks split where its own lines stop. A
// later part starts at the first line that starts at or after its start.
// Each part counts the lines it scanned, so their numbers join: a part's
// first line is one more than the lines of all parts before it.
enum : u64 { FILE_PART_END = ~(u64)0 };
struct FilePart {
    u64 start;
    u64 stop;   // FILE_PART_END: the file's end
    u64 lines;  // out: the line feeds of the lines scanned
    // The first part's: given the file's size, where its lines stop
    // (FILE_PART_END: the file is not split). May be null.
    u64 (*split)(void *context, u64 size);
    void *context;
    // out: how long opening the file and its first read took, and what that
    // read gave; the engine tells a file read from the disk by them.
    u64 first_read_us = 0, first_read_bytes = 0;
    // Where the hits go in pieces while the file is read (FileScan::hand_on),
    // and a piece's bytes (0: HIT_PIECE_BYTES).
    bool (*hand_on)(void *context, HitList *hits) = nullptr;
    void *hand_on_context = nullptr;
    u64 hand_on_bytes = 0;
};

// What a file's first block says about how it is read: its encoding (a
// UTF-16 file is decoded block by block; a UTF-8 mark is no part of the first line),
// whether the bytes after the mark look binary (has_nul: the file's line
// counts wait for its first hit), and whether it is shown as a binary file
// (binary_files is not BINARY_TEXT).
struct FirstBlock {
    TextEncoding encoding;
    u64 mark_len;
    bool has_nul;
    bool binary;
};
FirstBlock first_block_of(const u8 *data, u64 size, u8 binary_files);

// Reads and scans the file at path (listed_size as the listing reported it,
// or FILE_SIZE_UNKNOWN) into hits, the whole file or one part of it. The
// request's query is already folded when case is ignored (search_run folds
// it); pattern is the query compiled (search_run compiles it), or null for a
// literal. Only FILE_SEARCHED leaves hits. The steps of the read (its first
// block, whole lines, a line longer than the buffer, the last block,
// deferred line counts) are the FileReader's in file_scan.cpp.
FileOutcome search_one_file(ReadBuffer *buffer, Str path, u64 listed_size, const SearchRequest *request,
                            const Pattern *pattern, HitList *hits, FilePart *part = nullptr);
