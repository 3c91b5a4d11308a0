#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <vector>

#include "config/config_folders.h"
#include "config/portable.h"
#include "config/saved_lists.h"
#include "config/settings.h"
#include "core/text.h"
#include "test_support.h"
#include "ui/ui_state.h"

namespace {

// The settings the lists are read with.
Settings settings;

struct SavedListsTest : ::testing::Test {
    void SetUp() override {
        if (!ui->saved_lists.paths.items) saved_lists_init(&ui->saved_lists, &ui->path_field, &ui->query_field, &ui->globs_field);
        clear_saved_list(&ui->saved_lists.paths);
        clear_saved_list(&ui->saved_lists.queries);
        clear_saved_list(&ui->saved_lists.globs);
        strbuf_set(&ui->path_field, STR_LIT(""));
        strbuf_set(&ui->query_field, STR_LIT(""));
        strbuf_set(&ui->globs_field, STR_LIT(""));
        settings = Settings{};
        portable = false;
    }
    void TearDown() override {
        clear_saved_list(&ui->saved_lists.paths);
        clear_saved_list(&ui->saved_lists.queries);
        clear_saved_list(&ui->saved_lists.globs);
        strbuf_set(&ui->path_field, STR_LIT(""));
        strbuf_set(&ui->query_field, STR_LIT(""));
        strbuf_set(&ui->globs_field, STR_LIT(""));
        settings = Settings{};
        portable = false;
        ui->focused_field = nullptr;
    }
};

std::vector<std::string> entries(const DynArray &list, bool saved_only = false) {
    std::vector<std::string> out;
    for (i64 i = 0; i < list.count; i++) {
        const SavedItem *item = (const SavedItem *)array_at(&list, sizeof(SavedItem), i);
        if (saved_only && !item->saved) continue;
        out.push_back(from_str(strbuf_str(&item->text)));
    }
    return out;
}

void add(DynArray *list, const std::string &text, bool saved = true) {
    SavedItem item{};
    item.saved = saved ? 1 : 0;
    item.text = strbuf_from_str(to_str(text));
    array_push(list, sizeof(SavedItem), &item);
}

void read_text(DynArray *list, std::string text) { read_saved_list_text(list, text.data(), text.size(), settings); }

std::string field_text(const TextField &f) { return from_str(strbuf_str(&f)); }

}  // namespace

TEST_F(SavedListsTest, PathsFileTable) {
    struct Case {
        const char *what;
        std::string text;
        std::string field;
        std::vector<std::string> want;
    } cases[] = {
        {"backslashes, doubled slashes, blank line", "C:\\work\\\r\nD:/src//\r\n\r\n", "C:/work/", {"D:/src/"}},
        {"LF only, no final break", "/home/u\n/srv/a b/\n/x", "/home/u/", {"/srv/a b/", "/x/"}},
        {"blank first line is skipped, next is an entry", "\r\n/a\n/b", "", {"/a/", "/b/"}},
        {"spaces-only first line", "   \t \n/a", "", {"/a/"}},
        {"quotes and tabs become spaces", "/q\n\"/my\tdir/\"\n", "/q/", {"/my dir/"}},
        // The root survives: a field holding "/" is saved as "/" and comes
        // back; a starred "/" stays an entry.
        {"root and slash-only lines", "/\n//\n/r\n \"/\" \r", "/", {"/", "/r/", "/"}},
        {"duplicates are kept", "/f\n/d\n/d\n", "/f/", {"/d/", "/d/"}},
        {"leading spaces go", "  /lead  \n   /e/  ", "/lead/", {"/e/"}},
        {"no line break at all", "/only", "/only/", {}},
        {"empty file", "", "", {}},
    };
    for (const Case &c : cases) {
        SetUp();
        read_text(&ui->saved_lists.paths, c.text);
        EXPECT_EQ(field_text(ui->path_field), c.field) << c.what;
        EXPECT_EQ(entries(ui->saved_lists.paths), c.want) << c.what;
        EXPECT_EQ(field_text(ui->query_field), "") << c.what;
    }
}

