#include <gtest/gtest.h>

#include <vector>

#include "app/command_line.h"
#include "core/text.h"
#include "platform/os.h"
#include "platform/posix/posix_command_line.h"
#include "search/shared.h"
#include "test_support.h"
#include "ui/ui_state.h"

namespace {

std::string raw_args(const std::vector<std::string> &args) {
    std::string raw;
    for (const std::string &a : args) raw += a + std::string(1, '\0');
    return raw;
}

std::string rebuild(const std::string &raw) {
    StrBuf out{};
    command_line_from_args(to_str(raw), &out);
    std::string s = from_str(strbuf_str(&out));
    os_free(out.data);
    return s;
}

}  // namespace

TEST(CommandLineRebuild, FromArgumentsToWhatTheReaderTakes) {
    const std::string P = "/saved/", Q = "saved";
    struct Case {
        std::vector<std::string> args;
        std::string line;
        std::string path, query;
    } cases[] = {
        {{"trawlix"}, "\"trawlix\"", P, Q},
        {{"/usr/bin/trawlix", "/home/u/src", "-needle"}, "\"/usr/bin/trawlix\" \"/home/u/src\" -needle", "/home/u/src", "needle"},
        {{"trawlix", "/my dir", "-two", "words"}, "\"trawlix\" \"/my dir\" -two words", "/my dir", "two words"},
        {{"trawlix", "-two", "words"}, "\"trawlix\" -two words", P, "two words"},
        {{"trawlix", "/src/"}, "\"trawlix\" \"/src/\"", "/src/", Q},
        {{"trawlix", "/src", "extra", "-q"}, "\"trawlix\" \"/src\" -q", "/src", "q"},
        {{"trawlix", "/src", "extra"}, "\"trawlix\" \"/src\"", "/src", Q},
        {{"trawlix", "/a\"b"}, "\"trawlix\" \"/a b\"", "/a b", Q},
        {{"trawlix", "", "-x"}, "\"trawlix\" \"\" -x", P, "x"},
        {{"trawlix", "-x", ""}, "\"trawlix\" -x", P, "x"},
        {{"trawlix", "-"}, "\"trawlix\" -", P, ""},
        {{"trawlix", "/s", "-a", "\"quoted\"", "-b"}, "\"trawlix\" \"/s\" -a \"quoted\" -b", "/s", "a \"quoted\" -b"},
        {{"trawlix", "-x", "/not/a/path"}, "\"trawlix\" -x /not/a/path", P, "x /not/a/path"},
        {{"my \"odd\" dir/trawlix", "-x"}, "\"my  odd  dir/trawlix\" -x", P, "x"},
        {{"/opt/with space/trawlix", "/x"}, "\"/opt/with space/trawlix\" \"/x\"", "/x", Q},
        {{"trawlix", "/tab\there"}, "\"trawlix\" \"/tab\there\"", "/tab here", Q},
        {{"trawlix", "-q  "}, "\"trawlix\" -q", P, "q"},
        {{"trawlix", "/ünï cödé/", "-ß"}, "\"trawlix\" \"/ünï cödé/\" -ß", "/ünï cödé/", "ß"},
    };
    for (const Case &c : cases) {
        std::string line = rebuild(raw_args(c.args));
        EXPECT_EQ(line, c.line);
        strbuf_set(&ui->path_field, to_str(P));
        strbuf_set(&ui->query_field, to_str(Q));
        read_command_line(to_str(line));
        EXPECT_EQ(from_str(strbuf_str(&ui->path_field)), c.path) << line;
        EXPECT_EQ(from_str(strbuf_str(&ui->query_field)), c.query) << line;
    }
    // A last argument without its NUL, and nothing at all.
    EXPECT_EQ(rebuild(std::string("t\0-x", 4)), "\"t\" -x");
    EXPECT_EQ(rebuild(""), "");
    strbuf_set(&ui->path_field, STR_LIT(""));
    strbuf_set(&ui->query_field, STR_LIT(""));
}

TEST(CommandLineRebuild, ProcessLineIsKeptOnce) {
    Str a = os_command_line();
    Str b = os_command_line();
    EXPECT_EQ(a.data, b.data);
    EXPECT_EQ(a.len, b.len);
    ASSERT_GT(a.len, 2u);
    EXPECT_EQ(a.data[0], '"');
    EXPECT_NE(a.data[a.len - 1], ' ');
    EXPECT_EQ(a.data[a.len], 0);
    EXPECT_NE(from_str(a).find("trawlix_tests"), std::string::npos);
}
