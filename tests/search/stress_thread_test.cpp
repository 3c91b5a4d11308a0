// The two threads under stress: the interface side changes the path, the
// query, the case mode and the focus thousands of times while the search
// thread works through a large tree, reading the stores under the lock as
// a frame does. After the last change the stores hold exactly what a fresh
// search of the last request gives.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search_test_support.h"

namespace {
// The list as it shows: each record with its file's path (file_store also
// holds the files read without hits, which an answer kept or narrowed from
// an earlier one does not).
bool same_results(const Results &a, const Results &b, std::string *why) {
    if (a.hits.size() != b.hits.size()) return *why = "hit count", false;
    for (size_t i = 0; i < a.hits.size(); i++) {
        const HitRecord &x = a.hits[i], &y = b.hits[i];
        if (x.file < 0 || y.file < 0 || (size_t)x.file >= a.files.size() || (size_t)y.file >= b.files.size())
            return *why = "hit " + std::to_string(i) + " names no file", false;
        if (a.files[x.file].path() != b.files[y.file].path()) return *why = "file " + a.files[x.file].path(), false;
        if (x.header != y.header || x.line != y.line || x.column != y.column || x.byte_offset != y.byte_offset ||
            x.text != y.text)
            return *why = "hit " + std::to_string(i), false;
    }
    if (a.matching != b.matching || a.other != b.other) return *why = "suggestions", false;
    return true;
}

// Walks the stores as a frame does: every hit names a registered file.
void read_like_a_frame(void) {
    os_lock_enter(&results_lock);
    for (i64 i = 0; i < hit_store.count; i++) {
        SearchHit *h = (SearchHit *)array_at(&hit_store, sizeof(SearchHit), i);
        if (h->file < 0 || h->file >= file_store.count) ADD_FAILURE() << "hit names no registered file";
    }
    for (i64 i = 0; i < matching_suggestion_store.count; i++)
        (void)((Str *)array_at(&matching_suggestion_store, sizeof(Str), i))->len;
    os_lock_leave(&results_lock);
}
}  // namespace

// The interface empties the stores for a new request while the old search
// is in the middle of a file: that file's further hits name a file the
// store no longer holds, and a frame must never meet them.
using StoreAppends = EngineTest;
TEST_F(StoreAppends, HitsOfAFileEmptiedAwayAreDropped) {
    const u32 now = (u32)search_requests_taken.load();
    SearchFile f{STR_LIT("/a/"), STR_LIT("b")};
    ASSERT_EQ(append_file(f), 0);
    append_line_hit(SearchHit{0, 0, 1, 1, 0, now, STR_LIT("kept")});
    ASSERT_EQ(hit_store.count, 2);
    stores_empty_locked();  // as the interface does when it raises a request
    append_line_hit(SearchHit{0, 0, 2, 1, 7, now, STR_LIT("stale")});
    append_line_hit(SearchHit{0, 3, 1, 1, 0, now, STR_LIT("stale")});
    append_line_hit(SearchHit{0, -1, 1, 1, 0, now, STR_LIT("stale")});
    EXPECT_EQ(hit_store.count, 0);
    // The next file registered takes index 0 again, and its hits are kept.
    ASSERT_EQ(append_file(f), 0);
    append_line_hit(SearchHit{0, 0, 1, 1, 0, now, STR_LIT("new")});
    EXPECT_EQ(hit_store.count, 2);
}

TEST(SearchThreadStressConcurrent, ThousandsOfChangesLeaveOnlyTheLastRequestsResults) {
    TempDir d;
    // 1600 files in 40 folders of 4 levels; each word occurs in some of them,
    // in both cases.
    const char *const words[] = {"alpha", "Beta", "gamma", "DELTA", "alphabet"};
    for (int i = 0; i < 1600; i++) {
        std::string text;
        for (int w = 0; w < 5; w++)
            if ((i + w) % (w + 2) == 0) text += std::string("x ") + words[w] + " y\n";
        text += "filler line " + std::to_string(i) + "\n";
        d.write("s" + std::to_string(i % 8) + "/t" + std::to_string(i % 5) + "/" + std::to_string(i) + ".txt", text);
    }
    const std::vector<std::string> paths = {d.path(), d.path() + "s3", d.path() + "s5/t1/", d.path() + "s",
                                            d.path() + "missing", d.path() + "s1/t"};
    const std::vector<std::string> queries = {"alpha", "beta", "BETA", "gam", "delta", "", "zz", "a"};
    ensure_search_thread();
    std::mt19937 rng(1234);
    const int changes = 4000;
    for (int i = 0; i < changes; i++) {
        RequestFields req;
        req.path = paths[rng() % paths.size()];
        req.query = queries[rng() % queries.size()];
        req.modes.case_sensitive = rng() % 2;
        int f = rng() % 5;
        req.focus = f < 3 ? Focus::query : f < 4 ? Focus::path : Focus::none;
        raise_request(req);
        if (i % 16 == 0) read_like_a_frame();
        // Now and then a pause long enough for the thread to take the
        // request and be in the middle of it when the next change comes.
        if (rng() % 64 == 0) os_sleep_ms(rng() % 3);
    }
    RequestFields last = caseless({Focus::query, d.path(), "alpha"});
    u64 taken = raise_request(last);
    ASSERT_TRUE(wait_served(taken, 120000));
    Results after_stress = snapshot_results();
    Results fresh = run_request(last);
    std::string why;
    EXPECT_TRUE(same_results(after_stress, fresh, &why)) << why;
    EXPECT_GT(fresh.line_hits().size(), 0u);
    for (const HitRecord &h : after_stress.line_hits())
        EXPECT_NE(h.text.find("lpha"), std::string::npos) << "a hit of an earlier request: " << h.text;

    // The same for a suggestion listing as the last request.
    RequestFields listing{Focus::path, d.path() + "s", ""};
    for (int i = 0; i < 500; i++) {
        RequestFields req;
        req.path = paths[rng() % paths.size()];
        req.query = queries[rng() % queries.size()];
        req.focus = rng() % 2 ? Focus::query : Focus::path;
        raise_request(req);
    }
    taken = raise_request(listing);
    ASSERT_TRUE(wait_served(taken, 120000));
    after_stress = snapshot_results();
    fresh = run_request(listing);
    EXPECT_TRUE(same_results(after_stress, fresh, &why)) << why;
    EXPECT_EQ(fresh.matching.size(), 8u);
}
