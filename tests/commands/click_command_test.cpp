#include <gtest/gtest.h>

#include <vector>

#include "commands/click_command.h"
#include "core/command_args.h"
#include "core/text.h"
#include "test_support.h"

namespace {

struct Hit {
    SearchFile file;
    SearchHit hit;
};

Hit make_hit(const char *folder, const char *name, i32 line = 12, i32 column = 5, i32 byte = 3456) {
    Hit h{};
    h.file.folder = str_cstr(folder);
    h.file.name = str_cstr(name);
    h.hit.line = line;
    h.hit.column = column;
    h.hit.byte_offset = byte;
    return h;
}

// The whole-line expansion, as the Windows build starts it.
std::string expand(const std::string &templ, const Hit &h) {
    StrBuf b{};
    strbuf_set(&b, to_str(templ));
    expand_click_command(&b, &h.file, &h.hit, false);
    std::string out = from_str(strbuf_str(&b));
    os_free(b.data);
    return out;
}

std::vector<std::string> to_vector(DynArray *args) {
    std::vector<std::string> out;
    for (i64 i = 0; i < args->count; i++) out.push_back(from_str(strbuf_str((StrBuf *)array_at(args, sizeof(StrBuf), i))));
    free_command_args(args);
    return out;
}

std::vector<std::string> split(const std::string &line) {
    DynArray args = array_make(sizeof(StrBuf), 2);
    split_command_line(to_str(line), &args);
    return to_vector(&args);
}

// The split-then-expand form, as the POSIX build starts it.
std::vector<std::string> click_args(const std::string &templ, const Hit &h) {
    DynArray args = array_make(sizeof(StrBuf), 2);
    click_command_args(to_str(templ), &h.file, &h.hit, &args);
    return to_vector(&args);
}

const char *const windows_left =
    "\"C:/Program Files/Sublime Text/sublime_text.exe\" \"{trwx_file_folder}/{trwx_file_name}\":{trwx_row}:{trwx_column}";
const char *const windows_right = "explorer /select,\"{trwx_file_folder_bs}\\{trwx_file_name}\"";

}  // namespace

