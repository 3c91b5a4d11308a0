// The Win32 file, path, executable, command-line, thread and clock services,
// run under Wine or Windows.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "core/buffers.h"
#include "platform/win32/win32_internal.h"
#include "test_support.h"

namespace fs = std::filesystem;

// Child mode: started by the command tests below with TRAWLIX_CHILD_OUT set,
// the test binary only writes its command line, as os_command_line gives it,
// to that file and ends before any test runs.
static const bool child_mode = [] {
    char out[1024];
    DWORD n = GetEnvironmentVariableA("TRAWLIX_CHILD_OUT", out, sizeof(out));
    if (n == 0 || n >= sizeof(out)) return false;
    SetEnvironmentVariableA("TRAWLIX_CHILD_OUT", nullptr);
    Str line = os_command_line();
    ExitProcess(os_write_file(str_cstr(out), line.data, (u32)line.len) == 0 ? 0 : 1);
    return true;
}();

static std::string utf8(const wchar_t *w) {
    char buf[4096];
    i32 n = win32_to_utf8(w, -1, buf, sizeof(buf) - 1);
    return std::string(buf, (size_t)n);
}

static std::string windows_path(std::string p) {
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}

TEST(Win32Text, PathConversionLimitIs1024Units) {
    struct Case {
        std::string piece;
        int units_each;
    };
    // One-unit ASCII, one-unit three-byte U+20AC, two-unit four-byte U+1F600.
    const Case cases[] = {{"a", 1}, {"\xE2\x82\xAC", 1}, {"\xF0\x9F\x98\x80", 2}};
    for (const Case &c : cases) {
        std::string fits, over;
        for (int u = 0; u < WIN32_PATH_UNITS; u += c.units_each) fits += c.piece;
        over = fits + c.piece;
        wchar_t out[WIN32_PATH_UNITS + 1];
        EXPECT_TRUE(win32_wide_path(to_str(fits), out)) << c.piece;
        EXPECT_EQ(wcslen(out), (size_t)WIN32_PATH_UNITS);
        EXPECT_FALSE(win32_wide_path(to_str(over), out)) << c.piece;
        EXPECT_EQ(out[0], 0);
    }
    wchar_t out[WIN32_PATH_UNITS + 1];
    EXPECT_FALSE(win32_wide_path(Str{0, nullptr}, out));
    EXPECT_FALSE(win32_wide_path(Str{3, "a\0b"}, out));  // a NUL would shorten the path
    char back[8];
    EXPECT_EQ(win32_to_utf8(L"\x20AC", -1, back, 2), 0);  // three bytes do not fit in two
    EXPECT_EQ(win32_to_utf8(L"\x20AC", -1, back, 3), 3);
}

// The padding and the failures are tested for every platform; here, the
// Windows form of a path.
TEST(Win32Files, ReadTakesBackslashes) {
    TempDir d;
    d.write("empty", "");
    FileContents e = os_read_entire_file(to_str(windows_path(d.path() + "empty")));
    ASSERT_NE(e.data, nullptr);
    EXPECT_EQ(e.size, 0u);
    for (int i = 0; i < FILE_PADDING; i++) EXPECT_EQ(e.data[i], 0);
    os_free_file_contents(&e);
}