TEST_F(SavedListsTest, QueriesFileTable) {
    struct Case {
        const char *what;
        std::string text;
        std::string field;
        std::vector<std::string> want;
    } cases[] = {
        {"first line is the query", "needle\r\nfoo bar\r\n  spaced  \r\n", "needle", {"foo bar", "spaced"}},
        {"blank first line", "\r\nsecond\r\nthird", "", {"second", "third"}},
        {"backslash comes back as a slash", "a\\b\r\nC:\\x", "a/b", {"C:/x"}},
        {"quotes and inner tabs are kept", "\"q\" x\n\"in\tside\"", "\"q\" x", {"\"in\tside\""}},
        {"two identical lines", "q\nsame\nsame", "q", {"same", "same"}},
        {"whitespace-only lines are skipped", "q\n \t \r\n\nlast", "q", {"last"}},
    };
    for (const Case &c : cases) {
        SetUp();
        read_text(&ui->saved_lists.queries, c.text);
        EXPECT_EQ(field_text(ui->query_field), c.field) << c.what;
        EXPECT_EQ(entries(ui->saved_lists.queries), c.want) << c.what;
        EXPECT_EQ(field_text(ui->path_field), "") << c.what;
    }
}

TEST_F(SavedListsTest, RememberFlagsOffReadButIgnoreTheFirstLine) {
    settings.remember_last_path = false;
    settings.remember_last_query = false;
    strbuf_set(&ui->path_field, STR_LIT("/kept/"));
    strbuf_set(&ui->query_field, STR_LIT("kept"));
    read_text(&ui->saved_lists.paths, "/last\n/entry");
    read_text(&ui->saved_lists.queries, "last\nentry");
    EXPECT_EQ(field_text(ui->path_field), "/kept/");
    EXPECT_EQ(field_text(ui->query_field), "kept");
    EXPECT_EQ(entries(ui->saved_lists.paths), std::vector<std::string>{"/entry/"});
    EXPECT_EQ(entries(ui->saved_lists.queries), std::vector<std::string>{"entry"});
    // The first line is still written with the current text.
    StrBuf out{};
    build_saved_list_text(&ui->saved_lists.queries, &out);
    EXPECT_EQ(from_str(strbuf_str(&out)), "kept\r\nentry");
    os_free(out.data);
}

TEST_F(SavedListsTest, WrittenTextHasFieldLineAndMarkedEntriesOnly) {
    StrBuf out{};
    strbuf_set(&ui->query_field, STR_LIT("now typing"));
    add(&ui->saved_lists.queries, "a");
    add(&ui->saved_lists.queries, "b", false);
    add(&ui->saved_lists.queries, "c");
    build_saved_list_text(&ui->saved_lists.queries, &out);
    EXPECT_EQ(from_str(strbuf_str(&out)), "now typing\r\na\r\nc");

    // The path line is cleaned on a copy: no trailing slash or space in the
    // file, the field itself untouched.
    strbuf_set(&ui->path_field, STR_LIT("/home/u/src/  "));
    add(&ui->saved_lists.paths, "/x/");
    build_saved_list_text(&ui->saved_lists.paths, &out);
    EXPECT_EQ(from_str(strbuf_str(&out)), "/home/u/src\r\n/x/");
    EXPECT_EQ(field_text(ui->path_field), "/home/u/src/  ");

    // An empty field still writes its (empty) line.
    strbuf_set(&ui->query_field, STR_LIT(""));
    build_saved_list_text(&ui->saved_lists.queries, &out);
    EXPECT_EQ(from_str(strbuf_str(&out)), "\r\na\r\nc");
    clear_saved_list(&ui->saved_lists.queries);
    build_saved_list_text(&ui->saved_lists.queries, &out);
    EXPECT_EQ(from_str(strbuf_str(&out)), "");
    os_free(out.data);
}