TEST(ClickCommand, ExpansionTable) {
    Hit h = make_hit("C:/src/sub/", "main.c");
    struct Case {
        const char *templ;
        const char *want;
    } cases[] = {
        // A separator written after a folder is not doubled: explorer
        // /select, finds no "C:\\src\\sub\\\\main.c".
        {windows_right, "explorer /select,\"C:\\src\\sub\\main.c\""},
        {"explorer /select,\"{trwx_file_folder_bs}{trwx_file_name}\"", "explorer /select,\"C:\\src\\sub\\main.c\""},
        {windows_left, "\"C:/Program Files/Sublime Text/sublime_text.exe\" \"C:/src/sub/main.c\":12:5"},
        {"{trwx_file_folder}//x {trwx_file_folder_bs}/x {trwx_file_name}/x", "C:/src/sub//x C:\\src\\sub\\/x main.c/x"},
        {"notepad.exe", "notepad.exe"},
        {"x {TRWX_ROW} {trwx_nope} {trwx_row", "x {TRWX_ROW} {trwx_nope} {trwx_row"},
        {"{trwx_row}{trwx_row} {trwx_row}", "1212 12"},
        {"{{trwx_row}}", "{12}"},
        {"{trwx_byte}|{trwx_column}|{trwx_file_name}|{trwx_file_folder}", "3456|5|main.c|C:/src/sub/"},
        {"{trwx_file_folder_bs}", "C:\\src\\sub\\"},
        {"{", "{"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(expand(c.templ, h), c.want) << c.templ;

    // Inserted text is never looked into: a folder named like a placeholder.
    Hit odd = make_hit("/x/{trwx_row}/", "{trwx_file_name}");
    EXPECT_EQ(expand("{trwx_file_folder}{trwx_file_name} {trwx_row}", odd), "/x/{trwx_row}/{trwx_file_name} 12");
    EXPECT_EQ(expand("{trwx_file_folder_bs}", odd), "\\x\\{trwx_row}\\");
    // Large and negative numbers.
    Hit big = make_hit("/", "f", 2147483647, 1, -1);
    EXPECT_EQ(expand("{trwx_row}:{trwx_column}:{trwx_byte}", big), "2147483647:1:-1");
}

TEST(ClickCommand, ArgumentsKeepHostileNamesWhole) {
    const char *hostile = "a \"b\" c $(touch pwned) `touch pwned2`; x' -rf.txt";
    Hit h = make_hit("/home/u/my \"src\" $(x)/", hostile, 7, 3);
    std::string path = std::string("/home/u/my \"src\" $(x)/") + hostile;
    struct Case {
        const char *templ;
        std::vector<std::string> want;
    } cases[] = {
        {"prog \"{trwx_file_folder}{trwx_file_name}\" {trwx_row}:{trwx_column}", {"prog", path, "7:3"}},
        {"prog {trwx_file_folder}{trwx_file_name}", {"prog", path}},
        {"prog --file={trwx_file_name} -n", {"prog", std::string("--file=") + hostile, "-n"}},
        {"xdg-open \"{trwx_file_folder}\"", {"xdg-open", "/home/u/my \"src\" $(x)/"}},
        {"\"/opt/my editor/ed\" +{trwx_row} \"{trwx_file_folder}{trwx_file_name}\"", {"/opt/my editor/ed", "+7", path}},
    };
    for (const Case &c : cases) EXPECT_EQ(click_args(c.templ, h), c.want) << c.templ;

    // A name or folder with a leading dash at the start of an argument
    // cannot read as an option.
    Hit dash = make_hit("-dir/", "-rf");
    EXPECT_EQ(click_args("rm {trwx_file_name} {trwx_file_folder} x{trwx_file_name}", dash),
              (std::vector<std::string>{"rm", "./-rf", "./-dir/", "x-rf"}));
    EXPECT_EQ(click_args("e {trwx_file_folder}{trwx_file_name}", dash), (std::vector<std::string>{"e", "./-dir/-rf"}));
    EXPECT_EQ(click_args("e {trwx_file_folder_bs}", dash), (std::vector<std::string>{"e", ".\\-dir\\"}));
}

TEST(ClickCommand, OrdinaryNamesGiveExactlyTheWholeLineExpansion) {
    const char *templates[] = {
        windows_left,
        windows_right,
        "xdg-open \"{trwx_file_folder}{trwx_file_name}\"",
        "code -g \"{trwx_file_folder}{trwx_file_name}\":{trwx_row}:{trwx_column}",
        "subl {trwx_file_folder}{trwx_file_name}:{trwx_row}:{trwx_column}",
        "kate -l {trwx_row} -c {trwx_column} \"{trwx_file_folder}{trwx_file_name}\"",
        "x {TRWX_ROW} {trwx_byte}{ {trwx_file_folder_bs}",
        "",
    };
    Hit hits[] = {make_hit("/home/u/src/", "main.c"), make_hit("C:/src/sub/", "a-b_c.txt", 1, 1, 0),
                  make_hit("/", "x", 99999, 512, 123456789)};
    for (const char *t : templates)
        for (const Hit &h : hits) EXPECT_EQ(click_args(t, h), split(expand(t, h))) << t;
}

namespace {
i32 shell_opens = 0;
OsStartReport count_shell_open(Str) {
    shell_opens++;
    return OsStartReport{OS_START_RUNNING, 0};
}
// On Windows the fallback is Notepad, started as a command line: counted
// too, and no command line really starts.
bool count_notepad(Str line) {
    if (from_str(line).rfind("notepad.exe ", 0) == 0) shell_opens++;
    return false;
}
}  // namespace

TEST(ClickCommand, EmptyBufferOrMissingHitStartsNothing) {
    // The desktop's opener is a counter here: a missing program falls back
    // to it, and nothing real may start from a test.
    ClickLaunchers saved = click_launchers;
    click_launchers.open_path = count_shell_open;
    click_launchers.run_command = count_notepad;
    shell_opens = 0;
    Hit h = make_hit("/", "x");
    run_click_command(STR_LIT(""), &h.file, &h.hit);
    EXPECT_EQ(command_buffer.len, 0u);
    Str missing = STR_LIT("trawlix-no-such-program {trwx_row}");
    run_click_command(missing, nullptr, &h.hit);
    run_click_command(missing, &h.file, nullptr);
    EXPECT_EQ(shell_opens, 0);
    run_click_command(missing, &h.file, &h.hit);  // a program that cannot be found: the file is shown
    EXPECT_EQ(shell_opens, 1);
    click_launchers = saved;
}
