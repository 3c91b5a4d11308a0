// A process that keeps rewriting the saved lists and remember.state is killed at random
// moments; every file left behind, and every file read while it ran, must be
// one complete version.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <vector>

#include "config/remembered_state.h"
#include "config/config_folders.h"
#include "config/posix/rewrite_pattern.h"
#include "platform/os.h"
#include "test_support.h"

extern char **environ;

namespace {

// The version a file holds, or -1 when it is not a complete file of any
// version (0 when it does not exist yet).
long long file_version(const std::string &path, bool paths) {
    if (!std::filesystem::exists(path)) return 0;
    std::string text = read_file_text(path);
    std::string prefix = paths ? "/version/" : "version ";
    if (text.compare(0, prefix.size(), prefix) != 0) return -1;
    unsigned long long v = strtoull(text.c_str() + prefix.size(), nullptr, 10);
    std::string want = paths ? expected_paths_file(v) : expected_queries_file(v);
    return text == want ? (long long)v : -1;
}

// The version remember.state holds: -1 when it is not the bytes of one
// version's record.
long long state_file_version(const std::string &path) {
    if (!std::filesystem::exists(path)) return 0;
    std::string text = read_file_text(path);
    if (text.size() != REMEMBERED_STATE_SIZE) return -1;
    auto le = [&](int at) {
        const unsigned char *p = (const unsigned char *)text.data() + at;
        return (int)((unsigned)p[0] | (unsigned)p[1] << 8 | (unsigned)p[2] << 16 | (unsigned)p[3] << 24);
    };
    if (le(0) != 1) return -1;
    // x and y hold the version's two parts (see state_version).
    if (le(4) < 0 || le(8) > 0) return -1;
    unsigned long long v = (unsigned long long)-le(8) * 100000 + (unsigned long long)le(4);
    StateVersion sv = state_version(v);
    if (le(4) != sv.x || le(8) != sv.y || le(12) != sv.width || le(16) != sv.height || le(20) != sv.case_sensitive)
        return -1;
    return (long long)v;
}

}  // namespace

TEST(SavedListsKill, KilledRewriterLeavesCompleteFiles) {
    TempDir d;
    std::string helper = from_str(os_exe_folder()) + "trawlix_list_rewriter";
    ASSERT_TRUE(std::filesystem::exists(helper)) << helper;
    std::string queries = d.path() + "saved_queries.txt", paths = d.path() + "saved_paths.txt";
    std::string state = d.path() + "remember.state";
    std::mt19937 rng(std::random_device{}());
    int torn = 0, reads = 0;
    for (int round = 1; round <= 25; round++) {
        unsigned long long base = (unsigned long long)round * 1000000;
        std::string base_text = std::to_string(base);
        std::string folder = d.path();
        char *args[] = {(char *)helper.c_str(), (char *)folder.c_str(), (char *)base_text.c_str(), nullptr};
        pid_t pid;
        ASSERT_EQ(posix_spawn(&pid, helper.c_str(), nullptr, nullptr, args, environ), 0);
        // Wait until this round's writer has replaced the files at least
        // once, reading them all the while.
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        long long qv = 0, pv = 0, sv = 0;
        while (std::chrono::steady_clock::now() < give_up) {
            qv = file_version(queries, false);
            pv = file_version(paths, true);
            sv = state_file_version(state);
            reads++;
            if (qv < 0 || pv < 0 || sv < 0) torn++;
            if (qv >= (long long)base && pv >= (long long)base && sv >= (long long)base) break;
        }
        EXPECT_GE(qv, (long long)base) << "the writer never wrote in round " << round;
        std::this_thread::sleep_for(std::chrono::microseconds(rng() % 20000));
        kill(pid, SIGKILL);
        int status;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
        qv = file_version(queries, false);
        pv = file_version(paths, true);
        EXPECT_GE(qv, (long long)base) << "round " << round;
        EXPECT_GE(pv, (long long)base) << "round " << round;
        EXPECT_GE(state_file_version(state), (long long)base) << "round " << round;
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads while writing";

    // The next start removes the temporaries the killed writers left; one
    // whose writer still runs stays.
    std::string folder = d.path();
    std::string base_text = "900000000";
    char *args[] = {(char *)helper.c_str(), (char *)folder.c_str(), (char *)base_text.c_str(), nullptr};
    pid_t live;
    ASSERT_EQ(posix_spawn(&live, helper.c_str(), nullptr, nullptr, args, environ), 0);
    std::string live_name = ".saved_paths.txt." + std::to_string(live) + ".999999.tmp";
    d.write(live_name, "still being written");
    d.write(".saved_queries.txt.2147483632.1.tmp", "left by a killed writer");
    remove_left_temporaries_in(to_str(folder));
    kill(live, SIGKILL);
    int status;
    waitpid(live, &status, 0);
    // (The live writer, killed since, may have left one of its own too.)
    std::vector<std::string> others;
    for (const auto &e : std::filesystem::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        bool temporary = name.size() > 4 && name.substr(name.size() - 4) == ".tmp";
        if (temporary && name.find("." + std::to_string(live) + ".") == std::string::npos) others.push_back(name);
    }
    EXPECT_EQ(others, std::vector<std::string>{});
    EXPECT_TRUE(std::filesystem::exists(folder + live_name));
}
