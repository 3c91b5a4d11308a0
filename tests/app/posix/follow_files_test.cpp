// Following the answer's files: changed, deleted and new files and folders
// update the stores in place as a fresh search would fill them, a request
// narrows (or shows) a kept answer with the paths changed since read
// again, and a tree with more folders than may be watched is not followed,
// and says so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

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
    // The deleted file's record goes with its rows.
    EXPECT_EQ(snapshot_results().files.size(), files_before - 1);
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

// Where a row of path with text now stands (-1: nowhere).
i64 row_of(const Results &r, const std::string &path, const std::string &text) {
    for (size_t i = 0; i < r.hits.size(); i++)
        if (!r.hits[i].header && r.files[r.hits[i].file].path() == path && r.hits[i].text == text) return (i64)i;
    return -1;
}

// Files and folders made, removed and moved: only what changed is walked,
// and its rows go in where the walk puts them (a folder's files before its
// subfolders, each in name order), the other rows staying where the
// selection finds them.
TEST_F(FollowFilesThreads, NewFilesAndFoldersTakeTheirPlacesInTheWalksOrder) {
    TempDir d;
    std::string root = d.path();
    d.write("b", "needle b\n");
    d.write("d", "needle d\n");
    d.write("a/x", "needle a/x\n");
    d.write("c/x", "needle c/x\n");
    d.write("c/sub/y", "needle c/sub/y\n");
    FollowState f;
    follow_init(&f, FOLLOW_FOLDERS_MAX);
    serve(&f, root, "needle");
    ASSERT_TRUE(f.shown);
    struct Case {
        const char *what;
        std::function<void()> change;
    };
    namespace fs = std::filesystem;
    const Case cases[] = {
        {"a file before the root's others", [&] { d.write("a0", "needle a0\n"); }},
        {"a file after the root's others, before its folders' files", [&] { d.write("zz", "needle zz\n"); }},
        {"a file first in a folder", [&] { d.write("c/w", "needle c/w\n"); }},
        {"a file after a folder's files, before its subfolder", [&] { d.write("c/xx", "needle c/xx\n"); }},
        {"a folder between two", [&] {
             d.write("b2/k", "needle b2/k\n");
             d.write("b2/j", "needle b2/j\n");
         }},
        {"folders in a new folder", [&] { d.write("e/f/g/h", "needle e/f/g/h\n"); }},
        {"a file in the folder made last", [&] { d.write("e/f/g/i", "needle e/f/g/i\n"); }},
        {"a folder removed", [&] { fs::remove_all(root + "a"); }},
        {"a folder moved to the front", [&] { fs::rename(root + "c", root + "0c"); }},
        {"a file in the moved folder", [&] { d.write("0c/sub/z", "needle 0c/sub/z\n"); }},
        {"a file without hits made, and one with hits removed", [&] {
             d.write("c2", "nothing\n");
             std::remove((root + "zz").c_str());
         }},
    };
    for (const Case &c : cases) {
        Results before = snapshot_results();
        i64 picked = row_of(before, root + "d", "needle d");
        ASSERT_GE(picked, 0);
        c.change();
        ASSERT_TRUE(poll_applied(&f)) << c.what;
        EXPECT_EQ(stored_hits(), fresh_hits(root, "needle")) << c.what;
        // The status counts the files a fresh walk reads.
        EngineSearch fresh{root, "needle"};
        fresh.max_file_size = SEARCH_DEFAULT_MAX_FILE_SIZE;
        EXPECT_EQ(search_status.files_searched.load(), engine_collect(fresh, 1).summary.files_searched) << c.what;
        // In place: the rows that stayed are mapped, not searched again whole.
        os_lock_enter(&results_lock);
        bool mapped = row_moves.mapped;
        i64 now = row_moves_map_locked(picked);
        os_lock_leave(&results_lock);
        EXPECT_TRUE(mapped) << c.what;
        EXPECT_EQ(now, row_of(snapshot_results(), root + "d", "needle d")) << c.what;
    }
    follow_free(&f);
}

