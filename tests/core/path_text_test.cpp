#include <gtest/gtest.h>

#include "core/arena.h"
#include "core/text.h"
#include "platform/os.h"
#include "test_support.h"

TEST(PathText, AbsolutePathAgainstAFolder) {
    struct Case {
        const char *folder, *path, *want;
    } cases[] = {
        {"/home/u/", ".", "/home/u"},
        {"/home/u/", "./", "/home/u/"},
        {"/home/u/", "src", "/home/u/src"},
        {"/home/u/", "src/./a/../b/", "/home/u/src/b/"},
        {"/home/u/", "..", "/home"},
        {"/home/u/", "../../../..", "/"},
        {"/", ".", "/"},
        {"/home/u/", "a//b", "/home/u/a/b"},
        {"/home/u/", "/abs/./kept", "/abs/./kept"},  // an absolute path is used as given
        {"C:/work/", "proj", "C:/work/proj"},
        {"C:/work/", "../..", "C:/"},
        {"//server/share/", "x/..", "//server/share"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(from_str(absolute_path(&frame_arena, str_cstr(c.folder), str_cstr(c.path))), c.want)
            << c.folder << " + " << c.path;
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
