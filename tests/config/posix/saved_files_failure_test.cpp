// The saved lists and remember.state when the disk is full or the folder is
// read-only: the old files stay whole, no temporary is left behind, the
// program goes on, and the next save once there is room succeeds. Root
// ignores permissions, so as root the folder is a small tmpfs mounted by the
// test (filled up, or remounted read-only); without the right to mount, the
// full-disk case is skipped.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "config/portable.h"
#include "config/remembered_state.h"
#include "config/saved_lists.h"
#include "config/settings.h"
#include "core/text.h"
#include "test_support.h"
#include "ui/ui_state.h"

namespace fs = std::filesystem;

namespace {

// A tmpfs of 64 KiB over a fresh folder for the test's lifetime.
struct SmallDisk {
    TempDir dir;
    bool mounted = false;
    SmallDisk() { mounted = geteuid() == 0 && mount("tmpfs", dir.path().c_str(), "tmpfs", 0, "size=64k,mode=0755") == 0; }
    ~SmallDisk() {
        if (mounted) umount2(dir.path().c_str(), MNT_DETACH);
    }
    bool remount_read_only() {
        return mount("tmpfs", dir.path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=64k") == 0;
    }
    bool remount_writable() { return mount("tmpfs", dir.path().c_str(), "tmpfs", MS_REMOUNT, "size=64k") == 0; }
};

struct SavedFiles : ::testing::Test {
    void SetUp() override {
        if (!ui->saved_lists.paths.items) saved_lists_init(&ui->saved_lists, &ui->path_field, &ui->query_field, &ui->globs_field);
        clear_saved_list(&ui->saved_lists.queries);
        portable = false;
    }
    void TearDown() override {
        clear_saved_list(&ui->saved_lists.queries);
        strbuf_set(&ui->query_field, STR_LIT(""));
    }
    // Fills ui->saved_lists.queries with count entries of about 40 bytes.
    static void fill_queries(const std::string &field, int count) {
        clear_saved_list(&ui->saved_lists.queries);
        strbuf_set(&ui->query_field, to_str(field));
        for (int i = 0; i < count; i++) {
            std::string t = field + " entry " + std::to_string(i) + " with some words in it";
            SavedItem item{};
            item.saved = 1;
            item.text = strbuf_from_str(to_str(t));
            array_push(&ui->saved_lists.queries, sizeof(SavedItem), &item);
        }
    }
    static void save_all(const std::string &folder, i64 x) {
        save_saved_list_in(to_str(folder), &ui->saved_lists.queries);
        Window w{};
        w.client_x = x;
        w.client_y = 20;
        w.client_width = 800;
        w.client_height = 600;
        std::string state = folder + "remember.state";
        save_remembered_state_to(to_str(state), &w, ui->search_modes, Settings{}, RememberedPane{});
    }
    // The files as the old save left them, and nothing else in the folder.
    static void expect_old_files(const std::string &folder, const std::string &queries, const std::string &state,
                                 const char *what) {
        EXPECT_EQ(read_file_text(folder + "saved_queries.txt"), queries) << what;
        EXPECT_EQ(read_file_text(folder + "remember.state"), state) << what;
        for (const auto &e : fs::directory_iterator(folder)) {
            std::string name = e.path().filename().string();
            EXPECT_TRUE(name == "saved_queries.txt" || name == "remember.state" || name == "filler")
                << what << ": left behind " << name;
        }
    }
};

}  // namespace

TEST_F(SavedFiles, AFullDiskKeepsTheOldFilesWhole) {
    SmallDisk disk;
    if (!disk.mounted) GTEST_SKIP() << "mounting a small tmpfs needs root (and the right to mount)";
    std::string folder = disk.dir.path();
    fill_queries("old", 20);
    save_all(folder, 10);
    std::string old_queries = read_file_text(folder + "saved_queries.txt");
    std::string old_state = read_file_text(folder + "remember.state");
    ASSERT_GT(old_queries.size(), 500u);
    ASSERT_EQ(old_state.size(), (size_t)REMEMBERED_STATE_SIZE);
    // Fill the disk to the last byte.
    {
        std::ofstream filler(folder + "filler", std::ios::binary);
        std::string block(4096, 'f');
        while (filler.write(block.data(), (std::streamsize)block.size())) {
        }
    }
    {
        std::ofstream filler(folder + "filler", std::ios::binary | std::ios::app);
        while (filler.put('f') && filler.flush()) {
        }
    }
    // A larger list and a new state: neither fits, both old files stay.
    fill_queries("new", 200);
    save_all(folder, 99);
    expect_old_files(folder, old_queries, old_state, "full disk");
    load_remembered_state_from(to_str(folder + "remember.state"), &ui->search_modes);
    EXPECT_EQ(remembered_start.x, 10);

    // Once there is room again, the next save writes the new files.
    fs::remove(folder + "filler");
    save_all(folder, 99);
    EXPECT_NE(read_file_text(folder + "saved_queries.txt"), old_queries);
    load_remembered_state_from(to_str(folder + "remember.state"), &ui->search_modes);
    EXPECT_EQ(remembered_start.x, 99);
}

TEST_F(SavedFiles, AReadOnlyFolderKeepsTheOldFilesWhole) {
    SmallDisk disk;
    std::string folder = disk.dir.path();
    if (!disk.mounted && geteuid() == 0) GTEST_SKIP() << "root writes into any folder and cannot mount one read-only";
    fill_queries("old", 20);
    save_all(folder, 10);
    std::string old_queries = read_file_text(folder + "saved_queries.txt");
    std::string old_state = read_file_text(folder + "remember.state");
    if (disk.mounted) ASSERT_TRUE(disk.remount_read_only());
    else chmod(folder.c_str(), 0555);
    fill_queries("new", 5);
    save_all(folder, 99);
    expect_old_files(folder, old_queries, old_state, "read-only folder");
    // Reading goes on as before.
    clear_saved_list(&ui->saved_lists.queries);
    load_saved_list_in(to_str(folder), &ui->saved_lists.queries, Settings{});
    EXPECT_EQ(ui->saved_lists.queries.count, 20);
    if (disk.mounted) ASSERT_TRUE(disk.remount_writable());
    else chmod(folder.c_str(), 0755);
}