// Serves the request these fields make, as the thread does.
void serve_fields(FollowState *f, const RequestFields &req) {
    SearchOrder o = request_order(req);
    post_order_locked(&o);
    SearchOrder taken = take_order();
    serve_order(&taken, f);
}

// The hits a fresh walk gives for the request these fields make.
std::vector<SinkHit> fresh_for(const RequestFields &req) {
    SearchOrder o = request_order(req);
    SearchRequest r = o.search;
    r.threads = 1;
    Collected c;
    SearchSink sink{&c, collect_file, collect_skip};
    sink.more = collect_more;
    search_run(&r, sink);
    return c.hits;
}

// Applies every change gathered (the test's follow state waits for no
// quiet moment).
void settle(FollowState *f) {
    for (int i = 0; i < 200; i++) {
        follow_poll(f);
        if (!f->changed_count && !f->rewalk) return;
        os_sleep_ms(5);
    }
}

// Typing, deleting back, pasting and the mode toggles, with the tree
// changing between them (files written, removed and made, folders made,
// removed and moved, ignore files written): every answer shown, narrowed,
// kept or updated in place, is the fresh walk's, byte for byte.
TEST_F(FollowFilesThreads, RandomEditsOverAChangingTreeGiveFreshAnswers) {
    TempDir d;
    std::string root = d.path();
    static const char *const words[] = {"ab", "abc", "a_b", "AB", "Ab", "b.c", "ab cd", "cab", "abab", "c", "ba", "\xc3\xa9t"};
    static const char *const typed[] = {"a", "b", "c", "_", " ", ".", "A", "B", "\xc3\xa9"};
    const u32 word_count = sizeof(words) / sizeof(words[0]), typed_count = sizeof(typed) / sizeof(typed[0]);
    Lcg rng{37};
    auto text = [&] {
        std::string t;
        for (u32 l = rng.next(3) + 1; l > 0; l--) {
            for (u32 w = rng.next(4); w > 0; w--) t += std::string(words[rng.next(word_count)]) + (rng.next(3) ? " " : "");
            t += "\n";
        }
        return t;
    };
    std::vector<std::string> folders = {"", "s/", "s/t/", "u/"}, files;
    for (int i = 0; i < 30; i++) {
        std::string p = folders[rng.next((u32)folders.size())] + "f" + std::to_string(i);
        d.write(p, text());
        files.push_back(p);
    }
    namespace fs = std::filesystem;
    FollowState f;
    follow_init(&f, FOLLOW_FOLDERS_MAX);
    f.quiet_ms = 0;
    RequestFields req{Focus::query, root, ""}, shown = req;
    u32 served[3] = {}, updates = 0, made = 0;
    bool failed = false;
    // The first row that differs, said briefly.
    auto check = [&](const char *how, int step) {
        std::vector<SinkHit> got = stored_hits(), want = fresh_for(shown);
        if (got == want) return;
        size_t i = 0;
        while (i < got.size() && i < want.size() && got[i] == want[i]) i++;
        auto say = [](const std::vector<SinkHit> &v, size_t i) {
            return i < v.size() ? v[i].path + ":" + std::to_string(v[i].line) + " " + v[i].text : std::string("(end)");
        };
        ADD_FAILURE() << how << " at step " << step << ", \"" << shown.query << "\" case " << shown.modes.case_sensitive
                      << " word " << shown.modes.whole_word << " ignore " << shown.modes.respect_ignore << ": row " << i
                      << " is " << say(got, i) << ", a fresh walk's " << say(want, i);
        failed = true;
    };
    for (int step = 0; step < 500 && !failed; step++) {
        u32 op = rng.next(26);
        if (op < 8) {
            req.query += typed[rng.next(typed_count)];
        } else if (op < 12) {
            while (!req.query.empty() && ((u8)req.query.back() & 0xC0) == 0x80) req.query.pop_back();
            if (!req.query.empty()) req.query.pop_back();
        } else if (op == 12) {
            req.query += words[rng.next(word_count)];
        } else if (op == 13) {
            req.modes.case_sensitive = !req.modes.case_sensitive;
        } else if (op == 14) {
            req.modes.whole_word = !req.modes.whole_word;
        } else if (op == 15) {
            req.modes.respect_ignore = !req.modes.respect_ignore;
        } else if (op == 16) {
            req.query.clear();
        } else {
            // The tree changes.
            std::string where = folders[rng.next((u32)folders.size())];
            u32 how = rng.next(8);
            if (how == 0 && !files.empty()) {
                d.write(files[rng.next((u32)files.size())], text());
            } else if (how == 1 && !files.empty()) {
                std::remove((root + files[rng.next((u32)files.size())]).c_str());
            } else if (how == 2) {
                std::string p = where + "n" + std::to_string(made++);
                d.write(p, text());
                files.push_back(p);
            } else if (how == 3) {
                std::string folder = where + "d" + std::to_string(made++) + "/";
                d.write(folder + "g", text());
                d.write(folder + "in/h", text());
                folders.push_back(folder);
                files.push_back(folder + "g");
            } else if (how == 4 && where.size()) {
                fs::remove_all(root + where);
            } else if (how == 5 && where.size()) {
                std::string to = "m" + std::to_string(made++) + "/";
                std::error_code e;
                fs::rename(root + where, root + to, e);
                if (!e) folders.push_back(to);
            } else if (how == 6) {
                // What the ignore files leave out changes.
                static const char *const rules[] = {"f1*\n", "*.x\nd*/\n", "g\n", "!f10\nf*\n", ""};
                d.write(where + ".ignore", rules[rng.next(5)]);
            } else {
                d.write(where + "f" + std::to_string(rng.next(30)), text());
            }
            // Taken in by the answer shown, or left for the next request.
            if (rng.next(2) && f.shown) {
                settle(&f);
                check("updated", step);
                updates++;
            }
            continue;
        }
        if (req.query.empty()) continue;
        serve_fields(&f, req);
        shown = req;
        served[f.served]++;
        check(f.served == SERVED_WALK ? "walked" : f.served == SERVED_NARROWED ? "narrowed" : "kept", step);
    }
    follow_free(&f);
    // Every way was taken.
    EXPECT_GT(served[SERVED_WALK], 10u);
    EXPECT_GT(served[SERVED_NARROWED], 50u);
    EXPECT_GT(served[SERVED_KEPT], 20u);
    EXPECT_GT(updates, 30u);
}

