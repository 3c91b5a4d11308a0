// Folder listing, the drive list and the loop rule on Win32.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/win32_internal.h"

#include <winioctl.h>
#include "test_support.h"

namespace fs = std::filesystem;

namespace {
struct Entry {
    std::string folder, name;
    u64 size;
    bool is_folder;
    bool operator<(const Entry &o) const { return name < o.name; }
};
struct Listing {
    std::vector<Entry> entries;
    int stop_after = -1;
};
bool collect(void *context, Str folder, Str name, u64 size, bool is_folder) {
    Listing *l = (Listing *)context;
    l->entries.push_back(Entry{from_str(folder), from_str(name), size, is_folder});
    return l->stop_after < 0 || (int)l->entries.size() < l->stop_after;
}
Listing list(const std::string &folder, int stop_after = -1) {
    Listing l;
    l.stop_after = stop_after;
    os_list_folder(to_str(folder), FolderEntryCallback{collect, &l});
    return l;
}
std::set<std::string> names(const Listing &l) {
    std::set<std::string> s;
    for (const Entry &e : l.entries) s.insert(e.name);
    return s;
}
std::string backslashed(std::string p) {
    for (char &c : p)
        if (c == '/') c = '\\';
    return p;
}
}  // namespace

TEST(Win32Drives, ReportsEveryPresentDriveInOrderAndStops) {
    std::vector<std::string> drives;
    auto fn = [](void *c, Str d) { return ((std::vector<std::string> *)c)->push_back(from_str(d)), true; };
    os_list_drives(DriveCallback{fn, &drives});
    DWORD mask = GetLogicalDrives();
    std::vector<std::string> expected;
    for (int i = 0; i < 26; i++)
        if (mask & (1u << i)) expected.push_back(std::string(1, (char)('A' + i)) + ":/");
    EXPECT_EQ(drives, expected);
    EXPECT_NE(std::find(drives.begin(), drives.end(), "C:/"), drives.end());

    int calls = 0;
    auto first = [](void *c, Str) { return ++*(int *)c, false; };
    os_list_drives(DriveCallback{first, &calls});
    EXPECT_EQ(calls, 1);
    os_list_drives(DriveCallback{nullptr, nullptr});
}

TEST(Win32Folders, EveryFormOfAFolderListsTheSameEntries) {
    TempDir d;
    d.write("a.txt", "hello");
    d.write(".hidden", "12");
    d.write("sub/inner.txt", "x");
    d.mkdir(".git");
    std::string root = d.path();  // "C:/.../trawlix-test-.../"
    std::string bare = root.substr(0, root.size() - 1);
    const std::string forms[] = {bare, root, bare + "//", backslashed(bare), backslashed(root), backslashed(root) + "\\",
                                 bare + "/\\/"};
    for (const std::string &form : forms) {
        Listing l = list(form);
        ASSERT_EQ(l.entries.size(), 4u) << form;
        std::sort(l.entries.begin(), l.entries.end());
        for (const Entry &e : l.entries) EXPECT_EQ(e.folder, root) << form;  // slashes, one at the end
        EXPECT_EQ(l.entries[0].name, ".git");
        EXPECT_TRUE(l.entries[0].is_folder);
        EXPECT_EQ(l.entries[1].name, ".hidden");
        EXPECT_EQ(l.entries[1].size, 2u);
        EXPECT_EQ(l.entries[2].name, "a.txt");
        EXPECT_FALSE(l.entries[2].is_folder);
        EXPECT_EQ(l.entries[2].size, 5u);
        EXPECT_EQ(l.entries[3].name, "sub");
        EXPECT_TRUE(l.entries[3].is_folder);
        EXPECT_EQ(l.entries[3].size, 0u);
    }
    EXPECT_EQ(list(root, 1).entries.size(), 1u);  // false ends the listing
    os_list_folder(to_str(root), FolderEntryCallback{nullptr, nullptr});
}

TEST(Win32Folders, FilesMissingFoldersAndOverlongPathsListNothing) {
    TempDir d;
    d.write("f.txt", "1");
    const std::string paths[] = {d.path() + "f.txt", d.path() + "f.txt/", d.path() + "missing",
                                 d.path() + std::string(1100, 'a'), std::string("C:\0/", 4)};
    for (const std::string &p : paths) EXPECT_TRUE(list(p).entries.empty()) << p;
}

