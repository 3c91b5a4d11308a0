// The parallel engine against the one-thread walk: on generated trees (many
// small folders, one huge folder, a deep chain, large files read in blocks)
// every worker count commits exactly the same files and hits in the same
// order, the hit limit keeps the same first hits, and a raised cancel flag
// ends the search.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "search/engine_sink.h"
#include "search/file_scan.h"

namespace {
// A tree of every shape the walk meets, the same for a given seed.
void make_tree(const TempDir &d, unsigned seed) {
    std::mt19937 rng(seed);
    auto text = [&](int lines) {
        std::string t;
        for (int l = 0; l < lines; l++) {
            switch (rng() % 6) {
            case 0: t += "a needle here\n"; break;
            case 1: t += "\tNEEDLE and needle\r\n"; break;
            case 2: t += std::string(rng() % 700, 'x') + " needle\n"; break;
            case 3: t += "nothing at all\n"; break;
            case 4: t += "ee\n"; break;
            default: t += "  some other text with an e  \n"; break;
            }
        }
        return t;
    };
    // Many small folders, three levels.
    for (int a = 0; a < 12; a++)
        for (int b = 0; b < 6; b++)
            for (int f = 0; f < 4; f++)
                d.write("small/a" + std::to_string(a) + "/b" + std::to_string(b) + "/f" + std::to_string(f),
                        text(rng() % 20));
    // One huge folder.
    for (int f = 0; f < 3000; f++) d.write("huge/" + std::to_string(f) + ".txt", text(rng() % 4));
    // A deep chain with a file at every level.
    std::string deep = "deep";
    for (int l = 0; l < 60; l++) {
        deep += "/l" + std::to_string(l);
        d.write(deep + "/f", text(2));
    }
    // Files larger than a read block, one with a line longer than a block.
    std::string big;
    while (big.size() < (3u << 20)) big += text(50);
    d.write("big/lines", big);
    d.write("big/long", "start\n" + std::string(2500000, 'y') + "needle at the end of a long line\nneedle\n");
    d.write("empty", "");
}

void expect_same(const Collected &one, const Collected &many, const std::string &what) {
    ASSERT_EQ(one.files.size(), many.files.size()) << what;
    for (size_t i = 0; i < one.files.size(); i++) ASSERT_EQ(one.files[i], many.files[i]) << what << " file " << i;
    ASSERT_EQ(one.hits.size(), many.hits.size()) << what;
    for (size_t i = 0; i < one.hits.size(); i++) ASSERT_TRUE(one.hits[i] == many.hits[i]) << what << " hit " << i;
    EXPECT_EQ(one.skipped, many.skipped) << what;
    EXPECT_EQ(one.summary.files_searched, many.summary.files_searched) << what;
    EXPECT_EQ(one.summary.hits, many.summary.hits) << what;
    EXPECT_EQ(one.summary.stopped_at_limit, many.summary.stopped_at_limit) << what;
}
}  // namespace

TEST(EngineOrderThread, EveryWorkerCountCommitsTheOneThreadRecords) {
    TempDir d;
    make_tree(d, 7);
    const EngineSearch searches[] = {
        {d.path(), "needle", true},
        {d.path(), "NEEDLE", false},
        {d.path(), "e", true},
        {d.path() + "huge", "needle", true, 200},  // a size limit skips some
    };
    for (const EngineSearch &s : searches) {
        Collected one = engine_collect(s, 1);
        EXPECT_GT(one.hits.size(), 100u) << s.query;
        EXPECT_EQ(one.summary.files_searched, one.files.size());
        for (u32 threads : {2u, 8u, 16u}) expect_same(one, engine_collect(s, threads), s.query + " -j" + std::to_string(threads));
        // The large files searched in parts by several workers.
        EngineSearch parts = s;
        parts.part_bytes = 64 << 10;
        expect_same(one, engine_collect(parts, 8), s.query + " in parts -j8");
        // Hits rendered by the workers come out in the same order.
        for (u32 threads : {1u, 8u}) {
            Collected rendered = engine_collect(s, threads, nullptr, true);
            expect_same(one, rendered, s.query + " rendered -j" + std::to_string(threads));
            EXPECT_GT(rendered.rendered_files, 0u);
        }
    }
}

