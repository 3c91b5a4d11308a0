// Hostile trees through the real engine: link chains and farms, special
// files, /proc, unreadable entries (as an unprivileged user), every kind of
// name, files that change while they are read. Every wait is bounded: a
// search that blocks fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "search/search_test_support.h"

namespace fs = std::filesystem;

namespace {
std::vector<std::string> searched_paths(void) {
    std::vector<std::string> out;
    for (const FileRecord &f : snapshot_results().files) out.push_back(f.path());
    return out;
}

// Waits (at most timeout_ms) until the search thread has taken the request
// raised after `taken` and is searching.
bool wait_running(u64 taken, u32 timeout_ms) {
    for (u32 waited = 0; waited < timeout_ms; waited++) {
        if (search_requests_taken.load() > taken && search_running.load()) return true;
        if (search_requests_done.load() > taken) return false;  // already over
        os_sleep_ms(1);
    }
    return false;
}
}  // namespace

using HostileTree = EngineTest;

// l0 -> l1 -> ... -> l39 -> x: forty more paths to one folder. The folder
// is searched once, through the path the walk meets first, and the walk
// ends.
TEST_F(HostileTree, LinkChainFortyDeepSearchesTheFolderOnce) {
    TempDir d;
    d.write("x/f", "hit");
    for (int i = 0; i < 40; i++)
        fs::create_symlink(i == 39 ? std::string("x") : "l" + std::to_string(i + 1), d.path() + "l" + std::to_string(i));
    SearchQuery q{STR_LIT("hit"), true};
    search_folder(to_str(d.path()), &q);
    std::vector<std::string> paths = searched_paths();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(fs::canonical(paths[0]), fs::canonical(d.path() + "x/f"));
    EXPECT_EQ(snapshot_results().line_hits().size(), 1u);
}

// 22 levels with two links each to the next level: four million distinct
// paths. A new request stops that walk at its next entry.
TEST(HostileTreeConcurrent, ALinkFarmSearchIsCancelledByANewRequest) {
    TempDir d, small;
    const int levels = 22;
    for (int i = 0; i < levels; i++) {
        std::string level = d.path() + "v" + std::to_string(i);
        fs::create_directory(level);
        std::ofstream(level + "/f") << "farm\n";
        if (i + 1 < levels) {
            fs::create_symlink("../v" + std::to_string(i + 1), level + "/a");
            fs::create_symlink("../v" + std::to_string(i + 1), level + "/b");
        }
    }
    small.write("only", "farm\n");
    ensure_search_thread();
    u64 first = raise_request({Focus::query, d.path() + "v0", "farm"});
    // Each folder is listed once, so the farm's search may be over already.
    ASSERT_TRUE(wait_running(first, 20000) || search_requests_done.load() > first);
    os_sleep_ms(200);
    u64 second = raise_request({Focus::query, small.path(), "farm"});
    ASSERT_TRUE(wait_served(second, 20000)) << "the link farm was not cancelled";
    Results r = snapshot_results();
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.files[0].path(), small.path() + "only");
    EXPECT_EQ(r.line_hits().size(), 1u);
}

// A FIFO without a writer, a socket, /dev/zero and /dev/urandom linked into
// the tree, a link to the process's own stdin: none is opened as a file, so
// the search ends with the plain file alone.
TEST(HostileTreeConcurrent, SpecialFilesNeitherBlockNorReadWithoutEnd) {
    TempDir d;
    d.write("plain", "hit\n");
    ASSERT_EQ(mkfifo((d.path() + "fifo").c_str(), 0600), 0);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string sock = d.path() + "sock";
    ASSERT_LT(sock.size(), sizeof(addr.sun_path));
    memcpy(addr.sun_path, sock.c_str(), sock.size() + 1);
    ASSERT_EQ(bind(s, (sockaddr *)&addr, sizeof(addr)), 0);
    fs::create_symlink("/dev/zero", d.path() + "zero");
    fs::create_symlink("/dev/urandom", d.path() + "urandom.txt");
    fs::create_symlink(d.path() + "fifo", d.path() + "to_fifo");
    fs::create_symlink("/proc/self/fd/0", d.path() + "stdin");
    Results r = run_request({Focus::query, d.path(), "hit"});
    close(s);
    std::vector<std::string> names;
    for (const FileRecord &f : r.files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"plain"}));
}

