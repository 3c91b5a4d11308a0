// The Windows default left click: the first editor found at its install
// path, with fake install paths.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "config/default_editor.h"
#include "config/settings.h"
#include "core/text.h"
#include "test_support.h"

namespace {

std::set<std::string> installed;
bool fake_exists(void *, Str path) { return installed.count(from_str(path)) > 0; }

std::string choose(const EditorFolders &f) {
    StrBuf out{};
    choose_default_left_click(&f, FileExistsTest{fake_exists, nullptr}, &out);
    std::string s = from_str(strbuf_str(&out));
    os_free(out.data);
    return s;
}

}  // namespace

TEST(DefaultEditor, FirstEditorFoundAtItsInstallPath) {
    EditorFolders f{STR_LIT("C:\\Users\\u\\AppData\\Local\\"), STR_LIT("D:\\Apps\\"), STR_LIT("D:\\Apps32\\")};
    const std::string sublime = "C:/Program Files/Sublime Text/sublime_text.exe";
    const std::string code_user = "C:\\Users\\u\\AppData\\Local\\Programs\\Microsoft VS Code\\Code.exe";
    const std::string code_all = "D:\\Apps\\Microsoft VS Code\\Code.exe";
    const std::string npp = "D:\\Apps\\Notepad++\\notepad++.exe";
    const std::string npp32 = "D:\\Apps32\\Notepad++\\notepad++.exe";
    const std::string sublime3 = "D:\\Apps\\Sublime Text 3\\sublime_text.exe";
    const std::string vs = "\" -g \"{trwx_file_folder}{trwx_file_name}:{trwx_row}:{trwx_utf16_column}\"";
    const std::string np = "\" -n{trwx_row} -c{trwx_char_column} \"{trwx_file_folder_bs}{trwx_file_name}\"";
    const std::string st = "\" \"{trwx_file_folder}{trwx_file_name}\":{trwx_row}:{trwx_char_column}";
    struct Case {
        std::set<std::string> present;
        std::string want;
    } cases[] = {
        // Sublime Text at its path: the built-in default (on Windows).
        {{sublime, code_user, npp}, "\"" + sublime + st},
        {{code_user, code_all, npp}, "\"" + code_user + vs},
        {{code_all, npp}, "\"" + code_all + vs},
        {{npp, sublime3}, "\"" + npp + np},
        {{npp32}, "\"" + npp32 + np},
        {{sublime3}, "\"" + sublime3 + st},
        {{}, "notepad.exe \"{trwx_file_folder_bs}{trwx_file_name}\""},
        // Only folders: no editor.
        {{"D:\\Apps\\Microsoft VS Code\\"}, "notepad.exe \"{trwx_file_folder_bs}{trwx_file_name}\""},
    };
    for (const Case &c : cases) {
        installed = c.present;
        EXPECT_EQ(choose(f), c.want) << (c.present.empty() ? "" : *c.present.begin());
    }
#ifdef _WIN32
    EXPECT_EQ("\"" + sublime + st, from_str(default_left_click_cmd));
#endif
    // No %LOCALAPPDATA%: the per-user path is not tried under the root.
    installed = {"Programs\\Microsoft VS Code\\Code.exe"};
    EditorFolders none{Str{0, nullptr}, Str{0, nullptr}, Str{0, nullptr}};
    EXPECT_EQ(choose(none), "notepad.exe \"{trwx_file_folder_bs}{trwx_file_name}\"");
}
