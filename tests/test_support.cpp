#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

#include "core/arena.h"
#include "search/shared.h"
#include "ui/ui_state.h"

namespace fs = std::filesystem;

namespace {
// Arenas and stores exist for the whole test binary, as in the program.
struct ProgramEnvironment : ::testing::Environment {
    void SetUp() override {
        arena_init(&frame_arena, (u64)1 << 30, 1 << 20);
        arena_init(&search_arena, (u64)4 << 30, 16 << 20);
        stores_init();
        fields_init();
    }
};
::testing::Environment *const program_env = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

// Every test must leave results_lock free: a test that keeps it entered
// would stall the next one that waits for the search thread, without a word,
// in a run of the whole binary in one process. Another thread must be able
// to take it within a few seconds (a request being served holds it only
// briefly), else the run stops here and names the test.
struct LockLeftFreeCheck : ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo &info) override {
        std::atomic<bool> taken{false};
        std::thread probe([&] {
            os_lock_enter(&results_lock);
            os_lock_leave(&results_lock);
            taken = true;
        });
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!taken && std::chrono::steady_clock::now() < deadline) os_sleep_ms(1);
        if (!taken) {
            fprintf(stderr, "%s.%s left results_lock held; stopping the run\n", info.test_suite_name(), info.name());
            fflush(stderr);
            _Exit(1);
        }
        probe.join();
    }
};
struct LockLeftFreeInstaller : ::testing::Environment {
    LockLeftFreeInstaller() { ::testing::UnitTest::GetInstance()->listeners().Append(new LockLeftFreeCheck); }
};
::testing::Environment *const lock_check_env = ::testing::AddGlobalTestEnvironment(new LockLeftFreeInstaller);
}  // namespace

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    std::random_device rd;
    fs::path base = fs::temp_directory_path();
    for (;;) {
        fs::path p = base / ("trawlix-test-" + std::to_string(rd()) + "-" + std::to_string(counter++));
        std::error_code ec;
        if (fs::create_directory(p, ec)) {
            root = p.generic_string() + "/";
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The names are UTF-8 on every platform (Windows' narrow paths would take
// them in the ANSI code page).
static fs::path utf8_path(const std::string &text) { return fs::path(std::u8string(text.begin(), text.end())); }

void TempDir::write(const std::string &relative, const std::string &bytes) const {
    fs::path p = utf8_path(root) / utf8_path(relative);
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

void TempDir::mkdir(const std::string &relative) const { fs::create_directories(utf8_path(root) / utf8_path(relative)); }

std::string read_file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool listing_name_less(const std::string &a, const std::string &b) {
#ifdef _WIN32
    auto wide = [](const std::string &s) {
        std::wstring w(s.size() + 1, L'\0');
        int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), (int)s.size(), w.data(), (int)w.size());
        w.resize(n > 0 ? (size_t)n : 0);
        return w;
    };
    std::wstring x = wide(a), y = wide(b);
    int c = CompareStringOrdinal(x.data(), (int)x.size(), y.data(), (int)y.size(), TRUE);
    if (c == CSTR_EQUAL) c = CompareStringOrdinal(x.data(), (int)x.size(), y.data(), (int)y.size(), FALSE);
    return c == CSTR_LESS_THAN;
#else
    return a < b;  // std::string compares its bytes as unsigned char
#endif
}
