// The content search as a library: a request value in, files and hits out
// through a sink, in the one-thread walk's order whatever the number of
// workers. Reads no field, setting or store of the program: its caller says
// everything in the request. Any thread may run a search. The walk itself
// is spread over search/engine*.cpp; engine.cpp's opening lists which part
// lives where.
#pragma once

#include <atomic>

#include "core/path_text.h"
#include "platform/os.h"
#include "search/pattern.h"

struct FileFilter;

// A file a search reads in place of its walk (SearchRequest::files): its
// folder, ending with one slash, and its name, as a sink was given them.
struct SearchFileName {
    Str folder;
    Str name;
};

// How a file whose first block holds a NUL byte shows its matches.
enum BinaryFiles : u8 {
    BINARY_SUMMARY,  // its header and one row saying where it first matches
    BINARY_TEXT,     // its matching lines, as any other file's
    BINARY_SKIP,     // nothing
};

struct SearchRequest {
    Str root;            // a folder (trailing slashes allowed) or one file
    Str query;           // at least one byte, as typed (search_run folds it when case is ignored)
    bool case_sensitive;
    u64 max_file_size;   // bytes; 0: no limit
    u64 max_hits;        // line hits committed at most; 0: no limit
    u32 threads;         // 0: one per processor; 1: the calling thread alone
    const std::atomic<bool> *cancel;  // raised by a newer request; may be null
    bool respect_ignore = false;  // leave out what ignore files exclude, hidden names and .git
    u8 binary_files = 0;          // BinaryFiles: how a binary file's matches come out
    bool files_only = false;      // every file the walk keeps is handed on unread, without hits; no query
    // A file read as plain bytes and at least two parts long is searched in
    // parts of this many bytes by several workers (0: SEARCH_PART_BYTES),
    // when the sink takes more hits of a file (SearchSink::more).
    u64 part_bytes = 0;
    // The walk's nodes (files and folders listed and not yet committed) at
    // most before it lists a folder that is not the next to commit
    // (0: NODES_LIVE_MAX): what bounds a walk's memory.
    u64 nodes_max = 0;
    // QueryKind: QUERY_PATTERN reads the query as a regular expression; one
    // without pattern characters is still searched as a literal.
    u8 query_kind = QUERY_LITERAL;
    // A match counts only between characters that are not word characters
    // (search/word_chars.h).
    bool whole_word = false;
    bool profile = false;  // measure where the workers' time goes (SearchSummary::profile)
    // Globs naming the files read (search/file_filter.h): space- or
    // comma-separated, "!" before one leaves what it matches out; empty
    // reads every file. search_run compiles them, and the query's pattern,
    // for the search's own use.
    Str file_globs = Str{0, nullptr};
    // How the globs read: the running system's way unless a test asks for
    // the other's (file_filter.h).
    PathStyle glob_style = PATH_NATIVE;
    // Not null: these file_count files are searched, in this order, in
    // place of the walk; each read and scanned as the walk would, the sink
    // called in the list's order. Ignore files and globs are not applied
    // again: the list comes from a walk that applied them (the answer a
    // later query narrows). root still names the search's root. The texts
    // stay the caller's and must outlive the search.
    const SearchFileName *files = nullptr;
    u64 file_count = 0;
    // Not null: the walk is held to these within_count paths under root
    // (search/within_paths.h: sorted, each once, no trailing slash), each
    // naming a file or a folder with everything under it. The folders on
    // the way to them are listed, with their ignore files, but nothing else
    // in them is searched; what the walk finds at and under the paths comes
    // as the whole walk would give it, in its order.
    const Str *within = nullptr;
    u64 within_count = 0;
};
enum : u64 { SEARCH_PART_BYTES = 4 << 20 };
// The size limit callers use when nothing names one: the max_file_size
// setting's default and trawlix-scan's.
enum : u64 { SEARCH_DEFAULT_MAX_FILE_SIZE = 10000000 };

// One line hit; text is the trimmed line cut to 512 bytes, valid during the
// sink's call only.
struct FoundHit {
    u64 line;         // 1 for the first line
    u64 column;       // 1-based byte column of the match
    u64 byte_offset;  // 0-based offset of the match in the file
    Str text;
};

enum SearchSkip : u8 {
    SKIP_SIZE = 1,        // larger than max_file_size
    SKIP_UNREADABLE = 2,  // listed but could not be opened or read
};

// Bytes a sink makes of one file's hits on the worker that searched it.
struct RenderedBytes {
    char *data;
    u64 len, cap;
};
// Room for more bytes after len; false when memory ran out.
bool rendered_reserve(RenderedBytes *bytes, u64 more);

// Receives the results in the walk's order, on the thread that runs the
// search. folder ends with one slash; the texts are valid during the call
// only. file, rendered and more return whether the search goes on: false
// ends it there (SearchSummary::stopped_by_sink) and nothing more comes.
struct SearchSink {
    void *context;
    // A file that was read and scanned, with its hits (none, or at most what
    // the hit limit left).
    bool (*file)(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count);
    // A file left out; may be null.
    void (*skipped)(void *context, Str folder, Str name, SearchSkip why);
    // Optional, for sinks whose output is heavy: render turns a file's hits
    // into bytes on the worker that searched it (on any thread, several at
    // once: it may read only its arguments and context's constant parts);
    // the committer then hands them to rendered in order, in place of file.
    // A file the hit limit cuts, or whose rendering failed, goes to file. A
    // large file searched in parts is rendered part by part: rendered then
    // gets each part's bytes in order, one call each.
    bool (*render)(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count, RenderedBytes *out) = nullptr;
    bool (*rendered)(void *context, Str bytes) = nullptr;
    // Optional: more hits of the file that file gave last. A large file
    // searched in parts then comes as file with its first part's hits and
    // more with each later part's; without it, every file is searched whole
    // by one worker.
    bool (*more)(void *context, Str folder, Str name, const FoundHit *hits, u64 hit_count) = nullptr;
    // Optional: each file with hits, once, in order, as its first hits are
    // committed (whichever call above takes them): the answer's files, for
    // a later search that narrows it (SearchRequest::files).
    void (*file_with_hits)(void *context, Str folder, Str name) = nullptr;
    // Optional: each folder the walk listed and searched, once, in order,
    // before its files (path with one trailing slash): the folders whose
    // changes can change the answer.
    void (*folder)(void *context, Str path) = nullptr;
};