TEST_F(SavedListsTest, FilesRoundTripThroughTheFolder) {
    TempDir d;
    std::string dir = d.path();
    Str folder = to_str(dir);
    strbuf_set(&ui->path_field, STR_LIT("/home/u/proj/"));
    strbuf_set(&ui->query_field, STR_LIT("find me"));
    add(&ui->saved_lists.paths, "/srv/www/");
    add(&ui->saved_lists.paths, "/tmp/gone/", false);
    add(&ui->saved_lists.paths, "/opt/x y/");
    add(&ui->saved_lists.queries, "TODO");
    add(&ui->saved_lists.queries, "back\\slash");
    save_saved_list_in(folder, &ui->saved_lists.paths);
    save_saved_list_in(folder, &ui->saved_lists.queries);
    EXPECT_EQ(read_file_text(d.path() + "saved_paths.txt"), "/home/u/proj\r\n/srv/www/\r\n/opt/x y/");
    EXPECT_EQ(read_file_text(d.path() + "saved_queries.txt"), "find me\r\nTODO\r\nback\\slash");

    SetUp();
    load_saved_list_in(folder, &ui->saved_lists.paths, settings);
    load_saved_list_in(folder, &ui->saved_lists.queries, settings);
    EXPECT_EQ(field_text(ui->path_field), "/home/u/proj/");
    EXPECT_EQ(field_text(ui->query_field), "find me");
    EXPECT_EQ(entries(ui->saved_lists.paths), (std::vector<std::string>{"/srv/www/", "/opt/x y/"}));
    EXPECT_EQ(entries(ui->saved_lists.queries), (std::vector<std::string>{"TODO", "back/slash"}));

    // Missing files leave lists and fields as they are.
    TempDir empty;
    load_saved_list_in(to_str(empty.path()), &ui->saved_lists.paths, settings);
    EXPECT_EQ(entries(ui->saved_lists.paths).size(), 2u);
    EXPECT_EQ(field_text(ui->path_field), "/home/u/proj/");
    // Only the two lists have files.
    DynArray other = array_make(sizeof(SavedItem), 4);
    save_saved_list_in(folder, &other);
    load_saved_list_in(folder, &other, settings);
    EXPECT_EQ(other.count, 0);
    os_free(other.items);
}

TEST_F(SavedListsTest, PortableModeLeavesNoFileAndReadsNone) {
    TempDir d;
    std::string dir = d.path();
    Str folder = to_str(dir);
    d.write("saved_queries.txt", "old\r\nentry");
    portable = true;
    strbuf_set(&ui->query_field, STR_LIT("new"));
    add(&ui->saved_lists.queries, "kept in memory");
    save_saved_list_in(folder, &ui->saved_lists.queries);
    save_saved_list_in(folder, &ui->saved_lists.paths);
    clear_saved_list(&ui->saved_lists.queries);
    load_saved_list_in(folder, &ui->saved_lists.queries, settings);
    portable = false;
    EXPECT_EQ(read_file_text(d.path() + "saved_queries.txt"), "old\r\nentry");
    EXPECT_FALSE(std::filesystem::exists(d.path() + "saved_paths.txt"));
    EXPECT_EQ(field_text(ui->query_field), "new");
    EXPECT_EQ(ui->saved_lists.queries.count, 0);
}

