#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/path_text.h"
#include "search/suggestions.h"
#include "search_test_support.h"

using Suggestions = EngineTest;

namespace {
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}
// A request served into the stores as the search thread serves it.
Results suggest(const std::string &path) {
    SuggestRequest r{arena_copy(&search_arena, to_str(path)), &search_requested, &search_arena};
    suggest_run(&r, suggestion_store_sink());
    return snapshot_results();
}
}  // namespace

TEST(SuggestionPrefix, IgnoresAsciiCaseOnly) {
    struct Case {
        const char *candidate, *prefix;
        bool matches;
    };
    const Case cases[] = {
        {"Program Files", "", true},  {"", "", true},           {"", "a", false},
        {"Windows", "win", true},     {"windows", "WIN", true}, {"wi", "win", false},
        {"C:/", "c", true},           {"C:/", "C:", true},      {"C:/", "C:\\", false},
        {"\xc3\x89t\xc3\xa9", "\xc3\xa9", false}, {"[x", "[X", true}, {"{x", "[", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(suggestion_prefix_matches(str_cstr(c.candidate), str_cstr(c.prefix)), c.matches)
            << c.candidate << " / " << c.prefix;
}

TEST_F(Suggestions, SubfoldersAreFiledByPrefixAndFilesAreLeftOut) {
    TempDir d;
    for (const char *f : {"Alpha", "alpine", "beta", "al"}) d.mkdir(f);
    d.write("alfa.txt", "x");
    Results r = suggest(d.path() + "AL");
    EXPECT_EQ(sorted(r.matching), (std::vector<std::string>{"Alpha", "al", "alpine"}));
    EXPECT_EQ(r.other, (std::vector<std::string>{"beta"}));
    EXPECT_TRUE(r.files.empty() && r.hits.empty());

    stores_empty_locked();
    r = suggest(d.path());  // ends with a slash: the prefix is empty
    EXPECT_EQ(sorted(r.matching), (std::vector<std::string>{"Alpha", "al", "alpine", "beta"}));
    EXPECT_TRUE(r.other.empty());
}

// Shown by name, case ignored, whatever order the system lists them in.
TEST_F(Suggestions, EachStoreIsSortedByNameIgnoringCase) {
    TempDir d;
    for (const char *f : {"zeta", "Beta", "alpha", "Bz", "b", "Alpha2", "ALPHA1", "gamma"}) d.mkdir(f);
    Results r = suggest(d.path() + "b");
    EXPECT_EQ(r.matching, (std::vector<std::string>{"b", "Beta", "Bz"}));
    EXPECT_EQ(r.other, (std::vector<std::string>{"alpha", "ALPHA1", "Alpha2", "gamma", "zeta"}));
}

TEST(SuggestionSort, CaseOnlyDifferencesFallBackToBytes) {
    Str names[] = {STR_LIT("abc"), STR_LIT("ABC"), STR_LIT("Ab"), STR_LIT("a_"), STR_LIT("aB")};
    DynArray store = array_make(sizeof(Str), 8);
    for (Str n : names) array_push(&store, sizeof(Str), &n);
    sort_suggestions_locked(&store);
    std::vector<std::string> got;
    for (i64 i = 0; i < store.count; i++) {
        Str s = *(Str *)array_at(&store, sizeof(Str), i);
        got.push_back(std::string(s.data, s.len));
    }
    // '_' (0x5F) sorts before the folded letters (0x61 and up).
    EXPECT_EQ(got, (std::vector<std::string>{"a_", "Ab", "aB", "ABC", "abc"}));
    os_free(store.items);
}

TEST_F(Suggestions, MissingFoldersAndFoldersOfFilesGiveNothing) {
    TempDir d;
    d.write("only/a.txt", "x");
    d.write("only/b.txt", "x");
    for (const std::string &p : {d.path() + "nope/x", d.path() + "nope/", d.path() + "only/", d.path() + "only/a.txt/"}) {
        stores_empty_locked();
        Results r = suggest(p);
        EXPECT_TRUE(r.matching.empty() && r.other.empty()) << p;
    }
}

TEST_F(Suggestions, ANewerRequestStopsTheFolderListing) {
    TempDir d;
    d.mkdir("a");
    search_requested.store(true);
    SuggestRequest request{STR_LIT(""), &search_requested, &search_arena};
    SuggestJob job{&request, suggestion_store_sink(), Str{0, nullptr}};
    EXPECT_FALSE(suggest_folder_job(&job, to_str(d.path()), STR_LIT("a"), 0, true));
    Results r = suggest(d.path());
    EXPECT_TRUE(r.matching.empty() && r.other.empty());
}

TEST_F(Suggestions, DriveRootsLoseTheirSlashButALoneSlashStays) {
    struct Case {
        const char *drive, *prefix, *filed;
        bool matching;
    };
    const Case cases[] = {
        {"C:/", "", "C:", true},  {"C:/", "c", "C:", true},  {"C:/", "C:", "C:", true},
        {"D:/", "C", "D:", false}, {"C:/", "C:\\", "C:", false}, {"/", "", "/", true},
        {"/", "usr", "/", false},
    };
    for (const Case &c : cases) {
        stores_empty_locked();
        SuggestRequest request{STR_LIT(""), &search_requested, &search_arena};
        SuggestJob job{&request, suggestion_store_sink(), str_cstr(c.prefix)};
        EXPECT_TRUE(suggest_drive_job(&job, str_cstr(c.drive)));
        Results r = snapshot_results();
        std::vector<std::string> expected{c.filed};
        EXPECT_EQ(c.matching ? r.matching : r.other, expected) << c.drive << " / " << c.prefix;
        EXPECT_TRUE((c.matching ? r.other : r.matching).empty());
    }
}

// Before the field accepts them, "~/..." and relative folders already list
// the folder they will name.
TEST_F(Suggestions, HomeAndRelativeFoldersAreListedWhereTheyLead) {
    TempDir d;
    for (const char *f : {"Alpha", "alpine", "beta"}) d.mkdir(f);
    std::string start(os_current_folder().data, os_current_folder().len);
    std::string target = d.path();
    // Up to the root ("..": never past it), then down to the folder.
    u64 root = target.size() >= 3 && target[1] == ':' ? 3 : 1;
    if (start.compare(0, root, target, 0, root) == 0) {
        std::string up;
        for (int i = 0; i < 64; i++) up += "../";
        Results r = suggest(up + target.substr(root) + "al");
        EXPECT_EQ(r.matching, (std::vector<std::string>{"Alpha", "alpine"}));
        EXPECT_EQ(r.other, (std::vector<std::string>{"beta"}));
    }
    std::string home(os_home_folder().data, os_home_folder().len);
    if (!home.empty()) {
        stores_empty_locked();
        Results from_tilde = suggest("~/");
        stores_empty_locked();
        Results from_home = suggest(home);
        EXPECT_EQ(from_tilde.matching, from_home.matching);
        EXPECT_EQ(from_tilde.other, from_home.other);
    }
    // A variable, written the system's way, lists the folder it names.
    const char *name = PATH_NATIVE == PATH_WINDOWS ? "TEMP" : "HOME";
    StrBuf value{};
    if (os_get_environment(name, &value) && value.len) {
        std::string folder(value.data, value.len);
        stores_empty_locked();
        Results from_value = suggest(folder + "/");
        stores_empty_locked();
        Results from_variable = suggest(PATH_NATIVE == PATH_WINDOWS ? "%TEMP%/" : "${HOME}/");
        EXPECT_EQ(from_variable.matching, from_value.matching);
        EXPECT_EQ(from_variable.other, from_value.other);
    }
    os_free(value.data);
}

namespace {
// A sink of the test's own: the stores stay untouched.
struct Listed {
    std::vector<std::string> matching, other;
    u64 allowed = ~(u64)0;
    bool finished = false;
};
bool list_one(void *context, Str text, bool matching) {
    Listed *l = (Listed *)context;
    (matching ? l->matching : l->other).push_back(from_str(text));
    return l->matching.size() + l->other.size() < l->allowed;
}
void list_finished(void *context) { ((Listed *)context)->finished = true; }
}  // namespace

// A suggestion request has its own cancel flag and sink: the program's
// request flag and stores play no part, a raised flag of its own ends the
// listing, and a sink that answers false stops it.
TEST_F(Suggestions, ARequestHasItsOwnCancelFlagAndSink) {
    TempDir d;
    for (const char *f : {"a1", "a2", "a3", "b1"}) d.mkdir(f);
    std::string path = d.path() + "a";
    std::atomic<bool> cancel{false};
    SuggestRequest r{to_str(path), &cancel, &search_arena};
    Listed all;
    search_requested.store(true);  // not this request's flag
    suggest_run(&r, SuggestSink{&all, list_one, list_finished});
    search_requested.store(false);
    EXPECT_EQ(sorted(all.matching), (std::vector<std::string>{"a1", "a2", "a3"}));
    EXPECT_EQ(all.other, (std::vector<std::string>{"b1"}));
    EXPECT_TRUE(all.finished);
    Results stores = snapshot_results();
    EXPECT_TRUE(stores.matching.empty() && stores.other.empty());

    Listed two;
    two.allowed = 2;
    suggest_run(&r, SuggestSink{&two, list_one, nullptr});
    EXPECT_EQ(two.matching.size() + two.other.size(), 2u);

    cancel.store(true);
    Listed none;
    suggest_run(&r, SuggestSink{&none, list_one, list_finished});
    EXPECT_TRUE(none.matching.empty() && none.other.empty());
    EXPECT_FALSE(none.finished);
}