// Where a search's time went, when its request asked: microseconds summed
// over its workers (the committer's own lines are its alone).
struct SearchProfile {
    u64 workers;
    u64 idle_us;         // nothing to claim: waiting for work
    u64 room_us;         // the results ahead over their bound: waiting for room
    u64 lock_us;         // waiting to take the job's lock
    u64 lock_rounds;     // times the lock was taken
    u64 list_us;         // listing folders
    u64 read_us;         // reading and searching files and parts
    u64 sink_us;         // the committer inside the sink
    u64 commit_wait_us;  // the committer waiting for the head to finish
    u64 commit_waits;    // times it waited
    // Where the job's lock is held, summed (us): the workers' claims, their
    // hand-ons (of which inserting listed folders' children), the commits.
    u64 hold_claim_us, hold_hand_on_us, hold_insert_us, hold_commit_us;
    u64 claims, claims_empty, claimed;  // claim steps, ones that found nothing, nodes claimed
    u64 inserted;                       // nodes put in the list by listings
    u64 batch_sizes[5];                 // batches of 1, 2-3, 4-7, 8-15 and 16 or more nodes
    u64 commit_rounds, committed;       // the committer's batches to the sink and their nodes
    // Condition waits whose time ran out with no wake sent meanwhile, and
    // of them the ones that found what they waited for already there. Every
    // change the committer waits for wakes it, so its late ones mean a lost
    // wake-up; a worker's too, since every wake counts however many
    // workers it reaches.
    u64 commit_waits_timed_out, commit_waits_late;
    u64 worker_waits_timed_out, worker_waits_late;
};

struct SearchSummary {
    u64 files_searched;
    u64 files_with_hits;
    u64 hits;
    u64 files_skipped_size;
    u64 files_unreadable;
    u64 folders_repeated;   // reached again through another path: not searched again
    u64 folders_unopened;   // listed below the root but could not be opened: nothing in them searched
    u64 rule_files_cut;     // ignore files whose rules were not all kept (too long, or no memory)
    u64 folders_listed;     // folders whose entries were read, repeated ones included
    u64 waiting_bytes_peak; // the most bytes of hits that waited for the sink at once
    u64 nodes_made;         // the walk's records of files and folders allocated: reused once committed
    u64 waiting_nodes_peak; // the most finished records that waited for their turn at once
    bool stopped_at_limit;  // max_hits ended the search early
    bool cancelled;         // the cancel flag ended it
    bool stopped_by_sink;   // the sink asked to end it
    u64 lines_too_complex;  // lines whose pattern match reached a limit (no hit)
    u64 files_given_up;     // files whose lines kept reaching it: their hits before stand
    bool pattern_invalid;   // the pattern did not compile: nothing was searched
    bool glob_invalid;      // a file glob can match nothing (file_globs_invalid): nothing was searched
    SearchProfile profile;  // filled when the request asked for it
};

// Runs one search to its end (or its cancellation) and returns its counts.
// A root that names a file searches that file alone; one that does not
// exist gives nothing. Every worker has left when it returns.
SearchSummary search_run(const SearchRequest *request, SearchSink sink);

// Hands back the memory the engine keeps between searches for the next one
// (read buffers, listing scratch): the calling thread's at once, each
// helper thread's when it is next idle, and then the heap's free pages
// (os_heap_trim): the last helper to let go trims, off the calling thread,
// or the calling thread when there are no helpers. Called when no search
// runs, by the thread that runs them.
void search_release_memory(void);

// The workers a request's thread count asks for: the processors for 0,
// at most SEARCH_THREADS_MAX.
enum { SEARCH_THREADS_MAX = 64 };
u32 search_worker_count(u32 threads);

// The seams where what is searched is decided, kept as single functions so
// that rules (ignore files, decoding) plug in at one place each:
// walk_entry_decision decides each listed entry of a folder (the ignore
// files, then the file filter search_run made of the request's globs);
// scan_file_block (search/file_scan.h) turns a file's bytes into hits.
// rules are the ignore records in force for the folder's entries (null when
// none applies); they are consulted only when the request respects ignore
// files.
struct IgnoreFolder;
enum WalkDecision : u8 {
    WALK_ENTER,  // search the file, or list the folder and walk what it holds
    WALK_SKIP,   // leave the entry out (a folder with everything under it)
    // End the search: the folder's listing stops there, nothing more is
    // claimed, and the search ends as a cancelled one (what was committed
    // stands). Given for a request whose cancel flag is raised.
    WALK_STOP,
};
// filter is null when the request names no globs.
WalkDecision walk_entry_decision(const SearchRequest *request, const FileFilter *filter, const IgnoreFolder *rules,
                                 Str folder, Str name, bool is_folder);