TEST_F(SavedListsTest, MarksAndPathCleanUp) {
    add(&ui->saved_lists.paths, "/a/b/");
    add(&ui->saved_lists.paths, "/off/", false);
    add(&ui->saved_lists.queries, "Needle");
    add(&ui->saved_lists.queries, "gone", false);
    struct PathCase {
        const char *field;
        const char *cleaned;
        bool marked;
    } paths[] = {
        {"/a/b/", "/a/b/", true},
        {"/a/b", "/a/b", true},  // a folder given without its slash is the same entry
        {"/a/b//", "/a/b//", true},
        {"/a/bc/", "/a/bc/", false},
        {"  \\a\\b\\", "/a/b/", true},
        {"\"/a/b/\"", "/a/b/ ", false},  // the closing quote became a kept space
        {"/a/b/\t", "/a/b/ ", false},
        {"/off/", "/off/", false},  // unmarked entries do not count
        {"   ", "", false},
        {"", "", false},
    };
    for (const PathCase &c : paths) {
        strbuf_set(&ui->path_field, str_cstr(c.field));
        refresh_saved_marks(&ui->path_field);
        EXPECT_EQ(field_text(ui->path_field), c.cleaned) << c.field;
        EXPECT_EQ(ui->path_field.data[ui->path_field.len], 0);
        EXPECT_EQ(ui->saved_lists.path_is_saved, c.marked) << c.field;
    }
    struct QueryCase {
        const char *field;
        bool marked;
    } queries[] = {{"Needle", true}, {"needle", false}, {"Needle ", false}, {"gone", false}, {"", false}};
    for (const QueryCase &c : queries) {
        strbuf_set(&ui->query_field, str_cstr(c.field));
        refresh_saved_marks(&ui->query_field);
        EXPECT_EQ(field_text(ui->query_field), c.field);
        EXPECT_EQ(ui->saved_lists.query_is_saved, c.marked) << c.field;
    }
    // No field given: the focused one.
    strbuf_set(&ui->query_field, STR_LIT("gone"));
    ui->focused_field = &ui->query_field;
    ui->saved_lists.query_is_saved = true;
    refresh_saved_marks(ui->focused_field);
    EXPECT_FALSE(ui->saved_lists.query_is_saved);
    ui->focused_field = nullptr;
    refresh_saved_marks(ui->focused_field);
}

TEST_F(SavedListsTest, HostileFilesGiveCleanEntries) {
    std::mt19937 rng(777);
    std::vector<std::string> texts;
    const std::string good = "/home/u/proj\r\n/srv/www/\r\nC:\\x\\\r\n";
    for (size_t cut = 0; cut <= good.size(); cut++) texts.push_back(good.substr(0, cut));
    for (int i = 0; i < 200; i++) {
        std::string t(rng() % 300, '\0');
        for (char &c : t) c = (char)(rng() % 3 ? rng() % 256 : "\r\n\t \"\\/"[rng() % 7]);
        texts.push_back(t);
    }
    texts.push_back(std::string(1 << 20, '\n'));
    texts.push_back(std::string(1 << 20, 'x'));
    for (const std::string &t : texts) {
        SetUp();
        read_text(&ui->saved_lists.paths, t);
        read_text(&ui->saved_lists.queries, t);
        for (const std::string &e : entries(ui->saved_lists.paths)) {
            if (e == "/") continue;  // the root
            ASSERT_GE(e.size(), 2u);
            EXPECT_EQ(e.back(), '/');
            EXPECT_NE(e[e.size() - 2], '/');
            EXPECT_NE(e[0], ' ');
            EXPECT_EQ(e.find_first_of("\r\n\t\"\\"), std::string::npos);
        }
        for (const std::string &e : entries(ui->saved_lists.queries)) {
            ASSERT_FALSE(e.empty());
            EXPECT_EQ(e.find_first_of("\n\\"), std::string::npos);
            EXPECT_FALSE(is_whitespace((u8)e.front()) || is_whitespace((u8)e.back()));
        }
    }
}

TEST_F(SavedListsTest, RootAndByteOrderMarkSurviveARestart) {
    TempDir d;
    std::string dir = d.path();
    Str folder = to_str(dir);
    // The field holding the root, and a starred root among the entries.
    strbuf_set(&ui->path_field, STR_LIT("/"));
    add(&ui->saved_lists.paths, "/");
    add(&ui->saved_lists.paths, "/srv/");
    save_saved_list_in(folder, &ui->saved_lists.paths);
    EXPECT_EQ(read_file_text(d.path() + "saved_paths.txt"), "/\r\n/\r\n/srv/");
    SetUp();
    load_saved_list_in(folder, &ui->saved_lists.paths, settings);
    EXPECT_EQ(field_text(ui->path_field), "/");
    EXPECT_EQ(entries(ui->saved_lists.paths), (std::vector<std::string>{"/", "/srv/"}));
    refresh_saved_marks(&ui->path_field);
    EXPECT_TRUE(ui->saved_lists.path_is_saved);

    // Files a Windows editor saved with a UTF-8 byte-order mark: the first
    // line is still the field's, and no entry gets the mark's bytes.
    SetUp();
    d.write("saved_paths.txt", "\xEF\xBB\xBF/home/u\r\n/a\r\n");
    d.write("saved_queries.txt", "\xEF\xBB\xBFneedle\r\nTODO");
    load_saved_list_in(folder, &ui->saved_lists.paths, settings);
    load_saved_list_in(folder, &ui->saved_lists.queries, settings);
    EXPECT_EQ(field_text(ui->path_field), "/home/u/");
    EXPECT_EQ(field_text(ui->query_field), "needle");
    EXPECT_EQ(entries(ui->saved_lists.paths), (std::vector<std::string>{"/a/"}));
    EXPECT_EQ(entries(ui->saved_lists.queries), (std::vector<std::string>{"TODO"}));
    // A mark alone on the first line leaves it blank: the next is an entry.
    SetUp();
    read_text(&ui->saved_lists.queries, "\xEF\xBB\xBF\r\nx");
    EXPECT_EQ(field_text(ui->query_field), "");
    EXPECT_EQ(entries(ui->saved_lists.queries), (std::vector<std::string>{"x"}));
}

