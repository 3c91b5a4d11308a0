// The window's title names the folder searched and the one it lies in, the
// home folder as "~" on Linux and backslashes on Windows, and is set again
// only when the path changes.
#include <gtest/gtest.h>

#include <string>

#include "core/arena.h"
#include "core/version.h"
#include "test_support.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"
#include "ui/window_title.h"

namespace {
const std::string app = "Trawlix " TRAWLIX_VERSION_TEXT, dash = " \xE2\x80\x94 ";
std::string title(const char *path, const char *home, bool backslashes = false) {
    return from_str(window_title_text(&frame_arena, str_cstr(path), str_cstr(home), backslashes));
}
}  // namespace

TEST(WindowTitle, NamesTheFolderAndTheOneItLiesIn) {
    struct Case {
        const char *path, *home;
        bool backslashes;
        std::string want;
    } cases[] = {
        {"/home/u/code/project/src", "/home/u/", false, "src" + dash + "~/code/project" + dash + app},
        {"/home/u/code/project/src/", "/home/u/", false, "src" + dash + "~/code/project" + dash + app},
        {"/home/u/proj", "/home/u/", false, "proj" + dash + "~" + dash + app},
        {"/home/u", "/home/u/", false, "~" + dash + app},
        {"/home/u/", "/home/u/", false, "~" + dash + app},
        {"/home/uv/x", "/home/u/", false, "x" + dash + "/home/uv" + dash + app},  // not below the home folder
        {"/usr/include", "/home/u/", false, "include" + dash + "/usr" + dash + app},
        {"/usr", "/home/u/", false, "usr" + dash + "/" + dash + app},
        {"/", "/home/u/", false, "/" + dash + app},
        {"", "/home/u/", false, app},
        {"~/code", "/home/u/", false, "code" + dash + "~" + dash + app},  // as typed, before it is accepted
        {"proj", "/home/u/", false, "proj" + dash + app},
        {"/srv/日本/テスト", "", false, "テスト" + dash + "/srv/日本" + dash + app},
        {"C:/src/proj", "", true, "proj" + dash + "C:\\src" + dash + app},
        {"C:/src/proj/", "", true, "proj" + dash + "C:\\src" + dash + app},
        {"C:/src", "", true, "src" + dash + "C:\\" + dash + app},
        {"C:/", "", true, "C:\\" + dash + app},
        {"//server/share/dir", "", true, "dir" + dash + "\\\\server\\share" + dash + app},
    };
    for (const Case &c : cases) EXPECT_EQ(title(c.path, c.home, c.backslashes), c.want) << c.path;
}

namespace {
struct WindowTitleTest : UiTest {};

// A folder as this platform's title shows it.
std::string shown(std::string folder) {
#ifdef _WIN32
    for (char &c : folder)
        if (c == '/') c = '\\';
#endif
    return folder;
}
}  // namespace

// Set after a frame whenever the path field's text changes; the same text
// sets nothing and takes nothing from the frame arena.

TEST_F(WindowTitleTest, FollowsThePath) {
    MemoryWindow w(400, 200, 96);
    ui->title_made = false;
    set_field(&ui->path_field, "/srv/data/logs");
    window_title_update(&w.window);
    EXPECT_EQ(from_str(strbuf_str(&ui->title_text)), "logs" + dash + shown("/srv/data") + dash + app);
    u64 used = frame_arena.used;
    window_title_update(&w.window);
    EXPECT_EQ(frame_arena.used, used);
    set_field(&ui->path_field, "/srv/data");
    window_title_update(&w.window);
    EXPECT_EQ(from_str(strbuf_str(&ui->title_text)), "data" + dash + shown("/srv") + dash + app);
    set_field(&ui->path_field, "");
    window_title_update(&w.window);
    EXPECT_EQ(from_str(strbuf_str(&ui->title_text)), app);
}