// Files larger than a block are searched in parts by several workers; the
// parts' lines join into exactly the one-thread records (line, column, byte,
// text), wherever a part's edge falls: on a line's first byte, on its line
// feed, inside a line longer than a block that spans several parts, inside
// a carriage return and line feed, or past the file's end.
TEST(EngineOrderThread, LargeFilesSearchedInPartsGiveTheOneThreadRecords) {
    const u64 B = READ_BLOCK;
    std::mt19937 rng(5);
    auto lines = [&](u64 bytes) {
        std::string t;
        while (t.size() < bytes) {
            switch (rng() % 5) {
            case 0: t += "needle " + std::string(rng() % 90, 'e') + "\n"; break;
            case 1: t += "\t NEEDLE\r\n"; break;
            case 2: t += std::string(rng() % 3000, 'x') + "needle\n"; break;
            case 3: t += "\n"; break;
            default: t += "plain words " + std::to_string(t.size()) + "\n"; break;
            }
        }
        return t;
    };
    // Lines exactly 4096 bytes long: with 4096-byte parts every part starts
    // on a line's first byte and every line feed is a part's last byte.
    std::string exact;
    while (exact.size() < B + 300000) exact += std::string(4090, 'a') + "needl\n";
    for (size_t at = 100; at < exact.size(); at += 4096 * 37) exact.replace(at, 6, "needle");
    struct Case {
        const char *what;
        std::string text;
    };
    const Case cases[] = {
        {"short lines of every length, no final line feed", lines(B + 700000) + "last needle"},
        {"lines ending on the parts' edges", exact},
        {"a line longer than a block across many parts",
         lines(B / 2) + std::string(2 * B + 333, 'L') + "needle far in\tthe long line\n" + lines(B / 3)},
        {"a marked UTF-8 file", "\xEF\xBB\xBF" + lines(B + 5000) + "\xC3\xA9 needle\n"},
        {"a match on the file's last byte", lines(B + 4096) + "eneedle"},
        {"a nul in the first block", std::string(1, '\0') + lines(B + 99999)},
    };
    TempDir d;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) d.write("f" + std::to_string(i), cases[i].text);
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
        const Case &c = cases[i];
        for (const char *query : {"needle", "e"}) {
            for (u8 binary : {(u8)BINARY_SUMMARY, (u8)BINARY_TEXT}) {
                EngineSearch s{d.path() + "f" + std::to_string(i), query, i % 2 == 0};
                s.binary_files = binary;
                Collected one = engine_collect(s, 1);
                ASSERT_EQ(one.files.size(), 1u) << c.what;
                for (u64 part : {(u64)4096, (u64)4093, (u64)(B / 3 + 7), (u64)B}) {
                    s.part_bytes = part;
                    std::string what = std::string(c.what) + ", " + query + ", parts of " + std::to_string(part);
                    expect_same(one, engine_collect(s, 4), what);
                    if (part == 4093) {
                        expect_same(one, engine_collect(s, 16, nullptr, true), what + " rendered");
                        EngineSearch whole = s;
                        whole.whole = true;
                        expect_same(one, engine_collect(whole, 16), what + ", a sink without more");
                    }
                }
            }
        }
    }
    // The hit limit cuts inside a file in parts at the same hit.
    EngineSearch all{d.path() + "f0", "e", true};
    Collected one = engine_collect(all, 1);
    ASSERT_GT(one.hits.size(), 2000u);
    EngineSearch limited = all;
    limited.max_hits = 1500;
    limited.part_bytes = 4096;
    for (bool whole : {false, true}) {
        limited.whole = whole;
        Collected c = engine_collect(limited, 8);
        ASSERT_EQ(c.hits.size(), 1500u);
        EXPECT_TRUE(c.summary.stopped_at_limit);
        for (size_t i = 0; i < c.hits.size(); i++) ASSERT_TRUE(c.hits[i] == one.hits[i]) << i;
    }
}