// One normal form for saved paths, so that a folder given on the command
// line without its trailing slash lights its star and is never added twice.
TEST(SavedPathsMatch, OneNormalForm) {
    struct Case {
        const char *a, *b;
        bool posix, windows;
    } cases[] = {
        {"/tmp/t1", "/tmp/t1/", true, true},
        {"/tmp/t1//", "/tmp/t1", true, true},
        {"/tmp/t1", "/tmp/t1", true, true},
        {"/tmp/t1", "/tmp/t2/", false, false},
        {"/tmp/t1", "/tmp/t", false, false},
        {"/", "/", true, true},
        {"/", "//", true, true},
        {"/", "", false, false},
        {"C:/Src/", "c:\\src", false, true},
        {"C:/", "C:", true, true},
        {"C:\\x\\", "C:/x/", false, true},
        {"/A/b/", "/a/b/", false, true},
        {"/\xC3\x89/", "/\xC3\xA9/", false, false},  // only ASCII folds
    };
    for (const Case &c : cases) {
        EXPECT_EQ(saved_paths_match(str_cstr(c.a), str_cstr(c.b), PATH_POSIX), c.posix) << c.a << " " << c.b;
        EXPECT_EQ(saved_paths_match(str_cstr(c.a), str_cstr(c.b), PATH_WINDOWS), c.windows) << c.a << " " << c.b;
        EXPECT_EQ(saved_paths_match(str_cstr(c.b), str_cstr(c.a), PATH_WINDOWS), c.windows) << c.b << " " << c.a;
    }
}

// A list file grown far beyond any use is read up to a cap: at most
// SAVED_ENTRIES_MAX entries from at most its first SAVED_FILE_BYTES_MAX
// bytes, never a line cut at the cap.
TEST_F(SavedListsTest, HugeFilesAreReadUpToTheCap) {
    TempDir d;
    std::string dir = d.path();
    Str folder = to_str(dir);
    std::string many = "field";
    for (int i = 0; i < 3 * SAVED_ENTRIES_MAX; i++) many += "\r\nq" + std::to_string(i);
    ASSERT_LT(many.size(), (size_t)SAVED_FILE_BYTES_MAX);
    d.write("saved_queries.txt", many);
    load_saved_list_in(folder, &ui->saved_lists.queries, settings);
    ASSERT_EQ(ui->saved_lists.queries.count, SAVED_ENTRIES_MAX);
    EXPECT_EQ(entries(ui->saved_lists.queries).back(), "q" + std::to_string(SAVED_ENTRIES_MAX - 1));
    EXPECT_EQ(field_text(ui->query_field), "field");

    // Lines of 1000 bytes: the cap falls inside one, which is left out.
    std::string line(998, 'x'), big = "/first";
    for (int i = 0; big.size() < 3 * SAVED_FILE_BYTES_MAX; i++) big += "\n/" + std::to_string(i % 10) + line;
    d.write("saved_paths.txt", big);
    load_saved_list_in(folder, &ui->saved_lists.paths, settings);
    EXPECT_EQ(ui->saved_lists.paths.count, (i64)(SAVED_FILE_BYTES_MAX - 6) / 1001);
    for (const std::string &e : entries(ui->saved_lists.paths)) ASSERT_EQ(e.size(), 1001u);  // "/", digit, 998 x, "/"
}

