#include <gtest/gtest.h>

#include "core/arena.h"
#include "core/path_text.h"
#include "core/text.h"
#include "platform/os.h"
#include "test_support.h"

TEST(PathText, AbsolutePathAgainstAFolder) {
    struct Case {
        PathStyle style;
        const char *folder, *path, *want;
    } cases[] = {
        {PATH_POSIX, "/home/u/", ".", "/home/u"},
        {PATH_POSIX, "/home/u/", "./", "/home/u/"},
        {PATH_POSIX, "/home/u/", "src", "/home/u/src"},
        {PATH_POSIX, "/home/u/", "src/./a/../b/", "/home/u/src/b/"},
        {PATH_POSIX, "/home/u/", "..", "/home"},
        {PATH_POSIX, "/home/u/", "../../../..", "/"},
        {PATH_POSIX, "/", ".", "/"},
        {PATH_POSIX, "/home/u/", "a//b", "/home/u/a/b"},
        {PATH_POSIX, "/home/u/", "/abs/./kept", "/abs/./kept"},  // an absolute path is used as given
        {PATH_WINDOWS, "C:/work/", "proj", "C:/work/proj"},
        {PATH_WINDOWS, "C:/work/", "../..", "C:/"},
        {PATH_POSIX, "//server/share/", "x/..", "//server/share"},
        {PATH_WINDOWS, "//server/share/", "x/..", "//server/share"},
        // A share's name is its root on Windows; POSIX keeps only the "//".
        {PATH_WINDOWS, "//server/share/", "../..", "//server/share"},
        {PATH_POSIX, "//server/share/", "../..", "//"},
        // A Windows drive is kept on POSIX too; backslashes are names there.
        {PATH_POSIX, "/w/", "C:/x", "C:/x"},
        {PATH_POSIX, "C:/w/", "../..", "C:/"},
        {PATH_POSIX, "/w/", "C:x", "/w/C:x"},
        {PATH_POSIX, "/w/", "\\x", "/w/\\x"},
        {PATH_WINDOWS, "C:/w/", "D:/x/./y", "D:/x/./y"},
        {PATH_WINDOWS, "C:/w/", "D:x", "D:x"},    // drive-relative: never joined
        {PATH_WINDOWS, "C:/w/", "\\x", "\\x"},  // the current drive's root
        {PATH_WINDOWS, "C:/w/", "/x", "/x"},
        {PATH_WINDOWS, "C:/w/", "a\\b", "C:/w/a\\b"},  // only slashes split the parts
    };
    for (const Case &c : cases)
        EXPECT_EQ(from_str(path_join(&frame_arena, str_cstr(c.folder), str_cstr(c.path), c.style)), c.want)
            << c.folder << " + " << c.path << " style " << (int)c.style;
}

// Which forms are absolute, and how much of each ".." never climbs above.
TEST(PathText, AbsoluteFormsAndRootsInBothStyles) {
    struct Case {
        const char *path;
        bool posix_absolute;
        u64 posix_root;
        bool windows_absolute;
        u64 windows_root;
    } cases[] = {
        {"", false, 0, false, 0},
        {"a/b", false, 0, false, 0},
        {"/", true, 1, true, 1},
        {"/usr/lib", true, 1, true, 1},
        {"//server/share/x", true, 2, true, 14},
        {"//server", true, 2, true, 8},
        {"///x", true, 1, true, 2},
        {"\\x", false, 0, true, 1},
        {"\\\\server\\share\\x", false, 0, true, 14},
        {"C:/x", true, 3, true, 3},
        {"c:\\x", false, 0, true, 3},
        {"C:", true, 2, true, 2},
        {"C:x", false, 0, true, 2},   // drive-relative on Windows, a name on POSIX
        {"1:/x", false, 0, false, 0},  // not a drive letter
        {"x:", true, 2, true, 2},
        {"~/x", false, 0, false, 0},
    };
    for (const Case &c : cases) {
        Str p = str_cstr(c.path);
        EXPECT_EQ(path_is_absolute(p, PATH_POSIX), c.posix_absolute) << c.path;
        EXPECT_EQ(path_root_len(p, PATH_POSIX), c.posix_root) << c.path;
        EXPECT_EQ(path_is_absolute(p, PATH_WINDOWS), c.windows_absolute) << c.path;
        EXPECT_EQ(path_root_len(p, PATH_WINDOWS), c.windows_root) << c.path;
    }
}

