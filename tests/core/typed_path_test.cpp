// "~" and relative typed paths: the absolute folder they name.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/text.h"
#include "core/typed_path.h"
#include "platform/os.h"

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

// A pasted "Copy as path" loses its quotes and the blanks around and inside
// them; anything else is left whole.
TEST(PathAccept, APathInDoubleQuotesLosesThem) {
    struct Case {
        const char *pasted, *after;
    } cases[] = {
        {"\"C:\\my src\"", "C:\\my src"},
        {"  \"C:\\my src\" \t", "C:\\my src"},
        {"\" /tmp/a b \"", "/tmp/a b"},
        {"\"\"", ""},
        {"'/home/u/my src'", "/home/u/my src"},  // a shell's quotes
        {" ' /tmp/a b ' ", "/tmp/a b"},
        {"''", ""},
        {"'half\"", "'half\""},  // the quotes must pair
        {"\"it's\"", "it's"},
        {"it's", "it's"},
        {"/tmp/trailing ", "/tmp/trailing "},  // not quoted: a Linux name may end in a space
        {"\"half", "\"half"},
        {"a\"b\"", "a\"b\""},
        {"\"", "\""},
        {"", ""},
    };
    for (const Case &c : cases) {
        Str r = unquote_typed_path(str_cstr(c.pasted));
        EXPECT_EQ(std::string(r.data, r.len), c.after) << c.pasted;
    }
}

// A file manager's copied URI names a path; anything else is no such URI.
TEST(PathAccept, AFileUriBecomesItsPath) {
    struct Case {
        PathStyle style;
        const char *uri, *path;  // path null: not taken as a file URI
    } cases[] = {
        {PATH_POSIX, "file:///home/u/my%20src", "/home/u/my src"},
        {PATH_POSIX, "file:///home/u/caf%C3%A9/", "/home/u/caf\xC3\xA9/"},  // UTF-8 escaped byte by byte
        {PATH_POSIX, "FILE://localhost/srv/a%2fb", "/srv/a/b"},
        {PATH_POSIX, "file:///100%25", "/100%"},
        {PATH_POSIX, "file:///", "/"},
        {PATH_POSIX, "file://server/share/x", nullptr},  // another machine's
        {PATH_POSIX, "file:///a%zz", nullptr},           // not an escape
        {PATH_POSIX, "file:///a%2", nullptr},
        {PATH_POSIX, "file:///a%00b", nullptr},           // no NUL in a path
        {PATH_POSIX, "file://", nullptr},
        {PATH_POSIX, "http://example.invalid/x", nullptr},
        {PATH_POSIX, "/home/u/file:///x", nullptr},
        {PATH_WINDOWS, "file:///C:/my%20src", "C:/my src"},
        {PATH_WINDOWS, "file:///c:/", "c:/"},
        {PATH_WINDOWS, "file://server/share/a%20b", "//server/share/a b"},
        {PATH_WINDOWS, "file://localhost/D:/x", "D:/x"},
    };
    Arena arena{};
    ASSERT_TRUE(arena_init(&arena, 1 << 20, 1 << 16));
    for (const Case &c : cases) {
        Str path{0, nullptr};
        bool taken = path_from_file_uri(&arena, str_cstr(c.uri), &path, c.style);
        EXPECT_EQ(taken, c.path != nullptr) << c.uri;
        if (taken && c.path) {
            EXPECT_EQ(std::string(path.data, path.len), c.path) << c.uri;
        }
        if (!taken) {
            EXPECT_EQ(path.data, nullptr) << c.uri;
        }
    }
}