// A list read only up to a cap is never written back shorter: each rewrite
// (starring, typing) keeps the file's unread rest byte for byte after the
// entries in memory, for each cap, and again on the next rewrite.
TEST_F(SavedListsTest, ARewriteKeepsWhatTheCapLeftUnread) {
    TempDir d;
    std::string dir = d.path();
    Str folder = to_str(dir);
    // Past the entries cap: short lines, LF and CR LF, blank lines, and
    // backslashes that the reading would have turned into slashes.
    std::string by_entries = "old field";
    for (int i = 0; i < SAVED_ENTRIES_MAX + 5000; i++)
        by_entries += std::string(i % 7 ? "\r\n" : "\n\n") + "q\\" + std::to_string(i);
    // Past the byte cap: lines of 1000 bytes, the cap inside one.
    std::string by_bytes = "/first", line(990, 'x');
    for (int i = 0; by_bytes.size() < 3 * SAVED_FILE_BYTES_MAX; i++) by_bytes += "\n/p" + std::to_string(i) + line;
    struct Case {
        const char *what;
        DynArray *list;
        const char *file;
        std::string text;
        std::string first_unread;  // the line the rest starts with
    } cases[] = {
        {"entries", &ui->saved_lists.queries, "saved_queries.txt", by_entries,
         "q\\" + std::to_string(SAVED_ENTRIES_MAX)},
        {"bytes", &ui->saved_lists.paths, "saved_paths.txt", by_bytes, ""},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.what);
        d.write(c.file, c.text);
        load_saved_list_in(folder, c.list, settings);
        ASSERT_GT(c.list->count, 0);
        std::vector<std::string> read = entries(*c.list);
        size_t rest_at = c.first_unread.empty() ? c.text.rfind('\n', SAVED_FILE_BYTES_MAX - 1) + 1
                                                : c.text.find("\n" + c.first_unread + "\r") + 1;
        std::string rest = c.text.substr(rest_at);
        ASSERT_LT(rest.size(), c.text.size());
        // Starring the field's text adds an entry; the field line changes.
        strbuf_set(c.list == &ui->saved_lists.paths ? &ui->path_field : &ui->query_field, STR_LIT("/new/star"));
        add(c.list, "/new/star/");
        ASSERT_TRUE(save_saved_list_in(folder, c.list));
        std::string written = read_file_text(dir + c.file);
        ASSERT_GT(written.size(), rest.size());
        EXPECT_EQ(written.substr(written.size() - rest.size()), rest);
        EXPECT_EQ(written.substr(written.size() - rest.size() - 12, 12), "/new/star/\r\n");
        // The second rewrite, of its own file, keeps the same rest once.
        strbuf_set(c.list == &ui->saved_lists.paths ? &ui->path_field : &ui->query_field, STR_LIT("/typed"));
        ASSERT_TRUE(save_saved_list_in(folder, c.list));
        std::string again = read_file_text(dir + c.file);
        EXPECT_EQ(again.substr(0, 8), "/typed\r\n");
        EXPECT_EQ(again.size(), written.size() - std::string("/new/star").size() + std::string("/typed").size());
        EXPECT_EQ(again.substr(again.size() - rest.size()), rest);
        // Read again: the entries read before come first, as they were.
        clear_saved_list(c.list);
        load_saved_list_in(folder, c.list, settings);
        std::vector<std::string> now = entries(*c.list);
        ASSERT_FALSE(now.empty());
        EXPECT_TRUE(std::equal(now.begin(), now.end(), read.begin()));
    }

    // Another window rewrote the file meanwhile (another size): its rest, as a
    // start-up finds it, is what the next rewrite keeps.
    std::string other = "theirs";
    for (int i = 0; i < SAVED_ENTRIES_MAX + 3; i++) other += "\r\nt" + std::to_string(i);
    d.write("saved_queries.txt", other);
    strbuf_set(&ui->query_field, STR_LIT("mine"));
    ASSERT_TRUE(save_saved_list_in(folder, &ui->saved_lists.queries));
    std::string mixed = read_file_text(dir + "saved_queries.txt");
    std::string their_rest = other.substr(other.find("\nt" + std::to_string(SAVED_ENTRIES_MAX) + "\r") + 1);
    EXPECT_EQ(mixed.substr(0, 6), "mine\r\n");
    EXPECT_EQ(mixed.substr(mixed.size() - their_rest.size()), their_rest);
    EXPECT_EQ(mixed.find("t" + std::to_string(SAVED_ENTRIES_MAX - 1) + "\r"), std::string::npos);

    // A file that fits is rewritten as before, with nothing added.
    clear_saved_list(&ui->saved_lists.queries);
    d.write("saved_queries.txt", "small\r\na");
    load_saved_list_in(folder, &ui->saved_lists.queries, settings);
    ASSERT_TRUE(save_saved_list_in(folder, &ui->saved_lists.queries));
    EXPECT_EQ(read_file_text(dir + "saved_queries.txt"), "small\r\na");
}