// A file rewritten again and again while its answer is followed: the
// arena holds the texts of the rows shown, not those of every update.
TEST_F(FollowFilesThreads, AnAnswerFollowedForLongKeepsItsMemoryBounded) {
    TempDir d;
    std::string root = d.path();
    d.write("a", "needle first\n");
    d.write("z", "needle last\n");
    FollowState f;
    follow_init(&f, FOLLOW_FOLDERS_MAX);
    f.quiet_ms = 0;
    f.arena_slack = 1 << 20;
    serve(&f, root, "needle");
    std::string line(200, 'x');
    u64 peak = 0;
    for (int round = 0; round < 60; round++) {
        // 1,000 rows of 220 bytes: 60 rounds would leave 13 MB of texts.
        std::string text;
        for (int i = 0; i < 1000; i++) text += "needle " + std::to_string(round) + " " + line + "\n";
        d.write("m", text);
        settle(&f);
        peak = std::max(peak, search_arena.used);
        ASSERT_EQ(stored_hits(), fresh_hits(root, "needle")) << round;
    }
    EXPECT_LT(peak, (u64)4 << 20);
    // The order's texts moved with the rows': the answer is still followed
    // for its query, under its root.
    d.write("n", "needle new\n");
    settle(&f);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "needle"));
    follow_free(&f);
}