// The walk of /proc/self reaches the whole system through its links (root,
// cwd), so it is not waited for: it must keep going without blocking, and a
// new request must end it.
TEST(HostileTreeConcurrent, AWalkOfProcSelfBlocksNothingAndIsCancelled) {
    TempDir small;
    small.write("f", "zz-proc-walk\n");
    ensure_search_thread();
    u64 first = raise_request({Focus::query, "/proc/self/", "zz-proc-walk-never-matches"});
    ASSERT_TRUE(wait_running(first, 20000) || search_requests_done.load() > first);
    os_sleep_ms(1500);
    u64 second = raise_request({Focus::query, small.path(), "zz-proc-walk"});
    ASSERT_TRUE(wait_served(second, 30000)) << "the walk of /proc/self blocked";
    Results r = snapshot_results();
    ASSERT_EQ(r.files.size(), 1u);
    EXPECT_EQ(r.line_hits().size(), 1u);
}

// Unreadable folders and files are skipped and their siblings searched. Root
// reads everything, so the search runs as nobody in the scan tool.
TEST(HostileTreeAsNobody, UnreadableEntriesAreSkippedForAnUnprivilegedUser) {
    TempDir d;
    d.write("tree/closed/a", "hit\n");
    d.write("tree/open/b", "hit\n");
    d.write("tree/secret", "hit\n");
    d.write("tree/visible", "hit\n");
    fs::copy_file(from_str(os_exe_folder()) + "trawlix-scan", d.path() + "trawlix-scan");
    fs::permissions(d.path() + "tree/closed", fs::perms::none, fs::perm_options::replace);
    fs::permissions(d.path() + "tree/secret", fs::perms::none, fs::perm_options::replace);
    fs::permissions(d.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    std::string out_file = d.path() + "out";
    std::string run;
    if (geteuid() == 0) {
        if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "running as root without setpriv";
        run = "/usr/bin/setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    std::string err_file = d.path() + "err";
    std::string cmd =
        run + "'" + d.path() + "trawlix-scan' '" + d.path() + "tree' hit >'" + out_file + "' 2>'" + err_file + "'";
    // The output file is made by this shell, as the test's own user.
    int st = system(cmd.c_str());
    if (geteuid() == 0 && (!WIFEXITED(st) || WEXITSTATUS(st) == 126 || WEXITSTATUS(st) == 127))
        GTEST_SKIP() << "cannot run the scan tool as nobody";
    std::string out = read_file_text(out_file);
    EXPECT_EQ(out, d.path() + "tree/visible\t1\t1\t0\thit\n" + d.path() + "tree/open/b\t1\t1\t0\thit\n");
    // Neither is left out in silence: the summary counts the file and the folder.
    std::string err = read_file_text(err_file);
    EXPECT_NE(err.find("unreadable files 1,"), std::string::npos) << err;
    EXPECT_NE(err.find("unreadable folders 1,"), std::string::npos) << err;
    fs::permissions(d.path() + "tree/closed", fs::perms::owner_all);
}

// Names of 255 bytes nested to the longest listable path, and names holding
// line feeds, tabs, quotes, backslashes and invalid UTF-8: each file is
// recorded with its name's own bytes and searched once.
TEST(HostileTreeConcurrent, NamesOfEveryByteAndLength) {
    TempDir d;
    std::vector<std::string> names = {"line\nfeed", "tab\there", "quote\"d", "single'q", "back\\slash",
                                      "bad\xff\xfe utf8", "lone\xc3", "\xe2\x82", "-dash", " space ", "$(touch x)",
                                      std::string(255, 'n')};
    std::set<std::string> expected;
    for (const std::string &n : names) {
        d.write(n, "hit\n");
        expected.insert(d.path() + n);
    }
    std::string folder = d.path();
    std::string long_name(255, 'L');
    // The longest path Linux lists is 4095 bytes (4096 with the NUL).
    while (4095 - folder.size() > 255 + 256) {
        folder += long_name + "/";
        ASSERT_TRUE(fs::create_directory(folder));
    }
    size_t rest = 4095 - folder.size();
    if (rest > 255) {
        folder += std::string(std::max<size_t>(rest - 256, 1), 'k') + "/";
        ASSERT_TRUE(fs::create_directory(folder));
    }
    std::string tail(4095 - folder.size(), 't');
    std::ofstream(folder + tail) << "hit\n";
    ASSERT_EQ((folder + tail).size(), 4095u);
    expected.insert(folder + tail);
    Results r = run_request({Focus::query, d.path(), "hit"});
    std::vector<std::string> got;
    for (const FileRecord &f : r.files) got.push_back(f.path());
    std::set<std::string> got_set(got.begin(), got.end());
    EXPECT_EQ(got.size(), got_set.size());
    EXPECT_EQ(got_set, expected);
    EXPECT_EQ(r.line_hits().size(), expected.size());
    EXPECT_FALSE(fs::exists(d.path() + "x")) << "a name ran a command";
}

// Files rewritten, cut and replaced while the search reads them. Every
// version is a prefix of the same repeated line, and a read racing a
// truncation may also see zeros, so a hit can only be where "hit" stands in
// that line, with a line start at or before its own line's: never past the
// bytes read, never at a wrapped or invented offset.
TEST_F(HostileTree, ConcurrentChangesNeverGiveHitsOutsideTheBytesRead) {
    TempDir d;
    const std::string unit = "ab hit cd\n";  // 10 bytes; the hit is at column 4
    std::string big;
    for (int i = 0; i < 6000; i++) big += unit;
    for (int i = 0; i < 4; i++) d.write("f" + std::to_string(i), big);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        unsigned n = 1;
        while (!stop.load()) {
            n = n * 1103515245u + 12345u;
            std::string name = d.path() + "f" + std::to_string((n >> 8) % 4);
            size_t len = ((n >> 12) % 6001) * 10 + (n >> 4) % 10;
            switch ((n >> 20) % 3) {
            case 0: std::ofstream(name, std::ios::binary | std::ios::trunc).write(big.data(), (std::streamsize)len); break;
            case 1: fs::resize_file(name, std::min<size_t>(len, fs::file_size(name))); break;
            default: {
                std::string tmp = name + ".new";
                std::ofstream(tmp, std::ios::binary).write(big.data(), (std::streamsize)len);
                fs::rename(tmp, name);
            }
            }
        }
    });
    SearchQuery q{STR_LIT("hit"), true};
    size_t checked = 0;
    for (int round = 0; round < 100; round++) {
        stores_empty_locked();
        arena_reset(&search_arena);
        search_folder(to_str(d.path()), &q);
        for (const HitRecord &h : snapshot_results().line_hits()) {
            ASSERT_EQ(h.byte_offset % 10, 3) << h.byte_offset;
            ASSERT_LE(h.byte_offset + 3, (int)big.size());
            ASSERT_EQ(h.column % 10, 4);
            ASSERT_LE(h.column, h.byte_offset + 1);
            ASSERT_GE(h.line, 1);
            ASSERT_LE(h.line, h.byte_offset / 10 + 1);
            ASSERT_LE(h.text.size(), 512u);
            // Lines start with "ab", so the text starts at the line start and,
            // when the hit lies within its first 512 bytes, holds it in place.
            if (h.column + 2 <= 512) {
                ASSERT_EQ(h.text.substr((size_t)h.column - 1, 3), "hit") << h.text;
            }
            checked++;
        }
    }
    stop.store(true);
    writer.join();
    EXPECT_GT(checked, 0u);
}

// At, just above and far above the limit: only what fits is read. The far
// one is a sparse 8 GiB file, skipped from its listed size alone.
TEST(HostileTreeConcurrent, SizesAroundTheLimit) {
    TempDir d;
    d.write("at", std::string(999, 'x') + "q");
    d.write("above", std::string(1000, 'x') + "q");
    {
        std::ofstream(d.path() + "far") << "q";
    }
    fs::resize_file(d.path() + "far", (uintmax_t)8 << 30);
    RequestFields req{Focus::query, d.path(), "q"};
    req.settings.max_file_size = 1000;
    Results r = run_request(req);
    std::vector<std::string> names;
    for (const FileRecord &f : r.files) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{"at"}));
}