TEST(EngineOrderThread, TheHitLimitKeepsTheFirstHitsOfTheWalk) {
    TempDir d;
    make_tree(d, 11);
    EngineSearch all{d.path(), "e", true};
    Collected one = engine_collect(all, 1);
    ASSERT_GT(one.hits.size(), 5000u);
    for (u64 limit : {(u64)1, (u64)777, (u64)5000}) {
        EngineSearch limited = all;
        limited.max_hits = limit;
        for (u32 threads : {1u, 8u}) {
            Collected c = engine_collect(limited, threads);
            ASSERT_EQ(c.hits.size(), limit);
            EXPECT_TRUE(c.summary.stopped_at_limit);
            EXPECT_EQ(c.summary.hits, limit);
            for (size_t i = 0; i < limit; i++) ASSERT_TRUE(c.hits[i] == one.hits[i]) << "hit " << i;
            // Files are committed up to the one whose hit passed the limit.
            EXPECT_EQ(c.files.back(), one.hits[limit].path);
            // Rendered, the file the limit cuts comes unrendered, cut.
            Collected r = engine_collect(limited, threads, nullptr, true);
            ASSERT_EQ(r.hits.size(), limit);
            for (size_t i = 0; i < limit; i++) ASSERT_TRUE(r.hits[i] == one.hits[i]) << "rendered hit " << i;
            EXPECT_EQ(r.files, c.files);
        }
    }
    // A limit the search does not pass stops nothing, one it reaches
    // exactly neither: every hit is there.
    for (u64 limit : {(u64)one.hits.size() + 1, (u64)one.hits.size()}) {
        EngineSearch loose = all;
        loose.max_hits = limit;
        Collected c = engine_collect(loose, 8);
        EXPECT_FALSE(c.summary.stopped_at_limit) << limit;
        EXPECT_EQ(c.hits.size(), one.hits.size()) << limit;
    }
}

TEST(EngineOrderThread, ARaisedCancelFlagEndsTheSearch) {
    TempDir d;
    make_tree(d, 3);
    std::atomic<bool> cancel{true};
    Collected c = engine_collect({d.path(), "e", true}, 8, &cancel);
    EXPECT_TRUE(c.summary.cancelled);
    EXPECT_TRUE(c.hits.empty());
    // Raised while it runs: it ends early with a prefix of the full result.
    Collected full = engine_collect({d.path(), "e", true}, 1);
    cancel.store(false);
    std::atomic<u64> seen{0};
    std::thread raiser([&] {
        for (int i = 0; i < 20000 && seen.load() == 0; i++) os_sleep_ms(1);
        cancel.store(true);
    });
    struct Ctx {
        Collected c;
        std::atomic<u64> *seen;
    } ctx{{}, &seen};
    std::string root = d.path();
    SearchRequest r{};
    r.root = to_str(root);
    r.query = STR_LIT("e");
    r.case_sensitive = true;
    r.threads = 8;
    r.cancel = &cancel;
    SearchSink sink{&ctx,
                    [](void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
                        Ctx *x = (Ctx *)context;
                        collect_file(&x->c, folder, name, hits, count);
                        x->seen->fetch_add(1);
                        return true;
                    },
                    nullptr};
    SearchSummary s = search_run(&r, sink);
    raiser.join();
    EXPECT_TRUE(s.cancelled || ctx.c.hits.size() == full.hits.size());
    ASSERT_LE(ctx.c.hits.size(), full.hits.size());
    for (size_t i = 0; i < ctx.c.hits.size(); i++) ASSERT_TRUE(ctx.c.hits[i] == full.hits[i]) << i;
}

