// The search thread: takes requests raised through search_requested and
// serves them as a content search or a suggestion listing. It owns
// search_arena; it reaches the interface only through search/shared.h.
#pragma once

#include <atomic>

#include "platform/os.h"

// The thread routine; never returns. Creates search_arena unless it exists.
void search_thread_main(OsThread *thread);

// Requests taken (counted under results_lock as each is taken) and the
// number of the last request whose work is finished. A client that raised a
// request while holding results_lock and read search_requests_taken in the
// same hold knows it served once search_requests_done passes that count.
extern std::atomic<u64> search_requests_taken;
extern std::atomic<u64> search_requests_done;

// Takes and serves one request (steps of the thread's loop, without the
// waiting); the thread calls it whenever search_requested is set.
void serve_one_request(void);
