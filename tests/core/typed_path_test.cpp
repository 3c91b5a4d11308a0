// "~" and relative typed paths: the absolute folder they name.
#include <gtest/gtest.h>

#include <string>

#include "core/typed_path.h"

namespace {

TEST(PathAccept, HomeAndRelativePathsBecomeAbsolute) {
    struct Case {
        PathStyle style;
        const char *typed, *home, *start, *after;
    } cases[] = {
        {PATH_POSIX, "~", "/home/u/", "/work/", "/home/u/"},
        {PATH_POSIX, "~/", "/home/u/", "/work/", "/home/u/"},
        {PATH_POSIX, "~/src/lib", "/home/u/", "/work/", "/home/u/src/lib"},
        {PATH_POSIX, "~/src/lib/", "/home/u/", "/work/", "/home/u/src/lib/"},
        {PATH_POSIX, "src", "/home/u/", "/work/", "/work/src"},
        {PATH_POSIX, "./src/../doc/", "/home/u/", "/work/", "/work/doc/"},
        {PATH_POSIX, "..", "/home/u/", "/work/a/", "/work"},
        {PATH_POSIX, "../../../..", "/home/u/", "/work/a/", "/"},           // never above the root
        {PATH_POSIX, "sub\\dir", "/home/u/", "/work/", "/work/sub\\dir"},    // the field cleans backslashes itself
        {PATH_POSIX, "~user", "/home/u/", "/work/", "/work/~user"},          // only "~" alone or "~/" is home
        {PATH_WINDOWS, "lib", "C:/Users/u/", "C:/work/", "C:/work/lib"},
        {PATH_WINDOWS, "../..", "C:/Users/u/", "C:/work/", "C:/"},
        // Absolute and empty paths stay as they are.
        {PATH_POSIX, "/usr/lib", "/home/u/", "/work/", "/usr/lib"},
        {PATH_WINDOWS, "C:/x", "/home/u/", "/work/", "C:/x"},
        {PATH_WINDOWS, "c:", "/home/u/", "/work/", "c:"},
        {PATH_POSIX, "", "/home/u/", "/work/", ""},
        // A drive-relative path keeps its drive; it is a name on POSIX.
        {PATH_POSIX, "C:x", "/home/u/", "/work/", "/work/C:x"},
        {PATH_WINDOWS, "C:x", "C:/Users/u/", "D:/work/", "C:x"},
        // Nothing known to start from: left as typed.
        {PATH_POSIX, "~/x", "", "/work/", "~/x"},
        {PATH_POSIX, "x", "/home/u/", "", "x"},
    };
    Arena arena{};
    ASSERT_TRUE(arena_init(&arena, 1 << 20, 1 << 16));
    for (const Case &c : cases) {
        Str r = resolve_typed_path(&arena, str_cstr(c.typed), str_cstr(c.home), str_cstr(c.start), c.style);
        EXPECT_EQ(std::string(r.data ? r.data : "", r.len), c.after) << c.typed;
    }
}

}  // namespace
