#include <gtest/gtest.h>

#include "config/portable.h"
#include "platform/os.h"
#include "test_support.h"

TEST(Portable, NameTable) {
    struct Case {
        const char *name;
        bool want;
    } cases[] = {
        {"app-portable.exe", true},
        {"PORTABLE.exe", true},
        {"MyPortableTool.exe", true},
        {"trawlix-portable", true},
        {"portable", true},
        {"xxportablexx", true},
        {"port-able.exe", false},
        {"app.exe", false},
        {"portabl", false},
        {"portabl.exe", false},
        {"", false},
        {"trawlix", false},
    };
    for (const Case &c : cases) EXPECT_EQ(name_is_portable(str_cstr(c.name)), c.want) << c.name;
    // A name shorter than the word, even with the word's start in it.
    EXPECT_FALSE(name_is_portable(Str{7, "portable"}));
}

TEST(Portable, DecidedFromTheExecutableNameOnly) {
    // The test binary's name holds no "portable", whatever its folder is called.
    decide_portable();
    EXPECT_EQ(portable, name_is_portable(os_exe_name()));
    EXPECT_FALSE(portable);
}