TEST(EngineOrderThread, APathNamingAFileSearchesThatFile) {
    TempDir d;
    d.write("case.txt", "one needle\ntwo\nneedle three\n");
    d.write("other.txt", "needle\n");
    for (u32 threads : {1u, 4u}) {
        Collected c = engine_collect({d.path() + "case.txt", "needle", true}, threads);
        ASSERT_EQ(c.files, (std::vector<std::string>{d.path() + "case.txt"}));
        ASSERT_EQ(c.hits.size(), 2u);
        EXPECT_EQ(c.hits[1].line, 3u);
        EXPECT_EQ(c.hits[1].byte_offset, 15u);
    }
    EXPECT_TRUE(engine_collect({d.path() + "missing.txt", "needle", true}, 4).files.empty());
    EXPECT_TRUE(engine_collect({d.path() + "case.txt/", "needle", true}, 4).files.empty());
}

// Files in which every line matches: their hits go to the sink in pieces
// while they are read, so what waits for the sink stays bounded however
// many hits a file has, and the records, their order and the hit limit are
// the one worker's, whole, in parts, rendered or not.
TEST(EngineOrderThread, FilesFullOfHitsWaitInBoundedPieces) {
    TempDir d;
    std::string full;
    for (int i = 0; i < 300000; i++) full += i % 7 ? "needle\n" : "needle " + std::to_string(i) + "\n";
    d.write("a/small", "needle\nnothing\n");
    d.write("a/full1", full);
    d.write("b/full2", full);
    d.write("b/small", "x needle\n");
    d.write("c/full3", full);
    EngineSearch all{d.path(), "needle", true};
    Collected one = engine_collect(all, 1);
    ASSERT_EQ(one.hits.size(), 3 * 300000u + 2);
    // The hits of one such file alone take about 12 MiB.
    EXPECT_LT(one.summary.waiting_bytes_peak, (u64)4 << 20);
    EngineSearch parts = all;
    parts.part_bytes = 256 << 10;
    // 64 workers hand their hits on in smaller pieces (the pieces in flight
    // share one budget). Every pair of the three choices (files whole or in
    // parts, the workers, rendering on the workers) is run once: the 12
    // runs of every combination took most of the unit tests' time, and
    // under ThreadSanitizer a minute and a half.
    struct Run {
        bool in_parts;
        u32 threads;
        bool rendering;
    } runs[] = {
        {false, 2, false}, {true, 2, true}, {false, 8, true}, {true, 8, false}, {false, 64, false}, {true, 64, true},
    };
    for (const Run &run : runs) {
        SCOPED_TRACE(testing::Message() << (run.in_parts ? "in parts" : "whole") << " -j" << run.threads
                                        << (run.rendering ? " rendering" : ""));
        Collected many = engine_collect(run.in_parts ? parts : all, run.threads, nullptr, run.rendering);
        ASSERT_EQ(many.files, one.files);
        ASSERT_EQ(many.hits.size(), one.hits.size());
        for (size_t i = 0; i < one.hits.size(); i++) ASSERT_TRUE(many.hits[i] == one.hits[i]) << i;
        EXPECT_EQ(many.summary.files_with_hits, one.summary.files_with_hits);
        EXPECT_EQ(many.summary.hits, one.summary.hits);
    }
    // The limit counts exactly across the pieces: inside the first piece,
    // on a piece's boundary region, in a later file, and just at the end.
    // Rendered pieces (handed-on hits rendered on the workers) are cut the
    // same way. Each limit is run by one worker and by eight, rendering in
    // one of the two, each worker count rendering for some limits.
    struct Limited {
        u64 limit;
        bool one_renders;
    } limits[] = {{10, false}, {123457, true}, {300001, false}, {700000, true}, {one.hits.size(), false}};
    for (const Limited &l : limits) {
        EngineSearch limited = all;
        limited.max_hits = l.limit;
        for (u32 threads : {1u, 8u}) {
            bool rendering = (threads == 1) == l.one_renders;
            SCOPED_TRACE(testing::Message() << l.limit << " -j" << threads << (rendering ? " rendering" : ""));
            Collected c = engine_collect(limited, threads, nullptr, rendering);
            ASSERT_EQ(c.hits.size(), l.limit);
            EXPECT_EQ(c.summary.hits, l.limit);
            EXPECT_EQ(c.summary.stopped_at_limit, l.limit < one.hits.size());
            for (size_t i = 0; i < l.limit; i++) ASSERT_TRUE(c.hits[i] == one.hits[i]) << "hit " << i;
        }
    }
}

