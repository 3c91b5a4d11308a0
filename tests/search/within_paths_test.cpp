// Searches held to a few paths under the root (the paths changed while an
// answer is followed), and the walk's order that their rows are put in.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "engine_sink.h"
#include "search/walk_order.h"
#include "search/within_paths.h"

namespace {

WithinPaths paths_of(std::initializer_list<const char *> list) {
    WithinPaths w{};
    for (const char *p : list) within_add(&w, str_cstr(p));
    EXPECT_TRUE(within_finish(&w));
    return w;
}

TEST(WithinPaths, WhatAListCoversAndLeadsTo) {
    // Given in no order, with a trailing slash and a repeat.
    WithinPaths w = paths_of({"/r/s/t", "/r/a/", "/r/s/t", "/r/b.c", "/r/s/x/y"});
    ASSERT_EQ(w.count, 4u);
    EXPECT_EQ(from_str(w.paths[0]), "/r/a");
    struct Case {
        const char *folder, *name;
        bool covers, leads_to;
    } cases[] = {
        {"/r/", "a", true, false},         // a path itself
        {"/r/a/", "f", true, false},       // under a folder path
        {"/r/a/deep/", "f", true, false},  //
        {"/r/", "ab", false, false},       // a name that only begins like one
        {"/r/", "a.b", false, false},
        {"/r/", "b.c", true, false},
        {"/r/b.c/", "f", true, false},     // a path removed may have been a folder
        {"/r/", "b", false, false},
        {"/r/", "s", false, true},         // on the way
        {"/r/s/", "t", true, false},
        {"/r/s/", "tt", false, false},
        {"/r/s/", "x", false, true},
        {"/r/s/x/", "y", true, false},
        {"/r/s/x/", "z", false, false},
        {"/q/", "a", false, false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(within_covers(w.paths, w.count, str_cstr(c.folder), str_cstr(c.name)), c.covers) << c.folder << c.name;
        // Named itself: covered, and not below a folder of the list.
        std::string path = std::string(c.folder) + c.name;
        bool named = path == "/r/a" || path == "/r/b.c" || path == "/r/s/t" || path == "/r/s/x/y";
        EXPECT_EQ(within_names(w.paths, w.count, str_cstr(c.folder), str_cstr(c.name)), named) << path;
        EXPECT_EQ(within_leads_to(w.paths, w.count, str_cstr(c.folder), str_cstr(c.name)), c.leads_to)
            << c.folder << c.name;
    }
    within_free(&w);
    WithinPaths none = paths_of({});
    EXPECT_FALSE(within_covers(none.paths, none.count, STR_LIT("/r/"), STR_LIT("a")));
    EXPECT_FALSE(within_leads_to(none.paths, none.count, STR_LIT("/r/"), STR_LIT("a")));
    within_free(&none);
}

// Names whose order differs by system and rule: case, dots and dashes
// that sort before a folder's slash, bytes beyond ASCII, prefixes.
const char *const tricky[] = {"a", "A", "b", "B.txt", "a.b", "a-b", "ab", "a_b", "\xc3\xa9", "\xc3\x89", "z", "Z1", "_"};

TEST(WalkOrder, ComparesFilesAsTheWalkOrdersThem) {
    TempDir d;
    std::string root = d.path();
    for (const char *top : tricky) d.write(top, "x\n");
    // Folders named as some of the files' names, with files of the same
    // names, and one level further.
    for (const char *folder : {"a.c", "ab_", "Q", "\xc3\xa9t"})
        for (const char *name : {"a", "Ab", "b"}) {
            d.write(std::string(folder) + "/" + name, "x\n");
            d.write(std::string(folder) + "/sub/" + name, "x\n");
        }
    SearchRequest r{};
    r.root = to_str(root);
    r.files_only = true;
    r.threads = 1;
    Collected walk;
    search_run(&r, SearchSink{&walk, collect_file, nullptr});
    ASSERT_GT(walk.files.size(), 30u);
    auto split = [](const std::string &p, std::string *folder, std::string *name) {
        size_t cut = p.rfind('/') + 1;
        *folder = p.substr(0, cut);
        *name = p.substr(cut);
    };
    for (size_t i = 0; i < walk.files.size(); i++)
        for (size_t k = 0; k < walk.files.size(); k++) {
            std::string fa, na, fb, nb;
            split(walk.files[i], &fa, &na);
            split(walk.files[k], &fb, &nb);
            int c = walk_order_compare(to_str(fa), to_str(na), to_str(fb), to_str(nb));
            int want = i < k ? -1 : i > k ? 1 : 0;
            EXPECT_EQ(c < 0 ? -1 : c > 0 ? 1 : 0, want) << walk.files[i] << " against " << walk.files[k];
        }
}

TEST(WalkOrder, NamesAreOrderedAsTheListingsOrderThem) {
    for (const char *a : tricky)
        for (const char *b : tricky) {
            int c = os_name_order(str_cstr(a), str_cstr(b));
            EXPECT_EQ(c < 0, listing_name_less(a, b)) << a << " " << b;
            EXPECT_EQ(c == 0, std::string(a) == b) << a << " " << b;
        }
}

// A search held to some paths gives exactly what the whole walk gives at
// and under them, in its order, with the ignore files on the way applied.
TEST(WithinSearchThreads, GivesTheWalksFilesAtAndUnderThePaths) {
    TempDir d;
    std::string root = d.path();
    Lcg rng{5};
    const char *const folders[] = {"", "s/", "s/t/", "s/tt/", "u/", "u/v/w/"};
    for (int i = 0; i < 120; i++)
        d.write(std::string(folders[rng.next(6)]) + "f" + std::to_string(i) + (i % 7 ? "" : ".x"),
                i % 3 ? "needle\n" : "none\n");
    d.write(".ignore", "*.x\n");
    d.write("s/.ignore", "f1*\n");
    const std::vector<std::vector<std::string>> lists = {
        {"s/t"}, {"u/v", "f3", "f4"}, {"s"}, {"s/t", "s/tt/f9", "gone"}, {"u/v/w/f50", "u/v/w/f51", "f0.x"}, {}};
    for (bool ignore : {false, true})
        for (const std::vector<std::string> &list : lists)
            for (u32 threads : {1u, 4u}) {
                WithinPaths w{};
                for (const std::string &p : list) within_add(&w, to_str(root + p));
                ASSERT_TRUE(within_finish(&w));
                SearchRequest r{};
                r.root = to_str(root);
                r.query = STR_LIT("needle");
                r.case_sensitive = true;
                r.respect_ignore = ignore;
                r.threads = threads;
                Collected all;
                SearchSink sink{&all, collect_file, collect_skip};
                sink.more = collect_more;
                search_run(&r, sink);
                r.within = w.paths;
                r.within_count = w.count;
                Collected held;
                sink.context = &held;
                search_run(&r, sink);
                std::vector<std::string> want;
                std::vector<SinkHit> want_hits;
                for (const std::string &p : all.files) {
                    size_t cut = p.rfind('/') + 1;
                    if (within_covers(w.paths, w.count, to_str(p.substr(0, cut)), to_str(p.substr(cut))))
                        want.push_back(p);
                }
                for (const SinkHit &h : all.hits)
                    if (std::find(want.begin(), want.end(), h.path) != want.end()) want_hits.push_back(h);
                EXPECT_EQ(held.files, want) << list.size() << " " << ignore << " " << threads;
                EXPECT_TRUE(held.hits == want_hits) << list.size() << " " << ignore << " " << threads;
                within_free(&w);
            }
}

}  // namespace
