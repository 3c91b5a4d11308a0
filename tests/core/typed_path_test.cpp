// "~" and relative typed paths: the absolute folder they name.
#include <gtest/gtest.h>

#include <string>

#include "core/typed_path.h"

namespace {

TEST(PathAccept, HomeAndRelativePathsBecomeAbsolute) {
    struct Case {
        const char *typed, *home, *start, *after;
    } cases[] = {
        {"~", "/home/u/", "/work/", "/home/u/"},
        {"~/", "/home/u/", "/work/", "/home/u/"},
        {"~/src/lib", "/home/u/", "/work/", "/home/u/src/lib"},
        {"~/src/lib/", "/home/u/", "/work/", "/home/u/src/lib/"},
        {"src", "/home/u/", "/work/", "/work/src"},
        {"./src/../doc/", "/home/u/", "/work/", "/work/doc/"},
        {"..", "/home/u/", "/work/a/", "/work"},
        {"../../../..", "/home/u/", "/work/a/", "/"},           // never above the root
        {"sub\\dir", "/home/u/", "/work/", "/work/sub\\dir"},    // the field cleans backslashes itself
        {"~user", "/home/u/", "/work/", "/work/~user"},          // only "~" alone or "~/" is home
        {"lib", "C:/Users/u/", "C:/work/", "C:/work/lib"},
        {"../..", "C:/Users/u/", "C:/work/", "C:/"},
        // Absolute and empty paths stay as they are.
        {"/usr/lib", "/home/u/", "/work/", "/usr/lib"},
        {"C:/x", "/home/u/", "/work/", "C:/x"},
        {"c:", "/home/u/", "/work/", "c:"},
        {"", "/home/u/", "/work/", ""},
        // Nothing known to start from: left as typed.
        {"~/x", "", "/work/", "~/x"},
        {"x", "/home/u/", "", "x"},
    };
    Arena arena{};
    ASSERT_TRUE(arena_init(&arena, 1 << 20, 1 << 16));
    for (const Case &c : cases) {
        Str r = resolve_typed_path(&arena, str_cstr(c.typed), str_cstr(c.home), str_cstr(c.start));
        EXPECT_EQ(std::string(r.data ? r.data : "", r.len), c.after) << c.typed;
    }
}

}  // namespace