TEST_F(FollowFilesThreads, ARequestNarrowsAKeptAnswerWithTheFilesChangedSinceReadAgain) {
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
    EXPECT_EQ(f.served, SERVED_NARROWED);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alpha"));
    EXPECT_EQ(search_status.files_searched.load(), 20u);
    // Back to an earlier query: the kept answer, as it was.
    serve(&f, root, "alph");
    EXPECT_EQ(f.served, SERVED_KEPT);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alph"));
    // A file without hits gains one, a new one comes: the next query,
    // typed before the change is applied, narrows the answer made before
    // it with the changed files read again, and so does the one deleted
    // back to.
    d.write("f0", "alpha beta gamma\n");
    d.write("new", "alpha\n");
    os_sleep_ms(50);
    serve(&f, root, "alpha ");
    EXPECT_EQ(f.served, SERVED_NARROWED);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alpha "));
    serve(&f, root, "alph");
    EXPECT_EQ(f.served, SERVED_KEPT);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alph"));
    // Once the change is applied to the answer shown, it is kept as it now
    // stands, and typing on narrows it.
    d.write("f2", "alpha\n");
    ASSERT_TRUE(poll_applied(&f));
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alph"));
    serve(&f, root, "alpha g");
    EXPECT_EQ(f.served, SERVED_NARROWED);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alpha g"));
    serve(&f, root, "alpha");
    EXPECT_EQ(f.served, SERVED_KEPT);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alpha"));
    // F5 walks whatever is kept.
    serve(&f, root, "alpha", true);
    EXPECT_EQ(f.served, SERVED_WALK);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "alpha"));
    follow_free(&f);
}

// A folder removed and made again is a new folder under the old path: the
// walk that next lists it watches it again, whichever request walks.
TEST_F(FollowFilesThreads, AFolderMadeAgainIsWatchedAgain) {
    TempDir d;
    std::string root = d.path();
    d.write("s/a", "needle\n");
    FollowState f;
    follow_init(&f, FOLLOW_FOLDERS_MAX);
    serve(&f, root, "needle");
    std::filesystem::remove_all(root + "s");
    d.write("s/b", "needle b\n");
    // Not narrowed: the case mode changes, and the tree is walked.
    RequestFields req{Focus::query, root, "needle"};
    req.modes.case_sensitive = false;
    serve_fields(&f, req);
    EXPECT_EQ(f.served, SERVED_WALK);
    d.write("s/c", "needle c\n");
    ASSERT_TRUE(poll_applied(&f));
    EXPECT_EQ(stored_hits(), fresh_for(req));
    follow_free(&f);
}

// Suggestions or a folder not found show no answer: the watch and the kept
// answers go, and the next content search watches its folder again.
TEST_F(FollowFilesThreads, ARequestThatShowsNoAnswerLetsTheWatchGo) {
    TempDir d;
    std::string root = d.path();
    d.write("s/a", "needle\n");
    FollowState f;
    follow_init(&f, FOLLOW_FOLDERS_MAX);
    const RequestFields others[] = {{Focus::path, root + "s", ""}, {Focus::query, root + "missing/", "needle"}};
    for (const RequestFields &other : others) {
        serve(&f, root, "needle");
        ASSERT_NE(f.watch, nullptr);
        EXPECT_EQ(f.answers.count, 1u);
        SearchOrder o = request_order(other);
        post_order_locked(&o);
        SearchOrder taken = take_order();
        serve_order(&taken, &f);
        EXPECT_EQ(f.watch, nullptr) << other.path;
        EXPECT_EQ(f.answers.count, 0u) << other.path;
    }
    serve(&f, root, "needle");
    EXPECT_NE(f.watch, nullptr);
    EXPECT_TRUE(f.shown);
    EXPECT_EQ(stored_hits(), fresh_hits(root, "needle"));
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
