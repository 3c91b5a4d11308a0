// The engine's seams as its callers use them: the query as typed, folded by
// search_run itself.
#include <gtest/gtest.h>

#include <string>

#include "engine_sink.h"
#include "search/file_scan.h"

TEST(EngineSeamsThreads, TheQueryIsFoldedBySearchRunAndLeftAsTyped) {
    TempDir d;
    d.write("a", "Needle\nneedle\nNEEDLE\nno\n");
    std::string typed = "NeEdLe";
    for (u32 threads : {1u, 4u}) {
        EngineSearch s{d.path(), typed, false};
        Collected c = engine_collect(s, threads);
        ASSERT_EQ(c.hits.size(), 3u) << threads;
        EXPECT_EQ(c.hits[2].line, 3u);
        s.case_sensitive = true;
        EXPECT_TRUE(engine_collect(s, threads).hits.empty()) << threads;
    }
    EXPECT_EQ(typed, "NeEdLe");
}

namespace {
// A sink that goes on for `allowed` calls and then asks the search to end.
struct StoppingSink {
    Collected c;
    u64 calls = 0, allowed;
};
bool stop_file(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    StoppingSink *s = (StoppingSink *)context;
    collect_file(&s->c, folder, name, hits, count);
    return ++s->calls < s->allowed;
}
bool stop_more(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    StoppingSink *s = (StoppingSink *)context;
    collect_more(&s->c, folder, name, hits, count);
    return ++s->calls < s->allowed;
}
bool stop_rendered(void *context, Str bytes) {
    StoppingSink *s = (StoppingSink *)context;
    collect_rendered(&s->c, bytes);
    return ++s->calls < s->allowed;
}
}  // namespace

// A sink that answers false ends the search at that call: it gets exactly
// the walk's first files (or a file's first parts), whatever the number of
// workers and whether it renders, and nothing after.
TEST(EngineSeamsThreads, ASinkThatSaysStopEndsTheSearchAtThatCall) {
    TempDir d;
    for (int i = 0; i < 40; i++) d.write("f/" + std::to_string(100 + i), "needle " + std::to_string(i) + "\n");
    std::string big;
    while (big.size() < READ_BLOCK + READ_BLOCK / 2) big += "a needle in a file searched in parts\n";
    d.write("g/big", big);
    EngineSearch whole{d.path(), "needle"};
    whole.part_bytes = 256 << 10;  // six parts
    Collected all = engine_collect(whole, 1);
    ASSERT_EQ(all.files.size(), 41u);
    for (u32 threads : {1u, 8u}) {
        for (bool rendering : {false, true}) {
            // With one worker every file is searched whole: 41 calls at most.
            for (u64 allowed : {(u64)1, (u64)7, (u64)(threads > 1 ? 45 : 41)}) {
                SCOPED_TRACE("threads " + std::to_string(threads) + ", rendering " + std::to_string(rendering) +
                             ", calls " + std::to_string(allowed));
                StoppingSink s;
                s.allowed = allowed;
                std::string root = d.path();
                SearchRequest r{};
                r.root = to_str(root);
                r.query = STR_LIT("needle");
                r.case_sensitive = true;
                r.threads = threads;
                r.part_bytes = 256 << 10;
                SearchSink sink{&s, stop_file, nullptr};
                sink.more = stop_more;
                if (rendering) {
                    sink.render = render_collect;
                    sink.rendered = stop_rendered;
                }
                s.c.summary = search_run(&r, sink);
                EXPECT_TRUE(s.c.summary.stopped_by_sink);
                EXPECT_FALSE(s.c.summary.cancelled);
                EXPECT_EQ(s.calls, allowed);
                ASSERT_LE(s.c.hits.size(), all.hits.size());
                for (size_t i = 0; i < s.c.hits.size(); i++) ASSERT_TRUE(s.c.hits[i] == all.hits[i]) << i;
                if (allowed <= 41) {
                    // One call a file searched whole: the first files.
                    EXPECT_EQ(s.c.files, std::vector<std::string>(all.files.begin(), all.files.begin() + allowed));
                } else {
                    // The large file's parts: it stops inside that file.
                    EXPECT_EQ(s.c.files.size(), 41u);
                    EXPECT_LT(s.c.hits.size(), all.hits.size());
                }
            }
        }
    }
}

// Each listed entry is entered, skipped or ends the search; a raised cancel
// flag ends it at the first entry, so nothing is searched.
TEST(EngineSeamsThreads, TheWalksEntryDecisionEntersSkipsOrStops) {
    std::atomic<bool> cancel{false};
    SearchRequest r{};
    r.query = STR_LIT("x");
    r.cancel = &cancel;
    EXPECT_EQ(walk_entry_decision(&r, nullptr, nullptr, STR_LIT("/a/"), STR_LIT("b"), false), WALK_ENTER);
    EXPECT_EQ(walk_entry_decision(&r, nullptr, nullptr, STR_LIT("/a/"), STR_LIT("c"), true), WALK_ENTER);
    cancel.store(true);
    EXPECT_EQ(walk_entry_decision(&r, nullptr, nullptr, STR_LIT("/a/"), STR_LIT("b"), false), WALK_STOP);

    TempDir d;
    for (int i = 0; i < 20; i++) d.write("s/" + std::to_string(i), "x");
    EngineSearch s{d.path(), "x"};
    for (u32 threads : {1u, 8u}) {
        Collected c = engine_collect(s, threads, &cancel);
        EXPECT_TRUE(c.summary.cancelled) << threads;
        EXPECT_TRUE(c.files.empty()) << threads;
    }
}
