// What the interface thread and the search thread share: the four result
// stores and the order the interface posts, guarded by results_lock, and the
// flags and words read and written atomically without it. Nothing else
// crosses threads: the fields, the focus and the modes are the interface's
// (UiState), and reach the search thread only as a posted order
// (SearchOrder).
#pragma once

#include <atomic>

#include "core/buffers.h"
#include "platform/os.h"
#include "search/engine.h"

struct SearchFile {
    Str folder;  // slashes only, ends with one slash
    Str name;
};

struct SearchHit {
    u8 is_file_header;
    i32 file;         // index into file_store
    i32 line;         // 1-based; 0 in a header
    i32 column;       // 1-based byte column; 0 in a header
    i32 byte_offset;  // 0-based; 0 in a header
    u32 request;      // the number of the request that found it (search_requests_taken then)
    Str text;         // trimmed line, at most 512 bytes; empty in a header
};

static_assert(sizeof(SearchFile) == 32, "SearchFile layout");
static_assert(sizeof(SearchHit) == 40, "SearchHit layout");

extern OsLock results_lock;
extern DynArray file_store;                 // SearchFile
extern DynArray hit_store;                  // SearchHit
extern DynArray matching_suggestion_store;  // Str
extern DynArray other_suggestion_store;     // Str

extern std::atomic<bool> search_requested;  // interface sets, search thread clears
extern std::atomic<bool> search_running;    // search thread
extern std::atomic<bool> redraw_requested;  // both set, main loop clears

// What a request asks for, by the field that has focus.
enum OrderKind : u8 {
    ORDER_NOTHING,      // no field has focus: the emptied stores stand
    ORDER_CONTENTS,     // the query (or the file globs') field has focus: search root's files for query
    ORDER_SUGGESTIONS,  // the path field has focus: what root can go on with
};

// One request, as the interface posts it and the search thread takes it:
// what it asks for, by the field that has focus, and the content search as
// the engine takes it. The interface makes it of its fields, toggles and
// settings in one place (ui/search_request.h); the search thread adds only
// what is its own: a folder root's slash, its cancel flag and the number.
struct SearchOrder {
    OrderKind kind = ORDER_NOTHING;
    // root (the path field), query and file_globs as typed, the modes and
    // the limits; cancel stays null until the search thread runs it.
    SearchRequest search{};
    // os_now_ticks() when it was posted, on the change it answers: the
    // status's time counts from there, however long an older search held
    // the thread. 0: not known.
    u64 posted_ticks = 0;
    // Enter in the path field on a path that names nothing: the listing of
    // suggestions also reports the folder missing, at once.
    bool say_missing = false;
    u64 number = 0;  // the request's number (search_requests_taken), given when it is taken
    bool from_scratch = false;  // F5: walk the tree, whatever answer is kept
};

// The order the interface posted last, for the requests it raises: written
// under results_lock before request_search, and copied by the search thread
// in the hold in which it clears search_requested. Its texts are posting's
// own copies, so it outlives the fields it was made of.
extern SearchOrder posted_order;
// Posts order as the next requests' (under results_lock): the whole value,
// its three texts copied.
void post_order_locked(const SearchOrder *order);

// Signalled with every request, so the search thread takes it at once; the
// thread's wait on it is bounded by its 100 ms poll of search_requested.
extern OsEvent search_wake;

// Raises a request: sets search_requested and wakes the search thread. The
// interface calls it after every change a search depends on.
void request_search(void);

// The search side's one way to ask for a new frame: raises redraw_requested
// and wakes the interface's loop (os_wake_interface): at once for the first
// results of a request, then at most once per INTERFACE_WAKE_GAP_US while
// results stream in (the loop draws at most once per refresh period anyway).
void notify_interface(void);
// The same without the rate bound: a request's end (its totals, the border
// going off) is drawn in the frame after it, whatever came just before.
void notify_interface_now(void);
enum { INTERFACE_WAKE_GAP_US = 8000 };

// Counts request_search calls, so that the interface knows a request was
// raised since it last looked (its frame waits briefly for the first
// results).
extern std::atomic<u64> search_requests_raised;
// Requests taken by the search thread (counted under results_lock as each is
// taken) and the number of the last request whose work is finished. A client
// that raised a request while holding results_lock and read
// search_requests_taken in the same hold knows it served once
// search_requests_done passes that count.
extern std::atomic<u64> search_requests_taken;
extern std::atomic<u64> search_requests_done;
// The number (search_status.request) of the request whose results last
// woke the interface.
extern std::atomic<u64> interface_woken_request;

