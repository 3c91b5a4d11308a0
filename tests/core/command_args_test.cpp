#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/command_args.h"
#include "test_support.h"

namespace {

std::vector<std::string> split(const std::string &line) {
    DynArray args = array_make(sizeof(StrBuf), 2);
    split_command_line(to_str(line), &args);
    std::vector<std::string> out;
    for (i64 i = 0; i < args.count; i++) out.push_back(from_str(strbuf_str((StrBuf *)array_at(&args, sizeof(StrBuf), i))));
    free_command_args(&args);
    return out;
}

}  // namespace

TEST(CommandArgs, SplitterTable) {
    struct Case {
        const char *line;
        std::vector<std::string> want;
    } cases[] = {
        {"a b", {"a", "b"}},
        {"  a \t b  ", {"a", "b"}},
        {"\"a b\" c", {"a b", "c"}},
        {"x\"a b\"y z", {"xa by", "z"}},
        {"\"\"", {""}},
        {"a \"\" b", {"a", "", "b"}},
        {"C:\\dir\\x.exe /select,\"C:\\a b\\\\f\"", {"C:\\dir\\x.exe", "/select,C:\\a b\\\\f"}},
        {"a\\\"b c\"", {"a\\b c"}},  // a backslash does not escape the quote
        {"\"unclosed a  b", {"unclosed a  b"}},
        {"", {}},
        {" \t ", {}},
        {"one", {"one"}},
    };
    for (const Case &c : cases) EXPECT_EQ(split(c.line), c.want) << c.line;
}
