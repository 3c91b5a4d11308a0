// Following the answer's files: changed, deleted and new files update the
// stores in place as a fresh search would fill them, a change seen before a
// request keeps it from narrowing a stale answer, and a tree with more
// folders than may be watched is not followed, and says so.
#include <gtest/gtest.h>

#include <cstdio>

#include "app/follow_files.h"
#include "search/engine_sink.h"
#include "search/search_test_support.h"
#include "ui/status_line.h"

namespace {

using FollowFilesThreads = EngineTest;

// Takes and serves a request for query over root as the thread does.
void serve(FollowState *f, const std::string &root, const std::string &query, bool from_scratch = false) {
    RequestFields req{Focus::query, root, query};
    SearchOrder o = request_order(req);
    o.from_scratch = from_scratch;
    post_order_locked(&o);
    SearchOrder taken = take_order();
    serve_order(&taken, f);
}

// The stores' line hits as path, line, column, byte and text.
std::vector<SinkHit> stored_hits(void) {
    Results r = snapshot_results();
    std::vector<SinkHit> out;
    for (const HitRecord &h : r.line_hits())
        out.push_back({r.files[h.file].path(), (u64)h.line, (u64)h.column, (u64)h.byte_offset, h.text});
    return out;
}

std::vector<SinkHit> fresh_hits(const std::string &root, const std::string &query) {
    EngineSearch s{root, query};
    s.max_file_size = SEARCH_DEFAULT_MAX_FILE_SIZE;
    return engine_collect(s, 1).hits;
}

// Polls until the changes are applied (they wait for a quiet moment).
bool poll_applied(FollowState *f) {
    for (int i = 0; i < 400; i++) {
        if (follow_poll(f)) return true;
        os_sleep_ms(10);
    }
    return false;
}

TEST_F(FollowFilesThreads, ChangedDeletedAndNewFilesUpdateTheStoresInPlace) {
    TempDir d;
    std::string root = d.path();
    d.write("a", "one needle\n");
    d.write("s/b", "needle\nnone\nneedle again\n");
    d.write("s/c", "nothing\n");
    d.write("t/d", "needle\n");
    FollowState f;
    follow_init(&f, FOLLOW_FOLDERS_MAX);
    serve(&f, root, "needle");
    ASSERT_TRUE(f.shown);
    ASSERT_EQ(stored_hits(), fresh_hits(root, "needle"));
    u64 files_before = snapshot_results().files.size();

    // The row of s/b's second hit, after the rows of "a", which go.
    Results before = snapshot_results();
    i64 picked = -1;
    for (size_t i = 0; i < before.hits.size(); i++)
        if (!before.hits[i].header && before.hits[i].line == 3) picked = (i64)i;
    ASSERT_GE(picked, 0);

    // Changed and deleted files: their rows change where they stand.
    d.write("s/c", "a needle now\n");
    d.write("a", "no more\n");
    std::remove((root + "t/d").c_str());
    ASSERT_TRUE(poll_applied(&f));
    EXPECT_EQ(stored_hits(), fresh_hits(root, "needle"));
    EXPECT_EQ(snapshot_results().files.size(), files_before);
    EXPECT_EQ(search_status.files_changed.load(), 3u);
    EXPECT_EQ(search_status.hits.load(), fresh_hits(root, "needle").size());
    // The picked row is found where it went, for the selection and scroll.
    Results after = snapshot_results();
    i64 now = row_moves_map_locked(picked);
    ASSERT_GE(now, 0);
    ASSERT_LT(now, (i64)after.hits.size());
    EXPECT_EQ(after.files[after.hits[now].file].path(), root + "s/b");
    EXPECT_EQ(after.hits[now].line, 3);
    EXPECT_NE(now, picked);  // it moved: "a"'s two rows went before it

    // A new file (and a new folder) appear where the walk puts them.
    d.write("s/new", "needle\n");
    d.write("u/deep", "x needle\n");
    ASSERT_TRUE(poll_applied(&f));
    EXPECT_EQ(stored_hits(), fresh_hits(root, "needle"));

    // A change to a file nothing in the list came from, in a folder the
    // walk did not list, costs nothing.
    follow_read(&f);
    EXPECT_FALSE(follow_poll(&f));
    follow_free(&f);
}

TEST_F(FollowFilesThreads, ARequestNarrowsOnlyAnAnswerNoChangeHasPassed) {
    TempDir d;
    std::string root = d.path();
    for (int i = 0; i < 20; i++) d.write("f" + std::to_string(i), i % 2 ? "alpha beta\n" : "gamma\n");
    FollowState f;
    follow_init(&f, FOLLOW_FOLDERS_MAX);
    serve(&f, root, "alph");
    EXPECT_EQ(f.answers.count, 1u);
    // Typed on: narrowed, and the same as a fresh search; the status
    // counts the files of the walk it stands for.
    serve(&f, root, "alpha");
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alpha"));
    EXPECT_EQ(search_status.files_searched.load(), 20u);
    // Back to an earlier query: the kept answer, as it was.
    serve(&f, root, "alph");
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alph"));
    // A file without hits gains one; the next query, typed before the
    // change is applied, must not narrow the answer made before it.
    d.write("f0", "alpha beta gamma\n");
    os_sleep_ms(50);
    serve(&f, root, "alpha ");
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alpha "));
    // F5 walks whatever is kept.
    serve(&f, root, "alpha", true);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alpha"));
    follow_free(&f);
}

TEST_F(FollowFilesThreads, MoreFoldersThanMayBeWatchedAreNotFollowed) {
    TempDir d;
    std::string root = d.path();
    for (int i = 0; i < 5; i++) d.write("d" + std::to_string(i) + "/f", "needle\n");
    FollowState f;
    follow_init(&f, 3);
    serve(&f, root, "needle");
    EXPECT_TRUE(f.at_limit);
    EXPECT_TRUE(search_status.follow_given_up.load());
    EXPECT_EQ(stored_hits(), fresh_hits(root, "needle"));
    // Nothing follows, nothing is kept, and every request walks.
    d.write("d0/f", "none\n");
    os_sleep_ms(200);
    EXPECT_FALSE(follow_poll(&f));
    serve(&f, root, "needle");
    EXPECT_EQ(f.answers.count, 0u);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "needle"));
    // The status says so.
    StatusInputs in = status_inputs_now();
    EXPECT_TRUE(in.follow_given_up);
    follow_free(&f);
}

}  // namespace