// Paths longer than the short form allows take the long one: a folder
// nested past it is listed, its file read and found, and a share-less
// relative path that long still names nothing.
TEST(Win32Folders, FoldersPastTheShortPathLengthAreListedAndRead) {
    TempDir d;
    std::string folder = d.path();
    std::vector<std::wstring> made;
    auto wide = [](const std::string &s) {
        Win32Path p;
        EXPECT_TRUE(win32_long_path(to_str(s), &p)) << s;
        return std::wstring(p.text ? p.text : L"");
    };
    for (int i = 0; i < 12; i++) {
        folder += std::to_string(100 + i) + std::string(147, 'x') + "/";
        std::wstring w = wide(folder.substr(0, folder.size() - 1));
        ASSERT_TRUE(CreateDirectoryW(w.c_str(), nullptr)) << i;
        made.push_back(w);
    }
    ASSERT_GT(folder.size(), 1500u);
    std::wstring file = wide(folder + "f.txt");
    EXPECT_EQ(file.rfind(L"\\\\?\\", 0), 0u);
    EXPECT_EQ(file.find(L'/'), std::wstring::npos);
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD wrote = 0;
    WriteFile(h, "needle\n", 7, &wrote, nullptr);
    CloseHandle(h);

    Listing l = list(folder);
    ASSERT_EQ(l.entries.size(), 1u);
    EXPECT_EQ(l.entries[0].name, "f.txt");
    EXPECT_EQ(l.entries[0].size, 7u);
    EXPECT_EQ(l.entries[0].folder, folder);
    // The same folder written with backslashes and doubled separators.
    std::string odd = folder;
    std::replace(odd.begin(), odd.end(), '/', '\\');
    odd.insert(d.path().size(), "\\");
    EXPECT_EQ(list(odd).entries.size(), 1u);
    EXPECT_TRUE(os_folder_exists(to_str(folder)));
    EXPECT_TRUE(os_path_exists(to_str(folder + "f.txt")));
    FileContents c = os_read_entire_file(to_str(folder + "f.txt"));
    EXPECT_EQ(std::string((const char *)c.data, c.size), "needle\n");
    os_free_file_contents(&c);
    OsFile f;
    ASSERT_TRUE(os_file_open_read(to_str(folder + "f.txt"), &f));
    char buf[16];
    EXPECT_EQ(os_file_read(&f, buf, sizeof buf), 7);
    os_file_close(&f);
    std::string relative = folder.substr(3);
    EXPECT_TRUE(list(relative).entries.empty());

    EXPECT_TRUE(DeleteFileW(file.c_str()));
    for (size_t i = made.size(); i-- > 0;) EXPECT_TRUE(RemoveDirectoryW(made[i].c_str())) << i;
}

TEST(Win32Folders, DriveRootInEveryForm) {
    Listing reference = list("C:/");
    ASSERT_FALSE(reference.entries.empty());
    for (const char *form : {"C:", "C:/", "C:\\", "C://", "C:\\\\", "c:/"}) {
        Listing l = list(form);
        EXPECT_EQ(names(l), names(reference)) << form;
        for (const Entry &e : l.entries) {
            EXPECT_EQ(e.folder.substr(1), ":/") << form;
            EXPECT_NE(e.name, ".");
            EXPECT_NE(e.name, "..");
        }
    }
    EXPECT_TRUE(names(reference).count("windows") || names(reference).count("Windows"));
}

TEST(Win32Folders, EmptyPathAndSlashListTheCurrentDrivesRoot) {
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    char drive[4] = {(char)cwd[0], ':', '/', 0};
    Listing reference = list(drive);
    for (const std::string &form : {std::string(), std::string("/"), std::string("\\"), std::string("///")}) {
        Listing l = list(form);
        EXPECT_EQ(names(l), names(reference)) << "'" << form << "'";
        for (const Entry &e : l.entries) EXPECT_EQ(e.folder, "/");
    }
}

TEST(Win32Folders, NamesOutsideAsciiArriveAsUtf8) {
    TempDir d;
    fs::create_directories(fs::path(d.path()) / fs::path(L"caf\x00E9"));
    std::ofstream(fs::path(d.path()) / fs::path(L"\x20AC\xD83D\xDE00.txt")) << "x";
    Listing l = list(d.path());
    EXPECT_EQ(names(l), (std::set<std::string>{"caf\xC3\xA9", "\xE2\x82\xAC\xF0\x9F\x98\x80.txt"}));
    Listing inner = list(d.path() + "caf\xC3\xA9");
    EXPECT_TRUE(inner.entries.empty());
    EXPECT_TRUE(os_path_exists(to_str(d.path() + "caf\xC3\xA9")));
}

namespace {
// Lists a folder again from inside its own listing, in some other spelling.
struct Nested {
    std::string again;
    std::string other;
    size_t again_entries = 99, other_entries = 99;
};
bool list_again(void *context, Str, Str, u64, bool) {
    Nested *n = (Nested *)context;
    n->again_entries = list(n->again).entries.size();
    n->other_entries = list(n->other).entries.size();
    return false;
}
}  // namespace

