#include <gtest/gtest.h>

#include "platform/os.h"
#include "platform/posix/posix_user_folders.h"
#include "test_support.h"

TEST(UserFolders, XdgBaseDirectoriesWithTheirDefaults) {
    struct Case {
        const char *xdg, *home, *want;
    } cases[] = {
        {"/x/cfg", "/home/u", "/x/cfg/trawlix/"},
        {"/x/cfg//", "/home/u", "/x/cfg/trawlix/"},
        {nullptr, "/home/u", "/home/u/.config/trawlix/"},
        {"", "/home/u/", "/home/u/.config/trawlix/"},
        {"relative/cfg", "/home/u", "/home/u/.config/trawlix/"},  // a relative value counts as unset
        {nullptr, nullptr, ""},
        {nullptr, "not/absolute", ""},
    };
    for (const Case &c : cases) {
        Str got = xdg_user_folder(c.xdg, c.home, ".config");
        EXPECT_EQ(from_str(got), c.want) << (c.xdg ? c.xdg : "(unset)") << " " << (c.home ? c.home : "(unset)");
        os_free((void *)got.data);
    }
}
