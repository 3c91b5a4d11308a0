// The file globs of a search: which files of a small tree a walk reads for a
// table of glob texts, with and without ignore files, that a folder left out
// is never listed, and how a glob text is split.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/engine.h"
#include "search/file_filter.h"
#include "test_support.h"

namespace {
bool collect_name(void *context, Str folder, Str name, const FoundHit *, u64) {
    ((std::vector<std::string> *)context)->push_back(from_str(folder) + from_str(name));
    return true;
}

struct Listed {
    std::vector<std::string> files;  // below the root, sorted
    SearchSummary summary;
};

// The files a walk of root reads, relative to base (root itself unless given).
Listed list_files(const std::string &root, const std::string &globs, bool respect_ignore = false, u32 threads = 1,
                  std::string base = "", PathStyle style = PATH_POSIX) {
    if (base.empty()) base = root;
    std::vector<std::string> paths;
    SearchRequest r{};
    r.root = to_str(root);
    r.threads = threads;
    r.files_only = true;
    r.respect_ignore = respect_ignore;
    r.file_globs = to_str(globs);
    r.glob_style = style;
    Listed out;
    out.summary = search_run(&r, SearchSink{&paths, collect_name, nullptr});
    for (const std::string &p : paths) {
        EXPECT_EQ(p.compare(0, base.size(), base), 0) << p;
        out.files.push_back(p.substr(base.size()));
    }
    std::sort(out.files.begin(), out.files.end());
    return out;
}

std::string joined(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// The globs as POSIX reads them unless a case says otherwise; the walk and
// its paths are the same on either system.
void make_tree(const TempDir &d) {
    for (const char *f : {"main.c", "main.h", "app.min.js", "app.js", "README", "src/a.c", "src/lib/b.c",
                          "src/lib/b.txt", "build/gen.c", "build/out/o.h", "doc/src/x.c", ".hidden.c", "odd name.c"})
        d.write(f, "x\n");
}
}  // namespace

TEST(FileFilter, IncludeAndExcludeGlobsOnASmallTreeOnOneAndFourThreads) {
    TempDir d;
    make_tree(d);
    struct Case {
        const char *globs, *want;
    } cases[] = {
        // Empty, or separators only: every file.
        {"", ".hidden.c README app.js app.min.js build/gen.c build/out/o.h doc/src/x.c main.c main.h odd name.c "
             "src/a.c src/lib/b.c src/lib/b.txt"},
        {" , ", ".hidden.c README app.js app.min.js build/gen.c build/out/o.h doc/src/x.c main.c main.h odd name.c "
                "src/a.c src/lib/b.c src/lib/b.txt"},
        // A name glob matches at any depth; space and comma both separate.
        {"*.c *.h", ".hidden.c build/gen.c build/out/o.h doc/src/x.c main.c main.h odd name.c src/a.c src/lib/b.c"},
        {"*.c,*.h", ".hidden.c build/gen.c build/out/o.h doc/src/x.c main.c main.h odd name.c src/a.c src/lib/b.c"},
        // A glob with a slash is anchored to the root: doc/src is not src.
        {"src/**", "src/a.c src/lib/b.c src/lib/b.txt"},
        {"/src/*.c", "src/a.c"},
        // Excludes alone keep everything else; a folder glob drops its tree.
        {"!build/ !*.min.js", ".hidden.c README app.js doc/src/x.c main.c main.h odd name.c src/a.c src/lib/b.c "
                              "src/lib/b.txt"},
        // A name-only folder exclude works at any depth.
        {"*.c !src/", ".hidden.c build/gen.c main.c odd name.c"},
        // The last glob that matches decides.
        {"*.c !b.c", ".hidden.c build/gen.c doc/src/x.c main.c odd name.c src/a.c"},
        {"!b.c *.c", ".hidden.c build/gen.c doc/src/x.c main.c odd name.c src/a.c src/lib/b.c"},
        // "\" keeps a separator inside a glob.
        {"odd\\ name.c", "odd name.c"},
        // Brackets and "?" as in ignore files.
        {"[mR]*", "README main.c main.h"},
        {"?.c", "doc/src/x.c src/a.c src/lib/b.c"},
        // A glob that matches nothing: no file.
        {"*.rs", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.globs);
        for (u32 threads : {1u, 4u}) EXPECT_EQ(joined(list_files(d.path(), c.globs, false, threads).files), c.want);
    }
}

TEST(FileFilter, WorksWithIgnoreFilesAndHiddenNamesLeftOut) {
    TempDir d;
    make_tree(d);
    d.mkdir(".git");
    d.write(".gitignore", "build/\n*.txt\n");
    // Both apply: the ignore files and hidden names, then the globs.
    EXPECT_EQ(joined(list_files(d.path(), "*.c", true).files), "doc/src/x.c main.c odd name.c src/a.c src/lib/b.c");
    EXPECT_EQ(joined(list_files(d.path(), "!src/ !*.js", true).files),
              "README main.c main.h odd name.c");
    // Without the ignore files the same globs take in what they leave out.
    EXPECT_EQ(joined(list_files(d.path(), "*.txt build/**").files), "build/gen.c build/out/o.h src/lib/b.txt");
}

TEST(FileFilter, AnExcludedFolderIsNotListed) {
    TempDir d;
    make_tree(d);
    u64 all = list_files(d.path(), "").summary.folders_listed;
    // build and build/out are never listed; an include glob still walks every folder.
    EXPECT_EQ(list_files(d.path(), "!build/").summary.folders_listed, all - 2);
    EXPECT_EQ(list_files(d.path(), "*.h").summary.folders_listed, all);
    // A root given with extra slashes anchors the same way.
    EXPECT_EQ(joined(list_files(d.path() + "//", "/src/*.c", false, 1, d.path()).files), "src/a.c");
}

TEST(FileFilter, ARootThatNamesAFileIsReadWhateverTheGlobs) {
    TempDir d;
    make_tree(d);
    std::vector<std::string> paths;
    SearchRequest r{};
    std::string root = d.path() + "main.c";
    r.root = to_str(root);
    r.threads = 1;
    r.query = STR_LIT("x");
    r.file_globs = STR_LIT("*.h");
    search_run(&r, SearchSink{&paths, collect_name, nullptr});
    EXPECT_EQ(paths.size(), 1u);
}

TEST(FileFilter, GlobTextsThatMakeNoFilter) {
    Arena a{};
    ASSERT_TRUE(arena_init(&a, 1 << 20, 4096));
    FileFilter f{};
    for (const char *text : {"", "   ", ",,", "\t\r\n", "!", "#x"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(file_filter_make(&a, str_cstr(text), 0, &f, PATH_POSIX));
    }
    ASSERT_TRUE(file_filter_make(&a, STR_LIT("!a,b\\,c  d"), 0, &f, PATH_POSIX));
    EXPECT_EQ(f.rules.count, 3u);
    EXPECT_TRUE(f.any_include);
    EXPECT_TRUE(file_filter_skips(&f, STR_LIT(""), STR_LIT("a"), false));
    EXPECT_FALSE(file_filter_skips(&f, STR_LIT(""), STR_LIT("b,c"), false));
    EXPECT_FALSE(file_filter_skips(&f, STR_LIT(""), STR_LIT("d"), false));
    EXPECT_TRUE(file_filter_skips(&f, STR_LIT(""), STR_LIT("e"), false));
    EXPECT_FALSE(file_filter_skips(&f, STR_LIT(""), STR_LIT("e"), true));
}

TEST(FileFilter, TheStatusKnowsWhetherGlobsLeaveFilesOut) {
    struct Case {
        const char *text;
        bool present;
    } cases[] = {
        {"", false}, {" ,\t", false}, {"!", false}, {"/ !/", false}, {"#x", false},
        {"*.c", true}, {"!build/", true}, {", x", true}, {"\\#x", true}, {"! *.h", true},
        // "!!" leaves out what is named "!"; a byte-order mark is a name like any other.
        {"!!", true}, {"\xEF\xBB\xBF", true}, {"//", false}, {"\\\n", true},
    };
    Arena a{};
    ASSERT_TRUE(arena_init(&a, 1 << 20, 4096));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(file_globs_present(str_cstr(c.text), PATH_POSIX), c.present);
        // The same answer as the filter that a search makes of the text.
        FileFilter f{};
        EXPECT_EQ(file_filter_make(&a, str_cstr(c.text), 0, &f, PATH_POSIX), c.present);
    }
}

// A glob that can match nothing is named, as typed, and a search with it
// reads no file: an unclosed "[", an unknown class, a lone "\" at the end.
// Every other glob (a closed bracket, an escaped "[", a comment) is valid.
TEST(FileFilter, AGlobThatCanMatchNothingIsNamedAndSearchesNothing) {
    struct Case {
        const char *text;
        const char *invalid;  // "" when every glob is valid
    } cases[] = {
        {"[", "["},
        {"[[:alpha:]", "[[:alpha:]"},
        {"*.c [", "["},
        {"!build/ [x,*.h", "[x"},
        {"!src/[", "!src/["},
        {"[[:word:]]*.c", "[[:word:]]*.c"},
        {"[a-", "[a-"},
        {"[]", "[]"},
        {"name\\", "name\\"},
        {"dir\\/", "dir\\/"},
        {"", ""},
        {"*.c !build/", ""},
        {"[[:alpha:]]*.c", ""},
        {"[]]", ""},
        {"[!a-z]", ""},
        {"\\[", ""},
        {"odd\\ name.c", ""},
        {"#[", ""},
        {"[a]b", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(from_str(file_globs_invalid(str_cstr(c.text), PATH_POSIX)), c.invalid);
    }
    TempDir d;
    make_tree(d);
    for (const char *globs : {"[", "*.c [[:alpha:]"}) {
        Listed l = list_files(d.path(), globs);
        EXPECT_TRUE(l.summary.glob_invalid) << globs;
        EXPECT_EQ(l.summary.files_searched, 0u) << globs;
        EXPECT_TRUE(l.files.empty()) << globs;
    }
    Listed l = list_files(d.path(), "odd\\ name.c");
    EXPECT_FALSE(l.summary.glob_invalid);
    EXPECT_EQ(joined(l.files), "odd name.c");
}

// On Windows the globs are typed the way its paths are: any case, "\" a
// separator, quotes around a space or comma. The same tree read with both
// rules, so each is checked on either system.
TEST(FileFilter, GlobsReadTheWindowsWayOnATreeOfMixedCaseOnOneAndFourThreads) {
    TempDir d;
    for (const char *f : {"Main.C", "notes.TXT", "Src/a.c", "Src/Lib/B.c", "build/gen.c", "build/Out/o.h",
                          "doc/src/x.c", "odd name.c", "a,b.c"})
        d.write(f, "x\n");
    struct Case {
        const char *globs, *windows, *posix;
    } cases[] = {
        {"*.c", "Main.C Src/Lib/B.c Src/a.c a,b.c build/gen.c doc/src/x.c odd name.c",
         "Src/Lib/B.c Src/a.c a,b.c build/gen.c doc/src/x.c odd name.c"},
        {"*.TXT,*.H", "build/Out/o.h notes.TXT", "notes.TXT"},
        // "\" is a separator: anchored paths and folder-only globs.
        {"src\\**", "Src/Lib/B.c Src/a.c", ""},
        {"src/**", "Src/Lib/B.c Src/a.c", ""},
        {"\\SRC\\*.C", "Src/a.c", ""},
        {"SRC\\lib\\*", "Src/Lib/B.c", ""},
        {"!build\\ !*.txt", "Main.C Src/Lib/B.c Src/a.c a,b.c doc/src/x.c odd name.c",
         "Main.C Src/Lib/B.c Src/a.c a,b.c build/Out/o.h build/gen.c doc/src/x.c notes.TXT odd name.c"},
        // On POSIX a "\" at the end quotes nothing: the glob matches nothing.
        {"*.c !BUILD\\ !out\\", "Main.C Src/Lib/B.c Src/a.c a,b.c doc/src/x.c odd name.c", ""},
        // Double quotes keep a space or comma inside a glob.
        {"\"odd name.c\"", "odd name.c", ""},
        {"\"A,B.C\" \"ODD \"*", "a,b.c odd name.c", ""},
        {"!\"odd name.c\" *.c", "Main.C Src/Lib/B.c Src/a.c a,b.c build/gen.c doc/src/x.c odd name.c",
         "Src/Lib/B.c Src/a.c a,b.c build/gen.c doc/src/x.c odd name.c"},
        {"[m]*", "Main.C", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.globs);
        EXPECT_EQ(joined(list_files(d.path(), c.globs, false, 1, "", PATH_WINDOWS).files), c.windows);
        EXPECT_EQ(joined(list_files(d.path(), c.globs, false, 4, "", PATH_WINDOWS).files), c.windows);
        EXPECT_EQ(joined(list_files(d.path(), c.globs, false, 1, "", PATH_POSIX).files), c.posix);
    }
    // An excluded folder is not listed whatever the case it is typed in.
    u64 all = list_files(d.path(), "", false, 1, "", PATH_WINDOWS).summary.folders_listed;
    EXPECT_EQ(list_files(d.path(), "!BUILD\\", false, 1, "", PATH_WINDOWS).summary.folders_listed, all - 2);
}

TEST(FileFilter, WindowsGlobTextsForTheStatus) {
    struct Case {
        const char *text;
        bool present;
        const char *invalid;
    } cases[] = {
        {"build\\", true, ""},          // a folder, not a lone escape
        {"\"odd name.c\"", true, ""},
        {"\"\"", false, ""},            // quotes around nothing
        {"\"#x\"", false, ""},          // a comment, as in an ignore file
        {"\"[\" *.c", true, "\"[\""},   // named as typed
        {"\\[", true, "\\["},           // no escape: "/[" opens a bracket never closed
        {"*.c \"unclosed name", true, ""},
    };
    Arena a{};
    ASSERT_TRUE(arena_init(&a, 1 << 20, 4096));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(file_globs_present(str_cstr(c.text), PATH_WINDOWS), c.present);
        FileFilter f{};
        EXPECT_EQ(file_filter_make(&a, str_cstr(c.text), 0, &f, PATH_WINDOWS), c.present);
        EXPECT_EQ(from_str(file_globs_invalid(str_cstr(c.text), PATH_WINDOWS)), c.invalid);
    }
    // The filter itself compares names in any case, below the root only.
    FileFilter f{};
    ASSERT_TRUE(file_filter_make(&a, STR_LIT("Src\\*.C !*.H"), 7, &f, PATH_WINDOWS));
    EXPECT_FALSE(file_filter_skips(&f, STR_LIT("C:/Top/SRC/"), STR_LIT("main.c"), false));
    EXPECT_TRUE(file_filter_skips(&f, STR_LIT("C:/Top/SRC/"), STR_LIT("main.h"), false));
    EXPECT_TRUE(file_filter_skips(&f, STR_LIT("C:/Top/src/x/"), STR_LIT("main.c"), false));
    EXPECT_TRUE(file_filter_skips(&f, STR_LIT("C:/Src/"), STR_LIT("main.c"), false));  // the root is not matched
}