// Every change a waiting committer or worker waits for comes with a wake:
// no timed wait ran out to find its work already there with no wake sent
// meanwhile (a lost wake-up would leave the search to the waits' time-outs,
// and shows in these counts), whatever the workers, with files in parts and
// hits streamed ahead of the sink.
TEST(EngineOrderThread, NoWaitFindsItsWorkThereWithoutAWake) {
    TempDir d;
    make_tree(d, 7);
    std::string root = d.path();
    for (u32 threads : {2u, 4u, 8u, 16u}) {
        for (const char *query : {"needle", "e"}) {
            SearchRequest r{};
            r.root = to_str(root);
            r.query = str_cstr(query);
            r.case_sensitive = true;
            r.threads = threads;
            r.part_bytes = 256 << 10;
            r.profile = true;
            Collected c;
            SearchSink sink{&c, collect_file, collect_skip};
            sink.more = collect_more;
            SearchSummary s = search_run(&r, sink);
            std::string what = std::to_string(threads) + " workers, " + query;
            EXPECT_GT(s.hits, 0u) << what;
            EXPECT_EQ(s.profile.commit_waits_late, 0u) << what << " of " << s.profile.commit_waits_timed_out;
            EXPECT_EQ(s.profile.worker_waits_late, 0u) << what << " of " << s.profile.worker_waits_timed_out;
        }
    }
}

// A sink without more takes every file whole through file: a file whose
// hits run far past the pieces its worker hands on comes in one call, with
// every hit, whatever the workers.
TEST(EngineOrderThread, ASinkWithoutMoreGetsAFileFullOfHitsInOneCall) {
    TempDir d;
    std::string text;
    for (int i = 0; text.size() < (6u << 20); i++) text += "a needle on line " + std::to_string(i) + "\n";
    d.write("full", text);
    d.write("next", "needle\n");
    EngineSearch one{d.path(), "needle"};
    one.whole = true;
    Collected alone = engine_collect(one, 1);
    ASSERT_EQ(alone.files.size(), 2u);
    for (u32 threads : {2u, 4u, 8u}) {
        Collected c = engine_collect(one, threads);
        EXPECT_EQ(c.files, alone.files) << threads;
        ASSERT_EQ(c.hits.size(), alone.hits.size()) << threads;
        for (size_t i = 0; i < c.hits.size(); i++) ASSERT_TRUE(c.hits[i] == alone.hits[i]) << threads << " hit " << i;
    }
}

// The nodes of committed files are made again for the folders listed
// after them: the nodes a walk makes stay near those in flight and waiting
// for their turn, however many files are done (each worker once kept the
// rest of a chunk after every listing and made a new chunk for the next,
// so a search made a node for every file).
TEST(EngineOrderThread, NodesOfCommittedFilesAreMadeAgain) {
    TempDir d;
    const u64 folders = 16, files = 1100, all = folders * files;
    for (u64 f = 0; f < folders; f++)
        for (u64 i = 0; i < files; i++) d.write("d" + std::to_string(f) + "/f" + std::to_string(i), i % 500 ? "" : "needle\n");
    // One worker holds a folder's files and the few folders listed with it;
    // more have up to their window of finished files waiting as well, which
    // this tree fills only when its first file stalls the whole search.
    struct Case {
        u32 threads;
        u64 most;
    } cases[] = {{1, all / 2}, {4, all}};
    for (const Case &c : cases) {
        Collected got = engine_collect({d.path(), "needle", true}, c.threads);
        EXPECT_EQ(got.summary.files_searched, all) << c.threads;
        EXPECT_EQ(got.hits.size(), folders * 3) << c.threads;
        EXPECT_LT(got.summary.nodes_made, c.most) << c.threads << " workers";
    }
}

