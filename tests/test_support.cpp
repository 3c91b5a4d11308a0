#include "test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "core/arena.h"
#include "search/shared.h"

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

void TempDir::write(const std::string &relative, const std::string &bytes) const {
    fs::path p = fs::path(root) / relative;
    fs::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), (std::streamsize)bytes.size());
}

void TempDir::mkdir(const std::string &relative) const { fs::create_directories(fs::path(root) / relative); }

std::string read_file_text(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