TEST(PathText, TrailingSlashesInBothStyles) {
    struct Case {
        const char *path;
        PathStyle style;
        const char *trimmed, *kept_one, *one_slash, *to_root;
    } cases[] = {
        {"a/b", PATH_POSIX, "a/b", "a/b", "a/b/", "a/b"},
        {"a/b//", PATH_POSIX, "a/b", "a/b", "a/b/", "a/b"},
        {"/", PATH_POSIX, "", "/", "/", "/"},
        {"///", PATH_POSIX, "", "/", "/", "/"},
        {"", PATH_POSIX, "", "", "/", ""},
        {"C:/", PATH_POSIX, "C:", "C:", "C:/", "C:/"},
        {"a\\", PATH_POSIX, "a\\", "a\\", "a\\/", "a\\"},  // a backslash is part of the name
        {"a\\/\\", PATH_WINDOWS, "a", "a", "a/", "a"},
        {"\\", PATH_WINDOWS, "", "\\", "/", "\\"},
        {"C:\\src\\proj\\", PATH_WINDOWS, "C:\\src\\proj", "C:\\src\\proj", "C:\\src\\proj/", "C:\\src\\proj"},
        {"C:\\", PATH_WINDOWS, "C:", "C:", "C:/", "C:\\"},
        {"//server/share/", PATH_WINDOWS, "//server/share", "//server/share", "//server/share/", "//server/share"},
    };
    for (const Case &c : cases) {
        Str p = str_cstr(c.path);
        EXPECT_EQ(from_str(path_trim_slashes(p, c.style)), c.trimmed) << c.path;
        EXPECT_EQ(from_str(path_trim_slashes_keep_one(p, c.style)), c.kept_one) << c.path;
        EXPECT_EQ(from_str(path_trim_slashes_to_root(p, c.style)), c.to_root) << c.path;
        std::string buf(c.path);
        u64 len = buf.size();
        buf.resize(len + 2, '#');
        u64 n = path_end_with_slash(buf.data(), len, c.style);
        EXPECT_EQ(std::string(buf.data(), n), c.one_slash) << c.path;
        EXPECT_EQ(buf[n], 0) << c.path;
        StrBuf b = strbuf_from_str(p);
        strbuf_end_with_slash(&b, c.style);
        EXPECT_EQ(from_str(strbuf_str(&b)), c.one_slash) << c.path;
        EXPECT_EQ(b.data[b.len], 0) << c.path;
        os_free(b.data);
    }
}

TEST(PathText, Utf16ToUtf8) {
    struct Case {
        std::string bytes;
        bool big_endian;
        std::string want;
    } cases[] = {
        {std::string("a\0\xE9\0", 4), false, "a\xC3\xA9"},
        {std::string("\0a\0\xE9", 4), true, "a\xC3\xA9"},
        {std::string("\xAC\x20", 2), false, "\xE2\x82\xAC"},                 // U+20AC
        {std::string("\x3D\xD8\x00\xDE", 4), false, "\xF0\x9F\x98\x80"},     // a surrogate pair
        {std::string("\x00\xDE" "a\0", 4), false, "\xEF\xBF\xBD" "a"},       // a lone low surrogate
        {std::string("\x3D\xD8", 2), false, "\xEF\xBF\xBD"},                 // a high one at the end
        {std::string("a\0b", 3), false, "a"},                                // an odd byte is dropped
        {std::string(), false, ""},
    };
    for (const Case &c : cases) {
        StrBuf b = utf16_to_utf8((const u8 *)c.bytes.data(), c.bytes.size(), c.big_endian);
        EXPECT_EQ(from_str(strbuf_str(&b)), c.want);
        os_free(b.data);
    }
}

// Paths are shown the system's way: backslashes on Windows, as they are
// elsewhere; clean_path_text takes either back to the slashes kept inside,
// so what is shown, copied and typed again names the same path.
TEST(PathText, ShownTheSystemsWayAndReadBackEitherWay) {
    struct Case {
        const char *path, *windows;
    } cases[] = {
        {"C:/src/trawlix/", "C:\\src\\trawlix\\"},
        {"//server/share/x", "\\\\server\\share\\x"},
        {"/", "\\"},
        {"C:", "C:"},
        {"name", "name"},
        {"", ""},
        {"/home/u/my tr\xC3\xA9" "e/", "\\home\\u\\my tr\xC3\xA9" "e\\"},
    };
    Arena &arena = frame_arena;
    for (const Case &c : cases) {
        Str p = str_cstr(c.path);
        EXPECT_EQ(from_str(path_shown(&arena, p, PATH_POSIX)), c.path);
        EXPECT_EQ(path_shown(&arena, p, PATH_POSIX).data, p.data) << "POSIX shows the text itself";
        Str w = path_shown(&arena, p, PATH_WINDOWS);
        EXPECT_EQ(from_str(w), c.windows) << c.path;
        EXPECT_EQ(from_str(p), c.path) << "the path itself is left alone";
        std::string in_place(c.path);
        path_show_in_place(in_place.data(), in_place.size(), PATH_WINDOWS);
        EXPECT_EQ(in_place, c.windows);
        // Typed or pasted back, the shown form is the path again.
        std::string back(c.windows);
        EXPECT_EQ(from_str(clean_path_text(back.data(), back.size(), true, true)), c.path) << c.windows;
    }
    // An arena with no room shows the path as it is rather than nothing.
    Arena none{};
    EXPECT_EQ(from_str(path_shown(&none, STR_LIT("C:/x"), PATH_WINDOWS)), "C:/x");
}
