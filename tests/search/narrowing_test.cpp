// Narrowing: which requests narrow which, a search of a list of files, and
// random edit sequences over a changing tree whose narrowed answers (and
// answers kept for a query deleted back) equal fresh searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>

#include "engine_sink.h"
#include "search/answer_cache.h"
#include "search/narrowing.h"
#include "search/within_paths.h"

namespace {

SearchRequest literal(const char *query, bool case_sensitive = true, bool whole_word = false) {
    SearchRequest r{};
    r.root = STR_LIT("/tree/");
    r.query = str_cstr(query);
    r.case_sensitive = case_sensitive;
    r.whole_word = whole_word;
    r.max_file_size = 1000;
    return r;
}

TEST(Narrowing, WhichRequestsNarrowWhich) {
    struct Case {
        const char *earlier;
        bool e_case, e_word;
        const char *later;
        bool l_case, l_word;
        bool narrows;
    } cases[] = {
        {"spin", true, false, "spin_lock", true, false, true},
        {"lock", true, false, "spin_lock", true, false, true},   // grown at the front
        {"spin", true, false, "spi", true, false, false},        // deleted back
        {"spin", true, false, "Spin", true, false, false},       // another query
        {"spin", false, false, "SPIN_x", false, false, true},    // caseless holds caseless
        {"spin", false, false, "SPIN", true, false, true},       // case made strict
        {"spin", true, false, "spin", false, false, false},      // case let go
        {"spin", true, false, "spin(", true, true, true},        // words made strict
        {"spin", true, true, "spin", true, false, false},        // words let go
        {"foo", true, true, "foob", true, true, false},          // "foob" is one word
        {"foo", true, true, "afoo", true, true, false},
        {"foo", true, true, "foo(", true, true, true},
        {"foo", true, true, " foo.x", true, true, true},
        {"foo", true, true, "foo\xc3\xa9", true, true, false},   // é is a word character
        {"foo ", true, true, "foo b", true, true, false},        // after the space comes a word
        {"foo", true, true, "foob foo", true, true, true},       // the second one stands alone
        {"\xc3\xa9t", false, false, "\xc3\xa9t\xc3\xa9", false, false, true},
        {"\xc3", false, false, "\xc3\xa9", false, false, false},  // cut UTF-8, matched by bytes
        {"\xc3", true, false, "\xc3\xa9", true, false, true},
    };
    for (const Case &c : cases) {
        SearchRequest e = literal(c.earlier, c.e_case, c.e_word), l = literal(c.later, c.l_case, c.l_word);
        EXPECT_EQ(search_narrows(&e, &l), c.narrows) << c.earlier << " -> " << c.later;
    }
    // Patterns never narrow, nor are narrowed; one without pattern characters is a literal.
    SearchRequest e = literal("ab"), l = literal("ab|c");
    l.query_kind = QUERY_PATTERN;
    EXPECT_FALSE(search_narrows(&e, &l));
    e.query_kind = QUERY_PATTERN;
    l = literal("abc");
    l.query_kind = QUERY_PATTERN;
    EXPECT_TRUE(search_narrows(&e, &l));
    // The scope must be the same; the hit limit may differ.
    struct Scope {
        void (*change)(SearchRequest *);
        bool narrows;
    } scopes[] = {
        {[](SearchRequest *r) { r->root = STR_LIT("/other/"); }, false},
        {[](SearchRequest *r) { r->file_globs = STR_LIT("*.c"); }, false},
        {[](SearchRequest *r) { r->respect_ignore = true; }, false},
        {[](SearchRequest *r) { r->binary_files = BINARY_SKIP; }, false},
        {[](SearchRequest *r) { r->max_file_size = 5; }, false},
        {[](SearchRequest *r) { r->max_hits = 5; }, true},
        {[](SearchRequest *r) { r->threads = 3; }, true},
    };
    for (const Scope &s : scopes) {
        SearchRequest a = literal("ab"), b = literal("abc");
        s.change(&b);
        EXPECT_EQ(search_narrows(&a, &b), s.narrows);
    }
    SearchSummary done{}, cut{}, stopped{}, sunk{};
    cut.stopped_at_limit = true;
    stopped.cancelled = true;
    sunk.stopped_by_sink = true;
    EXPECT_TRUE(search_complete(&done));
    EXPECT_FALSE(search_complete(&cut));
    EXPECT_FALSE(search_complete(&stopped));
    EXPECT_FALSE(search_complete(&sunk));
}

// ---- A search of a list of files ----------------------------------------

struct ListSearch {
    std::vector<std::string> folders, names;
    std::vector<SearchFileName> files;
    void add(const std::string &folder, const std::string &name) {
        folders.push_back(folder);
        names.push_back(name);
    }
    const SearchFileName *make() {
        files.clear();
        for (size_t i = 0; i < folders.size(); i++) files.push_back({to_str(folders[i]), to_str(names[i])});
        // No files is still a list (a null one would walk the root).
        static const SearchFileName none[1] = {};
        return files.empty() ? none : files.data();
    }
};

Collected collect_list(const std::string &root, const std::string &query, ListSearch *list, u32 threads,
                       u64 part_bytes = 0) {
    SearchRequest r{};
    r.root = to_str(root);
    r.query = to_str(query);
    r.case_sensitive = true;
    r.threads = threads;
    r.part_bytes = part_bytes;
    r.files = list->make();
    r.file_count = list->files.size();
    Collected c;
    SearchSink sink{&c, collect_file, collect_skip};
    sink.more = collect_more;
    c.summary = search_run(&r, sink);
    return c;
}

TEST(NarrowingThreadList, SearchesTheListedFilesInTheListsOrder) {
    TempDir dir;
    std::string root = dir.path();
    // More files than are made nodes at once, in runs of folders, and a
    // file large enough to be searched in parts.
    ListSearch list;
    for (int f = 0; f < 9; f++)
        for (int i = 0; i < 700; i++) {
            std::string folder = "d" + std::to_string(f) + "/";
            std::string name = "f" + std::to_string(i);
            dir.write(folder + name, i % 3 ? "x needle\nno\n" : "nothing\n");
            list.add(root + folder, name);
        }
    std::string big;
    for (int i = 0; i < 20000; i++) big += i % 7 ? "line\n" : "a needle\n";
    dir.write("big", big);
    // The order is the list's, not the walk's: the big file in the middle,
    // a folder's files split into two runs, and a missing file.
    list.folders.insert(list.folders.begin() + 1000, root);
    list.names.insert(list.names.begin() + 1000, "big");
    std::rotate(list.folders.begin(), list.folders.begin() + 350, list.folders.begin() + 700);
    std::rotate(list.names.begin(), list.names.begin() + 350, list.names.begin() + 700);
    list.add(root, "gone");
    std::vector<SinkHit> expected;
    for (size_t i = 0; i < list.folders.size(); i++) {
        std::string path = list.folders[i] + list.names[i];
        EngineSearch one{path, "needle"};
        one.part_bytes = 4096;
        for (const SinkHit &h : engine_collect(one, 1).hits) expected.push_back(h);
    }
    for (u32 threads : {1u, 4u, 16u}) {
        Collected c = collect_list(root, "needle", &list, threads, 4096);
        ASSERT_EQ(c.hits.size(), expected.size()) << threads;
        EXPECT_TRUE(c.hits == expected) << threads;
        EXPECT_EQ(c.summary.files_searched, list.folders.size() - 1);
        EXPECT_EQ(c.summary.files_unreadable, 1u);
        EXPECT_EQ(c.skipped, std::vector<std::string>{"unreadable:" + root + "gone"});
    }
    // An empty list reads nothing.
    ListSearch none;
    Collected c = collect_list(root, "needle", &none, 4);
    EXPECT_TRUE(c.files.empty());
    EXPECT_EQ(c.summary.files_searched, 0u);
}

// ---- Random edits over a changing tree ----------------------------------

const char *const words[] = {"ab", "abc", "a_b", "x(ab)", "AB", "Ab", "b.c", "ab cd", "\xc3\xa9t\xc3\xa9",
                             "\xc3\x89T\xc3\x89", "cab", "abab", "c", "ba"};
const char *const typed[] = {"a", "b", "c", "_", "(", " ", ".", "A", "B", "\xc3\xa9", "\xc3\x89", "t"};

std::string random_text(std::mt19937 *rng, int lines) {
    std::string t;
    for (int l = 0; l < lines; l++) {
        int n = (int)((*rng)() % 5);
        for (int w = 0; w < n; w++) {
            if (w) t += (*rng)() % 4 ? " " : "";
            t += words[(*rng)() % (sizeof(words) / sizeof(words[0]))];
        }
        t += "\n";
    }
    return t;
}

// The sink of a search whose answer is kept: hits collected and recorded.
struct Recording {
    Collected collected;
    Answer *answer;  // for the cache, with hits
    Answer *files;   // the last answer's files, kept across changes
};
bool record_file(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    Recording *r = (Recording *)context;
    if (count && r->answer) answer_add_file(r->answer, folder, name);
    if (count) answer_add_file(r->files, folder, name);
    if (r->answer) answer_add_hits(r->answer, hits, count);
    return collect_file(&r->collected, folder, name, hits, count);
}
bool record_more(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    Recording *r = (Recording *)context;
    // A large file whose first part had no hits.
    const AnswerFile *f = r->files->file_count ? &r->files->files[r->files->file_count - 1] : nullptr;
    if (count && (!f || !str_equal(answer_text(r->files->names, f->name_at, f->name_len), name) ||
                  !str_equal(answer_text(r->files->names, f->folder_at, f->folder_len), folder))) {
        answer_add_file(r->files, folder, name);
        if (r->answer) answer_add_file(r->answer, folder, name);
    }
    if (r->answer) answer_add_hits(r->answer, hits, count);
    return collect_more(&r->collected, folder, name, hits, count);
}

std::vector<SinkHit> answer_hits(const Answer *a) {
    std::vector<SinkHit> out;
    for (u64 i = 0; i < a->file_count; i++) {
        const AnswerFile &f = a->files[i];
        std::string path =
            from_str(answer_text(a->names, f.folder_at, f.folder_len)) + from_str(answer_text(a->names, f.name_at, f.name_len));
        for (u64 k = f.first_hit; k < f.first_hit + f.hit_count; k++) {
            const AnswerHit &h = a->hits[k];
            out.push_back({path, h.line, h.column, h.byte_offset, from_str(answer_text(a->hit_texts, h.text_at, h.text_len))});
        }
    }
    return out;
}

// Hits of a search, each file's together, by path.
std::map<std::string, std::vector<SinkHit>> by_path(const std::vector<SinkHit> &hits) {
    std::map<std::string, std::vector<SinkHit>> out;
    for (const SinkHit &h : hits) out[h.path].push_back(h);
    return out;
}

TEST(NarrowingThreadRandom, EditsOverAChangingTreeGiveFreshAnswers) {
    TempDir dir;
    std::string root = dir.path();
    std::mt19937 rng(37);
    std::vector<std::string> paths, folders = {"", "s/", "s/t/", "t/"};
    // Small files, so that which files hold a query's matches changes
    // with every character and mode.
    for (int i = 0; i < 150; i++) {
        std::string p = std::string(i % 3 ? "s/" : "") + (i % 5 ? "t/" : "") + "f" + std::to_string(i);
        paths.push_back(p);
        dir.write(p, random_text(&rng, 1 + (int)(rng() % 3)));
    }
    std::string big = random_text(&rng, 3000);
    dir.write("s/big", big);
    paths.push_back("s/big");

    // The kept answers, and the paths changed since each began: a kept
    // answer is shown, or narrowed, with what lies at and under them
    // searched again (held to them) and put in the walk's order.
    AnswerCache cache{};
    std::string query;
    bool case_sensitive = true, whole_word = false, pattern = false;
    u32 narrowed = 0, from_cache = 0, fresh = 0, with_changes = 0;
    for (int step = 0; step < 600; step++) {
        u32 op = rng() % 20;
        if (op < 9) {
            query += typed[rng() % (sizeof(typed) / sizeof(typed[0]))];
        } else if (op < 13) {
            // Backspace, one character.
            while (!query.empty() && ((u8)query.back() & 0xC0) == 0x80) query.pop_back();
            if (!query.empty()) query.pop_back();
        } else if (op == 13) {
            query += words[rng() % (sizeof(words) / sizeof(words[0]))];  // a paste
        } else if (op == 14) {
            case_sensitive = !case_sensitive;
        } else if (op == 15) {
            whole_word = !whole_word;
        } else if (op == 16) {
            pattern = !pattern;
        } else if (op == 17) {
            query.clear();
        } else {
            // The tree changes: a file rewritten, deleted or made, a folder
            // made or removed.
            std::string p = paths[rng() % paths.size()];
            u32 how = rng() % 5;
            if (how == 0) {
                std::remove((root + p).c_str());
            } else if (how == 1) {
                dir.write(p, random_text(&rng, 1 + (int)(rng() % 3)));
            } else if (how == 2) {
                p += "n" + std::to_string(step);
                dir.write(p, random_text(&rng, 5));
                paths.push_back(p);
            } else if (how == 3) {
                p = folders[rng() % folders.size()] + "d" + std::to_string(step);
                dir.write(p + "/a", random_text(&rng, 3));
                dir.write(p + "/in/b", random_text(&rng, 3));
                folders.push_back(p + "/");
                paths.push_back(p + "/a");
            } else {
                p = folders[rng() % folders.size()];
                if (p.empty()) continue;
                std::filesystem::remove_all(root + p);
            }
            answer_cache_changed(&cache, to_str(root + p));
            continue;
        }
        if (query.empty()) continue;
        SearchRequest r{};
        r.root = to_str(root);
        r.query = to_str(query);
        r.case_sensitive = case_sensitive;
        r.whole_word = whole_word;
        r.query_kind = pattern ? QUERY_PATTERN : QUERY_LITERAL;
        r.threads = step % 2 ? 4 : 1;
        r.part_bytes = 8192;
        if (pattern && !pattern_check(r.query, case_sensitive, nullptr)) continue;
        EngineSearch plain{root, query};
        plain.case_sensitive = case_sensitive;
        plain.whole_word = whole_word;
        plain.query_kind = r.query_kind;
        plain.part_bytes = 8192;
        Collected expected = engine_collect(plain, 2);

        u64 mark = answer_cache_mark(&cache);
        Answer *kept = answer_cache_find(&cache, &r);
        Answer *source = kept ? kept : answer_cache_narrowing(&cache, &r);
        Recording rec{Collected{}, answer_new(&r, true, ANSWER_CACHE_BYTES), answer_new(&r, false, ANSWER_CACHE_BYTES)};
        ASSERT_TRUE(rec.files);
        SearchSink sink{&rec, record_file, collect_skip};
        sink.more = record_more;
        if (!source) {
            fresh++;
            SearchSummary s = search_run(&r, sink);
            EXPECT_TRUE(rec.collected.hits == expected.hits) << step << " " << query;
            rec.answer->summary = s;
            answer_cache_put(&cache, rec.answer, mark);
            answer_free(rec.files);
            continue;
        }
        WithinPaths changed{};
        answer_cache_stale(&cache, source, &changed);
        ASSERT_TRUE(within_finish(&changed));
        with_changes += changed.count > 0;
        auto is_changed = [&](const std::string &p) {
            size_t cut = p.rfind('/') + 1;
            return within_covers(changed.paths, changed.count, to_str(p.substr(0, cut)), to_str(p.substr(cut)));
        };
        // What the kept answer still holds: its hits (shown), or its files
        // searched (narrowed), the changed ones left out.
        std::vector<SinkHit> rest;
        if (kept) {
            for (const SinkHit &h : answer_hits(kept))
                if (!is_changed(h.path)) rest.push_back(h);
            from_cache++;
        } else {
            ListSearch list;
            for (u64 i = 0; i < source->file_count; i++) {
                const AnswerFile &f = source->files[i];
                std::string folder = from_str(answer_text(source->names, f.folder_at, f.folder_len));
                std::string name = from_str(answer_text(source->names, f.name_at, f.name_len));
                if (!is_changed(folder + name)) list.add(folder, name);
            }
            SearchRequest narrow = r;
            narrow.files = list.make();
            narrow.file_count = list.files.size();
            search_run(&narrow, sink);
            rest = rec.collected.hits;
            narrowed++;
        }
        // What lies at and under the changed paths, searched again.
        Collected again;
        if (changed.count) {
            SearchRequest held = r;
            held.within = changed.paths;
            held.within_count = changed.count;
            SearchSink to{&again, collect_file, collect_skip};
            to.more = collect_more;
            search_run(&held, to);
        }
        // Both in the walk's order (the files a walk now reads).
        std::map<std::string, std::vector<SinkHit>> one = by_path(rest), two = by_path(again.hits);
        SearchRequest w{};
        w.root = to_str(root);
        w.files_only = true;
        w.threads = 1;
        Collected order;
        search_run(&w, SearchSink{&order, collect_file, nullptr});
        std::vector<SinkHit> got;
        Answer *answer = answer_new(&r, true, ANSWER_CACHE_BYTES);
        for (const std::string &p : order.files) {
            std::vector<SinkHit> hits = one.count(p) ? one[p] : two.count(p) ? two[p] : std::vector<SinkHit>{};
            EXPECT_FALSE(one.count(p) && two.count(p)) << p;
            if (hits.empty()) continue;
            size_t cut = p.rfind('/') + 1;
            answer_add_file(answer, to_str(p.substr(0, cut)), to_str(p.substr(cut)));
            for (const SinkHit &h : hits) {
                got.push_back(h);
                FoundHit found{h.line, h.column, h.byte_offset, to_str(h.text)};
                answer_add_hits(answer, &found, 1);
            }
        }
        EXPECT_TRUE(got == expected.hits) << step << " " << query << (kept ? " kept" : " narrowed") << " with "
                                          << changed.count << " changed";
        within_free(&changed);
        answer_free(rec.answer);
        answer_free(rec.files);
        answer->summary = SearchSummary{};
        answer_cache_put(&cache, answer, mark);
    }
    answer_cache_clear(&cache);
    // Every way was taken.
    EXPECT_GT(narrowed, 50u);
    EXPECT_GT(from_cache, 10u);
    EXPECT_GT(fresh, 10u);
    EXPECT_GT(with_changes, 20u);
}

TEST(Narrowing, AnAnswerKeepsItsFilesInOrderAsItGrows) {
    // Runs of one folder's files past the blocks' growth, which moves them
    // (the folder of the last file was read from the old block).
    SearchRequest r = literal("ab");
    Answer *a = answer_new(&r, true, ANSWER_CACHE_BYTES);
    ASSERT_TRUE(a);
    std::vector<std::string> expected;
    for (int i = 0; i < 3000; i++) {
        std::string folder = "/tree/d" + std::to_string(i / 700) + "/", name = "f" + std::to_string(i);
        answer_add_file(a, to_str(folder), to_str(name));
        expected.push_back(folder + name);
    }
    const SearchFileName *names = answer_file_names(a);
    ASSERT_TRUE(names);
    ASSERT_EQ(a->file_count, expected.size());
    for (size_t i = 0; i < expected.size(); i++)
        ASSERT_EQ(from_str(names[i].folder) + from_str(names[i].name), expected[i]) << i;
    answer_free(a);
}

TEST(Narrowing, AnswersStayWithinTheirBudget) {
    SearchRequest r = literal("ab");
    SearchSummary done{};
    Answer *a = answer_new(&r, true, 16384);
    ASSERT_TRUE(a);
    FoundHit hit{1, 1, 0, STR_LIT("a line of text")};
    for (int i = 0; i < 100; i++) {
        answer_add_file(a, STR_LIT("/tree/"), STR_LIT("name"));
        answer_add_hits(a, &hit, 1);
    }
    // Past the budget the hits went first; the files still fit.
    EXPECT_FALSE(a->with_hits);
    EXPECT_FALSE(a->over);
    EXPECT_EQ(a->file_count, 100u);
    EXPECT_LE(answer_bytes(a), 16384u);
    for (int i = 0; i < 1000; i++) answer_add_file(a, STR_LIT("/tree/"), STR_LIT("name"));
    EXPECT_TRUE(a->over);
    EXPECT_EQ(answer_file_names(a), nullptr);
    answer_free(a);
    // The cache keeps the most recent answers within its bound, a complete
    // one only, and finds one with its hits.
    AnswerCache cache{};
    for (int i = 0; i < ANSWER_CACHE_ENTRIES + 3; i++) {
        std::string q = "q" + std::to_string(i);
        SearchRequest ri = literal(q.c_str());
        Answer *b = answer_new(&ri, true, ANSWER_CACHE_BYTES);
        b->summary = done;
        answer_add_file(b, STR_LIT("/tree/"), STR_LIT("x"));
        answer_add_hits(b, &hit, 1);
        answer_cache_put(&cache, b, answer_cache_mark(&cache));
    }
    EXPECT_EQ(cache.count, (u32)ANSWER_CACHE_ENTRIES);
    SearchRequest old = literal("q0"), recent = literal("q10");
    EXPECT_EQ(answer_cache_find(&cache, &old), nullptr);
    ASSERT_NE(answer_cache_find(&cache, &recent), nullptr);
    Answer *cut = answer_new(&old, true, ANSWER_CACHE_BYTES);
    cut->summary.stopped_at_limit = true;
    answer_cache_put(&cache, cut, answer_cache_mark(&cache));
    EXPECT_EQ(answer_cache_find(&cache, &old), nullptr);
    SearchRequest longer = literal("q10x");
    Answer *n = answer_cache_narrowing(&cache, &longer);
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(str_equal(n->request.query, STR_LIT("q10")));
    answer_cache_clear(&cache);
    EXPECT_EQ(cache.count, 0u);
}

}  // namespace