TEST(Win32Files, ReadWhileAnotherProgramWritesTheFile) {
    TempDir d;
    d.write("busy.txt", "still here");
    std::wstring w = fs::path(d.path() + "busy.txt").wstring();
    HANDLE writer = CreateFileW(w.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    FileContents f = os_read_entire_file(to_str(d.path() + "busy.txt"));
    EXPECT_EQ(f.size, 10u);
    os_free_file_contents(&f);
    CloseHandle(writer);
    // A file held open without sharing is skipped.
    HANDLE locked = CreateFileW(w.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    FileContents g = os_read_entire_file(to_str(d.path() + "busy.txt"));
    EXPECT_EQ(g.data, nullptr);
    CloseHandle(locked);
}

static int entry_count(const std::string &folder) {
    int n = 0;
    for (auto &e : fs::directory_iterator(folder)) (void)e, n++;
    return n;
}

// Replacing and the failures are tested for every platform; here, the
// Windows forms of a path.
TEST(Win32Files, WriteTakesBackslashes) {
    TempDir d;
    std::string p = d.path() + "f.txt";
    EXPECT_EQ(os_write_file(to_str(windows_path(p)), "abc", 3), 0);
    EXPECT_EQ(read_file_text(p), "abc");
    // A folder that does not exist: 1, and nothing is created.
    EXPECT_EQ(os_write_file(to_str(d.path() + "no\\f.txt"), "x", 1), 1);
    EXPECT_FALSE(fs::exists(d.path() + "no"));
    EXPECT_EQ(entry_count(d.path()), 1);  // no temporary file left behind
}

TEST(Win32Files, WriteThatCannotReplaceKeepsTheOldFile) {
    TempDir d;
    std::string p = d.path() + "kept.txt";
    d.write("kept.txt", "old bytes");
    // Another program holds the file open and does not allow it to be
    // replaced: the old bytes stay whole and no temporary file is left.
    std::wstring w = fs::path(p).wstring();
    HANDLE reader = CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    EXPECT_EQ(os_write_file(to_str(p), "new", 3), 1);
    CloseHandle(reader);
    EXPECT_EQ(read_file_text(p), "old bytes");
    EXPECT_EQ(entry_count(d.path()), 1);
    EXPECT_EQ(os_write_file(to_str(p), "new", 3), 0);
    EXPECT_EQ(read_file_text(p), "new");
}

// A write that fails part-way (the disk is full): 3, the old file stays
// whole and the temporary file is removed. A full disk is a small tmpfs that
// windows.sh mounts on the host when it may (Wine shows it as a folder).
TEST(Win32Files, WriteOnAFullDiskReportsAFailedWriteAndKeepsTheOldFile) {
    char folder[1024];
    DWORD n = GetEnvironmentVariableA("TRAWLIX_FULL_DISK", folder, sizeof(folder));
    if (n == 0 || n >= sizeof(folder)) GTEST_SKIP() << "no small disk to fill here";
    std::string dir = std::string(folder) + "\\";
    std::string p = dir + "saved.txt";
    ASSERT_EQ(os_write_file(to_str(p), "old bytes", 9), 0);
    std::string big(256 * 1024, 'x');  // more than the disk holds
    EXPECT_EQ(os_write_file(to_str(p), big.data(), (u32)big.size()), 3);
    EXPECT_EQ(read_file_text(p), "old bytes");
    EXPECT_EQ(entry_count(dir), 1);
    EXPECT_EQ(os_write_file(to_str(p), "new", 3), 0);  // room again once the temporary is gone
    EXPECT_EQ(read_file_text(p), "new");
    DeleteFileA(p.c_str());
}

TEST(Win32Files, PathExistsForFilesFoldersAndEveryForm) {
    TempDir d;
    d.write("x/y.txt", "1");
    std::string ok[] = {d.path() + "x", d.path() + "x/", windows_path(d.path() + "x\\"), d.path() + "x/y.txt",
                        windows_path(d.path() + "x/y.txt"), "C:/", "C:\\"};
    for (const std::string &p : ok) EXPECT_TRUE(os_path_exists(to_str(p))) << p;
    std::string missing[] = {d.path() + "z", d.path() + "x/z.txt", "", d.path() + std::string(1100, 'a')};
    for (const std::string &p : missing) EXPECT_FALSE(os_path_exists(to_str(p))) << p;
}

static std::string on_disk(const std::string &p) {
    StrBuf out{};
    EXPECT_TRUE(os_path_on_disk(to_str(p), &out)) << p;
    std::string s = from_str(strbuf_str(&out));
    os_free(out.data);
    return s;
}
static std::string in_case(std::string p, bool upper) {
    for (char &c : p) c = (char)(upper ? toupper((unsigned char)c) : tolower((unsigned char)c));
    return p;
}

// A folder typed in another case comes back as it is stored: each part
// that exists, the drive letter in capitals; the rest as typed.
TEST(Win32Files, PathOnDiskGivesTheStoredCaseOfEachPart) {
    TempDir d;
    d.write("Src/Proj/Main.c", "1");
    std::string root = on_disk(d.path());  // the temporary folder's own spelling
    ASSERT_EQ(in_case(root, false), in_case(d.path(), false));
    struct Case {
        std::string typed, want;
    } cases[] = {
        {in_case(d.path(), true) + "SRC/PROJ/", root + "Src/Proj/"},
        {in_case(d.path(), false) + "src/proj", root + "Src/Proj"},
        {in_case(d.path(), false) + "src/proj/main.C", root + "Src/Proj/Main.c"},
        {d.path() + "src/NoSuch/proj", root + "Src/NoSuch/proj"},  // from a missing part on, as typed
        {d.path() + "S*c/proj/", root + "S*c/proj/"},             // a wildcard is no name
        {d.path() + "sr?/proj/", root + "sr?/proj/"},
        {windows_path(d.path()) + "src\\proj\\", windows_path(root) + "Src\\Proj\\"},
        {"c:/", "C:/"},
        {"relative/src", "relative/src"},
        {"", ""},
    };
    for (const Case &c : cases) EXPECT_EQ(on_disk(c.typed), c.want) << c.typed;
}

TEST(Win32Files, PathOf1024UnitsWorksAndLongerOnesTakeTheLongForm) {
    TempDir d;
    d.write("sub/f.txt", "1");
    // Repeated separators inside a path name the same place; they pad the
    // path to the exact length to be tested.
    std::string base = d.path();
    base.pop_back();
    auto padded = [&](size_t units) { return base + std::string(units - base.size() - 3, '/') + "sub"; };
    EXPECT_TRUE(fs::exists(padded(300)));
    if (!os_path_exists(to_str(padded(300)))) GTEST_SKIP() << "the system does not collapse repeated separators";
    EXPECT_TRUE(os_path_exists(to_str(padded(1024))));
    // Past the short form the long one is used, its repeated separators merged.
    EXPECT_TRUE(os_path_exists(to_str(padded(1025))));
    EXPECT_TRUE(os_path_exists(to_str(padded(5000))));
    // The listing's pattern adds "/*": 1022 units of folder fit the short
    // form, 1023 and more take the long one.
    int seen = 0;
    auto count = [](void *c, Str, Str, u64, bool) { return ++*(int *)c, true; };
    for (size_t units : {1022, 1023, 5000}) {
        seen = 0;
        os_list_folder(to_str(padded(units)), FolderEntryCallback{count, &seen});
        EXPECT_EQ(seen, 1) << units;
    }
}

TEST(Win32Exe, FolderAndNameOfTheTestProgram) {
    wchar_t module[2048];
    GetModuleFileNameW(nullptr, module, 2048);
    std::string full = utf8(module);
    for (char &c : full)
        if (c == '\\') c = '/';
    Str folder = os_exe_folder();
    Str name = os_exe_name();
    EXPECT_EQ(from_str(name), "trawlix_tests.exe");
    EXPECT_EQ(from_str(folder) + from_str(name), full);
    ASSERT_GE(folder.len, 4u);
    EXPECT_EQ(folder.data[folder.len - 1], '/');
    EXPECT_NE(folder.data[folder.len - 2], '/');
    EXPECT_EQ(memchr(folder.data, '\\', folder.len), nullptr);
    EXPECT_EQ(folder.data[folder.len], 0);
    EXPECT_EQ(name.data[name.len], 0);
    EXPECT_EQ(os_exe_folder().data, folder.data);  // computed once
    EXPECT_EQ(os_exe_name().data, name.data);
}

static std::string run_child(const std::wstring &command_line_tail, bool through_os_run_command) {
    TempDir d;
    std::string out = d.path() + "line.txt";
    SetEnvironmentVariableA("TRAWLIX_CHILD_OUT", windows_path(out).c_str());
    wchar_t module[2048];
    GetModuleFileNameW(nullptr, module, 2048);
    std::wstring line = L"\"" + std::wstring(module) + L"\"" + command_line_tail;
    if (through_os_run_command) {
        char buf[8192];
        i32 n = win32_to_utf8(line.c_str(), -1, buf, sizeof(buf) - 1);
        os_run_command(Str{(u64)n, buf});
    } else {
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        PROCESS_INFORMATION pi{};
        std::wstring copy = line;
        if (CreateProcessW(nullptr, copy.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
            WaitForSingleObject(pi.hProcess, 30000);
            CloseHandle(pi.hThread);
            CloseHandle(pi.hProcess);
        }
    }
    SetEnvironmentVariableA("TRAWLIX_CHILD_OUT", nullptr);
    // os_run_command does not wait: the file appears when the child is done.
    for (int i = 0; i < 300 && !fs::exists(out); i++) Sleep(100);
    Sleep(100);
    return fs::exists(out) ? read_file_text(out) : std::string("(no child output)");
}

TEST(Win32CommandLine, WideLineArrivesAsUtf8WithoutTrailingSpaces) {
    std::string line = run_child(L" \"C:\\Dossier \x00E9t\x00E9\\\" -requ\x00EAte \x20AC\xD83D\xDE00   ", false);
    wchar_t module[2048];
    GetModuleFileNameW(nullptr, module, 2048);
    std::string expected = "\"" + utf8(module) +
                           "\" \"C:\\Dossier \xC3\xA9t\xC3\xA9\\\" -requ\xC3\xAAte \xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(line, expected);
}

TEST(Win32Commands, RunCommandStartsADetachedProcess) {
    std::string line = run_child(L" -x", true);
    wchar_t module[2048];
    GetModuleFileNameW(nullptr, module, 2048);
    EXPECT_EQ(line, "\"" + utf8(module) + "\" -x");
    os_run_command(Str{0, nullptr});                       // nothing to start
    os_run_command(STR_LIT("C:/no/such/program.exe -x"));  // not reported
}

TEST(Win32Threads, ThreadAndLockShareACounter) {
    static OsLock lock;
    static std::atomic<int> done;
    static int counter;
    os_lock_init(&lock);
    done = 0;
    counter = 0;
    auto routine = [](OsThread *t) {
        for (u64 i = 0; i < t->argument; i++) {
            os_lock_enter(&lock);
            os_lock_enter(&lock);  // a holder may enter again
            counter++;
            os_lock_leave(&lock);
            os_lock_leave(&lock);
        }
        done = 1;
    };
    OsThread *t = os_start_thread(routine, 100000);
    ASSERT_NE(t, nullptr);
    EXPECT_NE(t->handle, 0u);
    for (int i = 0; i < 100000; i++) {
        os_lock_enter(&lock);
        counter++;
        os_lock_leave(&lock);
    }
    for (int i = 0; i < 1000 && !done; i++) os_sleep_ms(10);
    ASSERT_TRUE(done);
    EXPECT_EQ(counter, 200000);
}

TEST(Win32Clock, TicksToMicroseconds) {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    EXPECT_EQ(os_ticks_to_us((u64)f.QuadPart), 1000000u);
    EXPECT_EQ(os_ticks_to_us(0), 0u);
    u64 a = os_now_ticks();
    os_sleep_ms(20);
    u64 us = os_ticks_to_us(os_now_ticks() - a);
    EXPECT_GE(us, 19000u);
}

TEST(Win32Memory, ReserveCommitAndHeap) {
    EXPECT_EQ(os_page_size() % 4096, 0u);
    EXPECT_GE(os_physical_memory(), (u64)64 << 20);
    u8 *p = (u8 *)os_reserve((u64)1 << 30);
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(os_commit(p, 1 << 20));
    p[0] = 1;
    p[(1 << 20) - 1] = 2;
    u8 *z = (u8 *)os_alloc_zeroed(1000);
    ASSERT_NE(z, nullptr);
    for (int i = 0; i < 1000; i++) ASSERT_EQ(z[i], 0);
    z[999] = 7;
    z = (u8 *)os_realloc(z, 100000);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z[999], 7);
    os_free(z);
    os_free(nullptr);
    void *fresh = os_realloc(nullptr, 16);
    EXPECT_NE(fresh, nullptr);
    os_free(fresh);
}

// Fallback fonts: the same list for every code, in the Windows folder's
// Fonts, with slashes; Segoe UI first and the CJK fonts among them.
TEST(Win32Fonts, FallbackFontFilesLieInTheWindowsFontsFolder) {
    wchar_t wide[MAX_PATH];
    UINT units = GetWindowsDirectoryW(wide, MAX_PATH);
    ASSERT_GT(units, 0u);
    char folder[MAX_PATH * 3];
    i32 n = win32_to_utf8(wide, (i32)units, folder, (i32)sizeof(folder) - 1);
    ASSERT_GT(n, 0);
    std::string fonts(folder, (size_t)n);
    for (char &c : fonts)
        if (c == '\\') c = '/';
    fonts += "/Fonts/";
    auto list = [](u32 code) {
        std::vector<std::string> out;
        os_font_files_for_code_point(
            code,
            [](void *context, Str path) {
                ((std::vector<std::string> *)context)->push_back(from_str(path));
                return true;
            },
            &out);
        return out;
    };
    std::vector<std::string> files = list(0x65E5);
    ASSERT_GE(files.size(), 5u);
    EXPECT_EQ(files[0], fonts + "segoeui.ttf");
    EXPECT_EQ(files[2], fonts + "msyh.ttc");
    for (const std::string &f : files) EXPECT_EQ(f.find('\\'), std::string::npos) << f;
    EXPECT_EQ(list('a'), files);
    // Returning false stops the list.
    int calls = 0;
    os_font_files_for_code_point(
        0x65E5,
        [](void *context, Str) {
            ++*(int *)context;
            return false;
        },
        &calls);
    EXPECT_EQ(calls, 1);
}
