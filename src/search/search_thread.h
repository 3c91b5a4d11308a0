// The search thread: takes requests raised through search_requested and
// serves them as a content search or a suggestion listing.
#pragma once

#include "platform/os.h"

// The thread routine; never returns.
void search_thread_main(OsThread *thread);