TEST(Win32Folders, FolderAlreadyBeingListedIsSkipped) {
    TempDir d;
    d.write("x/f.txt", "1");
    d.write("y/g.txt", "1");
    Nested n;
    n.again = backslashed(d.path() + "x\\");
    n.other = d.path() + "y";
    os_list_folder(to_str(d.path() + "x"), FolderEntryCallback{list_again, &n});
    EXPECT_EQ(n.again_entries, 0u);  // the same folder, already open higher up
    EXPECT_EQ(n.other_entries, 1u);  // a sibling lists normally
    EXPECT_EQ(list(d.path() + "x").entries.size(), 1u);  // and the rule ends with the listing
}

namespace {
struct Walk {
    int folders = 0;
    int files = 0;
};
bool walk_entry(void *context, Str folder, Str name, u64, bool is_folder) {
    Walk *w = (Walk *)context;
    if (!is_folder) return w->files++, true;
    if (++w->folders > 1000) return false;  // a loop that is not caught
    std::string child = from_str(folder) + from_str(name);
    os_list_folder(to_str(child), FolderEntryCallback{walk_entry, w});
    return true;
}
}  // namespace

// A junction (a mount point) at link leading to target; Windows allows it
// without elevation.
static bool make_junction(const std::wstring &link, const std::wstring &target) {
    if (!CreateDirectoryW(link.c_str(), nullptr)) return false;
    HANDLE h = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    std::wstring nt = L"\\??\\" + target;
    u16 sub_bytes = (u16)(nt.size() * 2), print_bytes = (u16)(target.size() * 2);
    std::vector<u8> buf(8 + 8 + sub_bytes + 2 + print_bytes + 2, 0);
    u16 data_len = (u16)(buf.size() - 8);
    u32 tag = IO_REPARSE_TAG_MOUNT_POINT;
    u16 fields[4] = {0, sub_bytes, (u16)(sub_bytes + 2), print_bytes};
    memcpy(&buf[0], &tag, 4);
    memcpy(&buf[4], &data_len, 2);
    memcpy(&buf[8], fields, 8);
    memcpy(&buf[16], nt.data(), sub_bytes);
    memcpy(&buf[16 + sub_bytes + 2], target.data(), print_bytes);
    DWORD got = 0;
    bool ok = DeviceIoControl(h, 0x000900A4 /* FSCTL_SET_REPARSE_POINT */, buf.data(), (DWORD)buf.size(), nullptr,
                              0, &got, nullptr) != 0;
    CloseHandle(h);
    if (!ok) RemoveDirectoryW(link.c_str());
    return ok;
}

TEST(Win32Folders, LinkBackToAnAncestorIsNotWalkedAgain) {
    TempDir d;
    d.write("top/a/f.txt", "1");
    std::wstring link = fs::path(d.path() + "top/a/back").make_preferred().wstring();
    std::wstring target = fs::path(d.path() + "top").make_preferred().wstring();
    // Flag 1: a folder link; 2: allowed without elevation where offered.
    bool made = CreateSymbolicLinkW(link.c_str(), target.c_str(), 0x1 | 0x2) ||
                CreateSymbolicLinkW(link.c_str(), target.c_str(), 0x1);
    // Wine 8 reports success for links it does not make.
    if (!made || !os_path_exists(to_str(d.path() + "top/a/back/a/f.txt"))) {
        RemoveDirectoryW(link.c_str());
        made = make_junction(link, target);
    }
    std::string top = d.path() + "top";
    if (!made || !os_path_exists(to_str(d.path() + "top/a/back/a/f.txt"))) {
        // Wine makes no links itself, but shows the host's: windows.sh
        // prepares the same tree with a host link in it.
        char fixture[1024];
        DWORD n = GetEnvironmentVariableA("TRAWLIX_LOOP_FIXTURE", fixture, sizeof(fixture));
        if (n == 0 || n >= sizeof(fixture))
            GTEST_SKIP() << "this system makes neither folder links nor junctions here";
        top = std::string(fixture) + "\\top";
        ASSERT_TRUE(os_path_exists(to_str(top + "/a/back/a/f.txt"))) << top;
    }
    Walk w;
    os_list_folder(to_str(top), FolderEntryCallback{walk_entry, &w});
    // top/a and top/a/back (which leads back to top: skipped); the one file.
    EXPECT_EQ(w.folders, 2);
    EXPECT_EQ(w.files, 1);
    RemoveDirectoryW(link.c_str());  // the link, not what it leads to
}