// A deferred write that fails names its list, so the interface can say so;
// one that succeeds names none.
TEST_F(SavedListsTest, FlushNamesTheListItCouldNotWrite) {
    TempDir d;
    std::string dir = d.path(), gone = d.path() + "gone/";
    ConfigFolders f{};
    f.settings = to_str(dir);
    f.beside_executable_state = true;
    ui->saved_lists.writes_deferred = true;
    strbuf_set(&ui->query_field, STR_LIT("q"));
    for (const std::string *folder : {&gone, &dir}) {
        f.state = to_str(*folder);
        set_config_folders(f);
        save_saved_list_soon(&ui->saved_lists.queries);
        EXPECT_EQ(flush_saved_lists(), folder == &gone ? &ui->saved_lists.queries : nullptr) << *folder;
        EXPECT_EQ(flush_saved_lists(), nullptr);  // nothing pending any more
    }
    EXPECT_EQ(read_file_text(dir + "saved_queries.txt"), "q");
    ui->saved_lists.writes_deferred = false;
    set_config_folders(choose_config_folders(os_exe_folder(), false, true, Str{}, Str{}));
}

TEST_F(SavedListsTest, TheFileGlobsListKeepsItsBackslashesAndItsFieldLine) {
    TempDir d;
    std::string dir = d.path();
    Str folder = to_str(dir);
    DynArray *globs = &ui->saved_lists.globs;
    strbuf_set(&ui->globs_field, STR_LIT("*.c !build/"));
    add(globs, "odd\\ name.c");
    add(globs, "*.h", false);
    add(globs, "src/**");
    ASSERT_TRUE(save_saved_list_in(folder, globs));
    EXPECT_EQ(read_file_text(d.path() + "saved_globs.txt"), "*.c !build/\r\nodd\\ name.c\r\nsrc/**");

    SetUp();
    load_saved_list_in(folder, globs, settings);
    EXPECT_EQ(field_text(ui->globs_field), "*.c !build/");
    // A glob's "\" quotes the byte after it: not turned into a slash.
    EXPECT_EQ(entries(*globs), (std::vector<std::string>{"odd\\ name.c", "src/**"}));
    EXPECT_EQ(field_text(ui->query_field), "");
    refresh_saved_marks(&ui->globs_field);
    EXPECT_FALSE(ui->saved_lists.globs_is_saved);
    strbuf_set(&ui->globs_field, STR_LIT("src/**"));
    refresh_saved_marks(&ui->globs_field);
    EXPECT_TRUE(ui->saved_lists.globs_is_saved);
    EXPECT_EQ(saved_list_of(&ui->globs_field), globs);
    EXPECT_EQ(saved_list_of(&ui->query_field), &ui->saved_lists.queries);

    // Kept with the query: without remember_last_query the field line is ignored.
    SetUp();
    settings.remember_last_query = false;
    load_saved_list_in(folder, globs, settings);
    EXPECT_EQ(field_text(ui->globs_field), "");
    EXPECT_EQ(entries(*globs).size(), 2u);
}
