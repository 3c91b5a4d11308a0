#include <gtest/gtest.h>

#include "app/command_line.h"
#include "core/path_text.h"
#include "core/text.h"
#include "search/shared.h"
#include "test_support.h"
#include "ui/ui_state.h"

namespace {

struct Fields {
    std::string path, query;
    bool operator==(const Fields &o) const { return path == o.path && query == o.query; }
};
std::ostream &operator<<(std::ostream &os, const Fields &f) { return os << "path [" << f.path << "] query [" << f.query << "]"; }

// The fields after reading a line, starting from what the saved lists gave.
Fields read_line(const std::string &line) {
    strbuf_set(&ui->path_field, STR_LIT("/saved/path/"));
    strbuf_set(&ui->query_field, STR_LIT("saved query"));
    read_command_line(to_str(line));
    return Fields{from_str(strbuf_str(&ui->path_field)), from_str(strbuf_str(&ui->query_field))};
}

// A relative folder as the reader makes it: joined to the current folder.
std::string abs_path(const std::string &p) {
    return path_is_absolute(to_str(p)) ? p : from_str(os_current_folder()) + p;
}

}  // namespace

TEST(CommandLine, ReaderTable) {
    const std::string P = "/saved/path/", Q = "saved query";
    struct Case {
        const char *line;
        Fields want;
    } cases[] = {
        {"prog.exe \"D:\\src\" -needle", {abs_path("D:/src"), "needle"}},
        {"\"C:\\Program Files\\t\\t.exe\" \"D:\\src\" -needle", {abs_path("D:/src"), "needle"}},
        {"prog.exe \"D:\\src\\   \" -x", {abs_path("D:/src/"), "x"}},  // trailing spaces go, the slash stays
        {"prog.exe -two words", {P, "two words"}},
        {"\"prog.exe\"-x", {P, "x"}},
        // Without quotes the folder runs to the next blank (Windows quotes
        // only paths with spaces: drops, shortcuts, "Send to").
        {"prog.exe D:\\src -x", {abs_path("D:/src"), "x"}},
        {"prog.exe C:\\src\\project -needle", {abs_path("C:/src/project"), "needle"}},
        {"prog.exe /srv/www", {"/srv/www", Q}},
        {"prog.exe /srv/www\t-q", {"/srv/www", "q"}},
        {"prog.exe /a/ x -q", {"/a/", Q}},
        // A relative folder is taken against the current one, by text alone.
        {"prog.exe . -x", {abs_path(".").substr(0, abs_path(".").size() - 2), "x"}},
        {"prog.exe \"sub/./deeper/..\" -x", {abs_path("sub"), "x"}},
        {"prog.exe ./sub/", {abs_path("sub/"), Q}},
        {"prog.exe \"D:\\src -x", {P, Q}},  // no closing quote: neither
        {"prog.exe \"\" -x", {P, "x"}},
        {"prog.exe \"   \" -x", {P, "x"}},
        {"prog.exe\t-x", {P, Q}},  // a tab does not end an unquoted program
        {"prog.exe -", {P, ""}},
        {"prog.exe - a \"b\" -c", {P, " a \"b\" -c"}},
        {"prog.exe --x", {P, "-x"}},
        {"prog.exe \"/src\"-q", {"/src", "q"}},
        {"prog.exe \"/src\" \t -q r", {"/src", "q r"}},
        {"prog.exe \"/src\" x -q", {"/src", Q}},
        {"prog.exe \"/src\"", {"/src", Q}},
        {"prog.exe \"/my dir/\"  ", {"/my dir/", Q}},
        {"prog.exe \"a\tb\rc\nd\"", {abs_path("a b c d"), Q}},
        {"prog.exe \"  /lead\"", {"/lead", Q}},
        {"   \t  prog.exe   -x", {P, "x"}},
        {"prog.exe", {P, Q}},
        {"prog.exe ", {P, Q}},
        {"\"prog.exe", {P, Q}},
        {"\"prog.exe\"", {P, Q}},
        {"", {P, Q}},
        {"   ", {P, Q}},
        {"prog.exe \"", {P, Q}},
        {"prog.exe \"/a\" \"/b\" -x", {"/a", Q}},
    };
    for (const Case &c : cases) EXPECT_EQ(read_line(c.line), c.want) << c.line;
    strbuf_set(&ui->path_field, STR_LIT(""));
    strbuf_set(&ui->query_field, STR_LIT(""));
}

namespace {

// The folders that exist for the table below, as the reader asks for them.
bool fake_folder_exists(Str path) {
    static const char *const folders[] = {"C:/my src", "C:/my src/two  blanks", "/home/u/My Documents", "C:/a", "C:/a b c"};
    for (const char *f : folders)
        if (str_equal(path, str_cstr(f))) return true;
    return false;
}

Fields read_line_with_folders(const std::string &line) {
    strbuf_set(&ui->path_field, STR_LIT("/saved/path/"));
    strbuf_set(&ui->query_field, STR_LIT("saved query"));
    read_command_line(to_str(line), fake_folder_exists);
    return Fields{from_str(strbuf_str(&ui->path_field)), from_str(strbuf_str(&ui->query_field))};
}

}  // namespace

// Typed by hand, a folder with spaces comes unquoted, in pieces: the longest
// run of leading pieces that names an existing folder is the folder. A query
// in quotes is the query.
TEST(CommandLine, AnUnquotedFolderWithSpacesAndAQuotedQuery) {
    const std::string P = "/saved/path/", Q = "saved query";
    struct Case {
        const char *line;
        Fields want;
    } cases[] = {
        {"trawlix.exe C:\\my src -needle", {"C:/my src", "needle"}},
        {"trawlix.exe C:\\my src", {"C:/my src", Q}},
        {"trawlix.exe C:\\my src\\two  blanks -x y", {"C:/my src/two  blanks", "x y"}},  // blanks kept as typed
        {"trawlix.exe /home/u/My Documents\t-q", {"/home/u/My Documents", "q"}},
        {"trawlix.exe C:\\a b c -x", {"C:/a b c", "x"}},  // the longest run, not the first folder
        {"trawlix.exe C:\\a b -x", {"C:/a", Q}},          // "b" is neither folder nor query
        {"trawlix.exe C:\\nothing here -x", {"C:/nothing", Q}},  // no run names a folder: the first piece
        {"trawlix.exe C:\\my src \"-two words\"", {"C:/my src", "two words"}},
        {"trawlix.exe \"-two words\"", {P, "two words"}},
        {"trawlix.exe \"-two words\" ignored", {P, "two words"}},
        {"trawlix.exe \"C:\\my src\" \"-two words\"", {"C:/my src", "two words"}},
        {"trawlix.exe \"-\"", {P, ""}},
        {"trawlix.exe \"-unclosed", {P, "unclosed"}},
        {"trawlix.exe C:\\my \"src\" -x", {"C:/my", Q}},  // a quoted piece is not part of an unquoted folder
        {"trawlix.exe -C:\\my src", {P, "C:\\my src"}},
    };
    for (const Case &c : cases) EXPECT_EQ(read_line_with_folders(c.line), c.want) << c.line;
    strbuf_set(&ui->path_field, STR_LIT(""));
    strbuf_set(&ui->query_field, STR_LIT(""));
}
