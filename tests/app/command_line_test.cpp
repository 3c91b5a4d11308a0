#include <gtest/gtest.h>

#include "app/command_line.h"
#include "core/text.h"
#include "search/shared.h"
#include "test_support.h"

namespace {

struct Fields {
    std::string path, query;
    bool operator==(const Fields &o) const { return path == o.path && query == o.query; }
};
std::ostream &operator<<(std::ostream &os, const Fields &f) { return os << "path [" << f.path << "] query [" << f.query << "]"; }

// The fields after reading a line, starting from what the saved lists gave.
Fields read_line(const std::string &line) {
    strbuf_set(&path_field, STR_LIT("/saved/path/"));
    strbuf_set(&query_field, STR_LIT("saved query"));
    read_command_line(to_str(line));
    return Fields{from_str(strbuf_str(&path_field)), from_str(strbuf_str(&query_field))};
}

}  // namespace

TEST(CommandLine, ReaderTable) {
    const std::string P = "/saved/path/", Q = "saved query";
    struct Case {
        const char *line;
        Fields want;
    } cases[] = {
        {"prog.exe \"D:\\src\" -needle", {"D:/src", "needle"}},
        {"\"C:\\Program Files\\t\\t.exe\" \"D:\\src\" -needle", {"D:/src", "needle"}},
        {"prog.exe \"D:\\src\\   \" -x", {"D:/src/", "x"}},  // trailing spaces go, the slash stays
        {"prog.exe -two words", {P, "two words"}},
        {"\"prog.exe\"-x", {P, "x"}},
        {"prog.exe D:\\src -x", {P, Q}},  // an unquoted path ends the reader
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
        {"prog.exe \"a\tb\rc\nd\"", {"a b c d", Q}},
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
    strbuf_set(&path_field, STR_LIT(""));
    strbuf_set(&query_field, STR_LIT(""));
}
