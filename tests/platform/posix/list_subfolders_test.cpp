// os_list_subfolders: the folder entries of os_list_folder, in its order,
// with files, links to files, broken links and FIFOs left out, and the same
// guard against a link back into a folder being listed. os_list_folder_unsized:
// the entries of os_list_folder with regular files' sizes left unknown.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/os.h"
#include "test_support.h"

namespace {
struct Entry {
    std::string name;
    bool is_folder;
    u64 size = 0;
    bool operator==(const Entry &o) const { return name == o.name && is_folder == o.is_folder && size == o.size; }
};

std::ostream &operator<<(std::ostream &os, const Entry &e) { return os << e.name << "/" << e.is_folder << "/" << e.size; }

bool collect(void *context, Str, Str name, u64 size, bool is_folder) {
    ((std::vector<Entry> *)context)->push_back(Entry{from_str(name), is_folder, size});
    return true;
}

std::vector<Entry> list(Str folder, bool subfolders) {
    std::vector<Entry> out;
    if (subfolders) os_list_subfolders(folder, FolderEntryCallback{collect, &out});
    else os_list_folder(folder, FolderEntryCallback{collect, &out});
    return out;
}
}  // namespace

TEST(ListSubfolders, ReportsTheFoldersOfTheFullListingInItsOrder) {
    TempDir d;
    d.write("a.txt", "a");
    d.write("b.txt", "b");
    d.write("s/c.txt", "c");
    d.write("t/d.txt", "d");
    d.mkdir("u");
    ASSERT_EQ(symlink((d.path() + "s").c_str(), (d.path() + "link_to_folder").c_str()), 0);
    ASSERT_EQ(symlink((d.path() + "a.txt").c_str(), (d.path() + "link_to_file").c_str()), 0);
    ASSERT_EQ(symlink((d.path() + "nowhere").c_str(), (d.path() + "broken").c_str()), 0);
    ASSERT_EQ(mkfifo((d.path() + "fifo").c_str(), 0600), 0);
    std::vector<Entry> want;
    for (const Entry &e : list(to_str(d.path()), false))
        if (e.is_folder) want.push_back(e);
    ASSERT_EQ(want.size(), 4u);  // s, t, u and the link
    EXPECT_EQ(list(to_str(d.path()), true), want);
    // A file, a missing folder and no callback list nothing.
    EXPECT_TRUE(list(to_str(d.path() + "a.txt"), true).empty());
    EXPECT_TRUE(list(to_str(d.path() + "missing"), true).empty());
    os_list_subfolders(to_str(d.path()), FolderEntryCallback{nullptr, nullptr});
}

namespace {
struct Nested {
    std::string root;
    std::vector<Entry> inner;
};
bool list_inside(void *context, Str folder, Str name, u64, bool) {
    Nested *n = (Nested *)context;
    std::string path = from_str(folder) + from_str(name);
    os_list_subfolders(to_str(path), FolderEntryCallback{collect, &n->inner});
    return true;
}
}  // namespace

TEST(ListSubfolders, ALinkBackIntoTheListedFolderYieldsNothing) {
    TempDir d;
    d.mkdir("top/inner");
    ASSERT_EQ(symlink((d.path() + "top").c_str(), (d.path() + "top/back").c_str()), 0);
    Nested n{d.path() + "top", {}};
    os_list_subfolders(to_str(n.root), FolderEntryCallback{list_inside, &n});
    // "inner" is empty; "back" is the folder being listed, so it lists nothing.
    EXPECT_TRUE(n.inner.empty());
}

TEST(ListFolderUnsized, SameEntriesWithRegularFilesLeftUnsized) {
    TempDir d;
    d.write("a.txt", "abc");
    d.write("s/c.txt", "c");
    ASSERT_EQ(symlink((d.path() + "a.txt").c_str(), (d.path() + "link_to_file").c_str()), 0);
    ASSERT_EQ(symlink((d.path() + "s").c_str(), (d.path() + "link_to_folder").c_str()), 0);
    ASSERT_EQ(mkfifo((d.path() + "fifo").c_str(), 0600), 0);
    std::vector<Entry> want;
    for (Entry e : list(to_str(d.path()), false)) {
        // Only the plain file loses its size; the link is followed and sized.
        if (e.name == "a.txt") e.size = FILE_SIZE_UNKNOWN;
        want.push_back(e);
    }
    ASSERT_EQ(want.size(), 4u);
    std::vector<Entry> got;
    os_list_folder_unsized(to_str(d.path()), FolderEntryCallback{collect, &got});
    EXPECT_EQ(got, want);
}

// os_list_folder_identified asks the file system for its kind only where
// the listed folder lies on another volume than the parent it was reached
// from; on the parent's volume it takes the parent's kind.
TEST(ListIdentified, PseudoFileSystemsKnownAtMountsAndInheritedBelow) {
    TempDir d;
    d.write("file", "x");
    struct stat st;
    ASSERT_EQ(stat(d.path().c_str(), &st), 0);
    const u64 dev = (u64)st.st_dev;
    struct Case {
        const char *what;
        std::string folder;
        bool has_parent;
        FolderIdentity parent;
        bool pseudo, listed;
    };
    std::vector<Case> cases = {
        {"no parent: the system is asked", d.path(), false, {}, false, true},
        {"the parent's volume, an ordinary one", d.path(), true, {dev, 1, true, false}, false, true},
        {"the parent's volume, said to be pseudo", d.path(), true, {dev, 1, true, true}, true, false},
        {"another volume: the system is asked", d.path(), true, {dev + 1, 1, true, true}, false, true},
        {"a parent of unknown identity", d.path(), true, {dev, 1, false, true}, false, true},
    };
    struct stat proc;
    if (stat("/proc/self", &proc) == 0 && (u64)proc.st_dev != dev)
        cases.push_back({"/proc reached from an ordinary volume", "/proc/self/", true, {dev, 1, true, false}, true, false});
    // /dev: devtmpfs, or a tmpfs in a container; either holds device nodes.
    struct stat dev_st;
    struct statfs dev_fs;
    if (stat("/dev", &dev_st) == 0 && (u64)dev_st.st_dev != dev && statfs("/dev", &dev_fs) == 0 &&
        (unsigned long)dev_fs.f_type == 0x01021994)
        cases.push_back({"/dev reached from an ordinary volume", "/dev/", true, {dev, 1, true, false}, true, false});
    for (const Case &c : cases) {
        std::vector<Entry> out;
        FolderIdentity id{};
        os_list_folder_identified(to_str(c.folder), true, c.has_parent ? &c.parent : nullptr, &id,
                                  FolderEntryCallback{collect, &out});
        EXPECT_TRUE(id.known) << c.what;
        EXPECT_EQ(id.pseudo, c.pseudo) << c.what;
        EXPECT_EQ(!out.empty(), c.listed) << c.what;
    }
}