// "." parts and doubled separators go from an absolute path; ".." stays as
// typed (through a link it is not the text's parent), and so does the root.
TEST(PathAccept, AnAbsolutePathIsTidied) {
    struct Case {
        PathStyle style;
        const char *typed, *after;
    } cases[] = {
        {PATH_POSIX, "/a/./b//c/", "/a/b/c/"},
        {PATH_POSIX, "/a//", "/a/"},
        {PATH_POSIX, "/a/.", "/a"},
        {PATH_POSIX, "/a/./", "/a/"},
        {PATH_POSIX, "/.", "/"},
        {PATH_POSIX, "/./", "/"},
        {PATH_POSIX, "///a", "/a"},
        {PATH_POSIX, "//a//b", "//a/b"},  // exactly two: the system's own root
        {PATH_POSIX, "/a/../b", "/a/../b"},
        {PATH_POSIX, "/a/.b/..c/", "/a/.b/..c/"},
        {PATH_POSIX, "/", "/"},
        {PATH_POSIX, "a//./b", "a//./b"},  // relative: resolved against its folder first
        {PATH_POSIX, "", ""},
        {PATH_WINDOWS, "C:\\src\\.\\\\x", "C:\\src\\x"},
        {PATH_WINDOWS, "C:/./x//", "C:/x/"},
        {PATH_WINDOWS, "//server/share//x/./y", "//server/share/x/y"},
        {PATH_WINDOWS, "C:/x/../y", "C:/x/../y"},
    };
    Arena arena{};
    ASSERT_TRUE(arena_init(&arena, 1 << 20, 1 << 16));
    for (const Case &c : cases) {
        Str typed = str_cstr(c.typed);
        Str r = tidy_absolute_path(&arena, typed, c.style);
        EXPECT_EQ(std::string(r.data ? r.data : "", r.len), c.after) << c.typed;
        // Nothing to tidy: the text itself.
        if (std::string(c.typed) == c.after) {
            EXPECT_EQ(r.data, typed.data) << c.typed;
        }
    }
}

// A fake environment: the variables a case names, nothing else.
struct FakeEnvironment {
    std::map<std::string, std::string> vars;
    static bool get(void *context, const char *name, StrBuf *out) {
        FakeEnvironment *e = (FakeEnvironment *)context;
        auto it = e->vars.find(name);
        if (it == e->vars.end()) return false;
        strbuf_set(out, Str{it->second.size(), it->second.data()});
        return true;
    }
};

TEST(PathAccept, EnvironmentVariablesExpandTheSystemsWay) {
    FakeEnvironment env{{{"USERPROFILE", "C:\\Users\\u"},
                         {"HOME", "/home/u"},
                         {"A_1", "x"},
                         {"EMPTY", ""},
                         {"PCT", "%HOME%"},
                         {"DOLLAR", "$HOME"}}};
    struct Case {
        PathStyle style;
        const char *typed, *after;
    } cases[] = {
        {PATH_WINDOWS, "%USERPROFILE%\\src", "C:\\Users\\u\\src"},
        {PATH_WINDOWS, "%A_1%%A_1%/%A_1%", "xx/x"},
        {PATH_WINDOWS, "%NOPE%\\x", "%NOPE%\\x"},          // not set: as typed
        {PATH_WINDOWS, "%NOPE%A_1%", "%NOPEx"},             // its closing '%' opens the next
        {PATH_WINDOWS, "50%", "50%"},
        {PATH_WINDOWS, "%%x", "%%x"},
        {PATH_WINDOWS, "C:/%EMPTY%dir", "C:/dir"},
        {PATH_WINDOWS, "%PCT%", "%HOME%"},                  // a value is not expanded again
        {PATH_WINDOWS, "$HOME/x", "$HOME/x"},               // '$' is a name character there (C$)
        {PATH_POSIX, "$HOME/src", "/home/u/src"},
        {PATH_POSIX, "${HOME}/src", "/home/u/src"},
        {PATH_POSIX, "${A_1}y/$A_1", "xy/x"},
        {PATH_POSIX, "$A_1y", "$A_1y"},                     // the longest name, A_1y, is not set
        {PATH_POSIX, "$NOPE/x", "$NOPE/x"},
        {PATH_POSIX, "${NOPE}/x", "${NOPE}/x"},
        {PATH_POSIX, "${HOME", "${HOME"},
        {PATH_POSIX, "${1A}", "${1A}"},
        {PATH_POSIX, "$1/x", "$1/x"},
        {PATH_POSIX, "cost$", "cost$"},
        {PATH_POSIX, "a/$EMPTY/b", "a//b"},
        {PATH_POSIX, "$DOLLAR", "$HOME"},
        {PATH_POSIX, "%HOME%", "%HOME%"},                   // '%' is a name character on Linux
        {PATH_POSIX, "", ""},
    };
    Arena arena{};
    ASSERT_TRUE(arena_init(&arena, 1 << 20, 1 << 16));
    for (const Case &c : cases) {
        Str typed = str_cstr(c.typed);
        Str r = expand_path_variables(&arena, typed, EnvironmentLookup{&env, FakeEnvironment::get}, c.style);
        EXPECT_EQ(std::string(r.data ? r.data : "", r.len), c.after) << c.typed;
        if (std::string(c.typed) == c.after) {
            EXPECT_EQ(r.data, typed.data) << c.typed << " comes back as a view";
        }
    }
}

}  // namespace