// What the current (or last) request's search has done, for the interface's
// status text. The search side writes it; the interface reads it without the
// lock, so each word is atomic. Reset when a request is taken.
struct SearchStatus {
    std::atomic<u64> request;             // the request these counts belong to
    std::atomic<u64> files_searched;      // read and scanned
    std::atomic<u64> files_with_hits;
    std::atomic<u64> hits;                // line hits committed to hit_store
    std::atomic<u64> files_skipped_size;  // larger than max_file_size
    std::atomic<u64> files_unreadable;    // listed but could not be read
    std::atomic<u64> folders_unopened;    // listed but could not be opened (set at the end)
    std::atomic<u64> rule_files_cut;      // ignore files whose rules were not all kept (set at the end)
    std::atomic<bool> stopped_at_limit;   // the hit limit ended the search early
    std::atomic<bool> done;               // the search of this request ended
    std::atomic<bool> folder_missing;     // a content search found no folder to search
    std::atomic<bool> pattern_invalid;    // the query's pattern does not compile: nothing searched
    std::atomic<bool> glob_invalid;       // a file glob can match nothing: nothing searched
    std::atomic<u64> lines_too_complex;   // lines whose pattern match reached a limit
    std::atomic<u64> files_given_up;      // files whose lines kept reaching it
    std::atomic<u64> files_changed;       // files whose change the shown answer took in last (0: none)
    std::atomic<u64> updated_ticks;       // os_now_ticks() when it did
    std::atomic<bool> follow_given_up;    // the tree's watches ran out: changes are not followed
    std::atomic<u64> started_ticks;       // os_now_ticks() when its order was posted (or it started)
    std::atomic<u64> ended_ticks;         // and when it ended
};
extern SearchStatus search_status;
// Zeroes every count for a newly taken request (search side).
void search_status_reset(u64 request);

// How the search thread's last update in place moved hit_store's rows,
// written with them under results_lock, so that the interface's selection
// and scroll stay on the rows they were on. edit counts the updates of the
// request shown (0 when it is taken). Each run of rows that stayed is
// old_from .. old_from + length, now at new_from; a row that went maps to
// where the next run that stayed begins. Runs past ROW_RUNS_MAX (or a tree
// searched again whole) leave the rows unmapped (runs 0, mapped false).
enum { ROW_RUNS_MAX = 64 };
struct RowMoves {
    u64 edit;
    bool mapped;
    u32 runs;
    i64 old_from[ROW_RUNS_MAX], length[ROW_RUNS_MAX], new_from[ROW_RUNS_MAX];
};
extern RowMoves row_moves;
// Where row (before the last update) is now; unmapped: where it was.
// Under results_lock.
i64 row_moves_map_locked(i64 row);

// Initial capacities of the stores made at start-up.
enum {
    FILE_STORE_CAP = 10000,
    HIT_STORE_CAP = 100000,
    SUGGESTION_STORE_CAP = 128,
    FIELD_CAP = 1024,
};

// Creates results_lock, search_wake and the four stores (start-up, before
// the search thread exists).
void stores_init(void);

// Sets the count of all four stores to 0; their memory stays.
void stores_empty_locked(void);
// The blocks of the stores that grew past their initial capacities while
// what they hold now fits in those: taken out under results_lock, the stores
// getting fresh blocks of their initial capacities with their records
// copied, and freed afterwards, outside the lock, by stores_free_released.
struct ReleasedStores {
    void *items[4];
};
ReleasedStores stores_release_locked(void);
void stores_free_released(ReleasedStores *released);

// The appends of the search thread, each in one hold of results_lock.
// A record the store cannot take is lost (array_push empties the store).
// While a newer request waits (search_requested, which the interface raises
// in the same hold in which it empties the list) the stores take no file or
// hit: the list stays empty until that request is taken.
// append_file returns the file's index in file_store, or -1 when it was lost.
i32 append_file(SearchFile file);
// Appends a line hit, preceded by its file's header when the last record of
// hit_store belongs to another file (or there is none), in the same hold.
// Dropped: a hit of a request other than the one taken last, one whose
// file is not in file_store (the stores were emptied for a newer request
// while its file was scanned), and any while a newer request waits.
void append_line_hit(SearchHit hit);
void append_suggestion(bool matching, Str text);