namespace {
// A sink that holds up the first file it gets for a while: meanwhile the
// workers go as far ahead as the walk's bounds let them.
struct HeldUp {
    Collected c;
    bool held = false;
};
bool held_file(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    HeldUp *h = (HeldUp *)context;
    if (!h->held) {
        h->held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    return collect_file(&h->c, folder, name, hits, count);
}
bool held_more(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    return collect_more(&((HeldUp *)context)->c, folder, name, hits, count);
}
void held_skip(void *context, Str folder, Str name, SearchSkip why) {
    collect_skip(&((HeldUp *)context)->c, folder, name, why);
}
}  // namespace

// While the first file waits for its turn, the workers list folders ahead
// only as far as the node bound lets them: the files listed and not yet
// committed, and the nodes made, stay near the bound on a tree with many
// times more files (every worker that found a folder first once listed
// it, and a stalled first file let the whole tree's nodes pile up).
TEST(EngineOrderThread, FoldersAreListedAheadOnlyWithinTheNodeBound) {
    TempDir d;
    const u64 folders = 60, files = 250, all = folders * files;
    for (u64 f = 0; f < folders; f++)
        for (u64 i = 0; i < files; i++)
            d.write("d" + std::to_string(100 + f) + "/f" + std::to_string(i), i % 50 ? "" : "needle\n");
    Collected one = engine_collect({d.path(), "needle"}, 1);
    ASSERT_EQ(one.summary.files_searched, all);
    const u64 bound = 1000;
    const std::string root = d.path();
    for (u32 threads : {2u, 4u}) {
        SearchRequest r{};
        r.root = to_str(root);
        r.query = STR_LIT("needle");
        r.case_sensitive = true;
        r.threads = threads;
        r.nodes_max = bound;
        HeldUp h;
        SearchSink sink{&h, held_file, held_skip};
        sink.more = held_more;
        h.c.summary = search_run(&r, sink);
        expect_same(one, h.c, std::to_string(threads) + " workers");
        // Past the bound by at most the folders claimed together before
        // their listings were known (up to four a claimant: each worker and
        // the committer, which claims too until helpers join), and for the
        // nodes made, by a chunk of 1024 a worker.
        u64 ahead = bound + (threads + 1) * 4 * (files + 1);
        EXPECT_LE(h.c.summary.waiting_nodes_peak, ahead) << threads << " workers";
        EXPECT_LE(h.c.summary.nodes_made, ahead + threads * 1024) << threads << " workers";
    }
}

namespace {
// A sink that takes its time, as a pipe into a slow reader does: until it
// has had slow_hits hits it sleeps a millisecond for every hits_per_ms of
// them, far longer than the workers take to find them. It keeps an
// order-sensitive digest of every file and hit, and their counts.
struct SlowSink {
    u64 slow_hits = 0, hits_per_ms = 1;
    u64 files = 0, hits = 0, digest = 1469598103934665603ull;
    u64 owed = 0;
};

void slow_mix(SlowSink *s, const void *data, u64 len) {
    const u8 *p = (const u8 *)data;
    for (u64 i = 0; i < len; i++) s->digest = (s->digest ^ p[i]) * 1099511628211ull;
}

bool slow_hits(SlowSink *s, Str folder, Str name, const FoundHit *hits, u64 count) {
    slow_mix(s, folder.data, folder.len);
    slow_mix(s, name.data, name.len);
    for (u64 i = 0; i < count; i++) {
        u64 numbers[3] = {hits[i].line, hits[i].column, hits[i].byte_offset};
        slow_mix(s, numbers, sizeof numbers);
        slow_mix(s, hits[i].text.data, hits[i].text.len);
    }
    if (s->hits < s->slow_hits) {
        s->owed += count;
        os_sleep_ms((u32)(s->owed / s->hits_per_ms));
        s->owed %= s->hits_per_ms;
    }
    s->hits += count;
    return true;
}

bool slow_file(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    SlowSink *s = (SlowSink *)context;
    s->files++;
    slow_mix(s, "\n", 1);
    return slow_hits(s, folder, name, hits, count);
}

bool slow_more(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    return slow_hits((SlowSink *)context, folder, name, hits, count);
}

void slow_skip(void *, Str, Str, SearchSkip) {}

SlowSink slow_search(const std::string &root, u32 threads, SlowSink s, SearchSummary *out) {
    SearchRequest r{};
    r.root = to_str(root);
    r.query = str_cstr("needle");
    r.case_sensitive = true;
    r.threads = threads;
    r.profile = true;
    SearchSink sink{&s, slow_file, slow_skip};
    sink.more = slow_more;
    *out = search_run(&r, sink);
    return s;
}
}  // namespace

// A sink far slower than the workers keeps the results waiting for their
// turn at their bound: workers beyond a few then park instead of reading
// further ahead, and are woken again once the committer finds the head not
// done with few results behind it (here once the sink gets fast, and on
// the files without hits after those full of them). Whatever the workers,
// the sink still gets every file and hit in the one-thread order, and the
// search ends. A search whose results never reach their bound parks no
// worker.
TEST(EngineOrderThread, ASlowSinkParksWorkersAndStillGetsEveryHitInOrder) {
    TempDir d;
    // About 75 MiB of hits, more than may wait for the sink.
    const u64 full_files = 16, full_lines = 120000;
    std::string full;
    for (u64 i = 0; i < full_lines; i++) full += "needle " + std::to_string(i) + "\n";
    for (u64 f = 0; f < full_files; f++) d.write("a/full" + std::to_string(f), full);
    std::string quiet;
    while (quiet.size() < (1u << 20)) quiet += "nothing to see on this line\n";
    for (int f = 0; f < 20; f++) d.write("b/quiet" + std::to_string(f), quiet);
    for (int f = 0; f < 1500; f++) d.write("c/" + std::to_string(f), f % 50 ? "nothing\n" : "a needle\n");
    SearchSummary s;
    SlowSink one = slow_search(d.path(), 1, SlowSink{}, &s);
    ASSERT_EQ(one.hits, full_files * full_lines + 30);
    ASSERT_EQ(one.files, full_files + 20 + 1500);
    // Slow for half the files full of hits, about 470 ms.
    SlowSink slow;
    slow.slow_hits = full_files * full_lines / 2;
    slow.hits_per_ms = 2048;
    for (u32 threads : {6u, 16u}) {
        SlowSink many = slow_search(d.path(), threads, slow, &s);
        SCOPED_TRACE(testing::Message() << "-j" << threads << ", limit lowered " << s.profile.limit_lowered
                                        << " times to " << s.profile.claim_limit_low << ", raised "
                                        << s.profile.limit_raised << " times");
        EXPECT_EQ(many.files, one.files);
        EXPECT_EQ(many.hits, one.hits);
        EXPECT_EQ(many.digest, one.digest);
        EXPECT_FALSE(s.cancelled);
        EXPECT_LE(s.profile.claim_limit_low, threads);
    }
    // Few hits, and a sink that sleeps a millisecond at each: the results
    // never wait at their bound, so every worker claims to the end.
    slow.slow_hits = ~(u64)0;
    slow.hits_per_ms = 1;
    for (u32 threads : {6u, 16u}) {
        SlowSink few = slow_search(d.path() + "c", threads, slow, &s);
        EXPECT_EQ(few.hits, 30u);
        EXPECT_EQ(s.profile.limit_lowered, 0u) << threads;
        EXPECT_EQ(s.profile.claim_limit_low, threads) << threads;
        EXPECT_EQ(s.profile.parked_us, 0u) << threads;
    }
}
