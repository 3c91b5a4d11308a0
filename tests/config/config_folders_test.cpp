#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "config/config_folders.h"
#include "config/portable.h"
#include "config/settings.h"
#include "platform/os.h"
#include "test_support.h"

TEST(ConfigFolders, WhereSettingsAndSavedFilesLive) {
    const Str exe = STR_LIT("/opt/app/"), cfg = STR_LIT("/home/u/.config/trawlix/"),
              state = STR_LIT("/home/u/.local/state/trawlix/"), none = Str{0, nullptr};
    struct Case {
        const char *what;
        bool has_settings, writable;
        Str user_config, user_state;
        Str want_settings, want_state;
    } cases[] = {
        {"a build tree or unpacked copy", false, true, cfg, state, exe, exe},
        {"settings beside a writable exe", true, true, cfg, state, exe, exe},
        {"an installed program", false, false, cfg, state, cfg, state},
        // Settings the administrator put beside it are read; what the user
        // saves still goes where it can be written.
        {"settings beside a read-only exe", true, false, cfg, state, exe, state},
        {"no user folders known", false, false, none, none, exe, exe},
    };
    for (const Case &c : cases) {
        ConfigFolders f = choose_config_folders(exe, c.has_settings, c.writable, c.user_config, c.user_state);
        EXPECT_EQ(from_str(f.settings), from_str(c.want_settings)) << c.what;
        EXPECT_EQ(from_str(f.state), from_str(c.want_state)) << c.what;
        EXPECT_EQ(f.beside_executable_state, str_equal(f.state, exe)) << c.what;
    }
}

TEST(ConfigFolders, AnInstalledLayoutIsKnownWhereverItLies) {
    TempDir d;
    d.mkdir("prefix/bin");
    d.mkdir("prefix/share/trawlix");
    d.mkdir("other/bin");
    d.mkdir("build");
    d.mkdir("build/share/trawlix");
    struct Case {
        std::string folder;
        bool installed;
    } cases[] = {
        {d.path() + "prefix/bin/", true},   // cmake --install or the package
        {d.path() + "other/bin/", false},   // a bin/ without our share/
        {d.path() + "build/", false},       // a build tree or unpacked copy
        {d.path() + "prefix/", false},
    };
    for (const Case &c : cases) EXPECT_EQ(is_installed_layout(to_str(c.folder)), c.installed) << c.folder;
}

TEST(ConfigFolders, StateFolderIsMadeOnTheFirstSave) {
    TempDir d;
    std::string dir = d.path(), state = dir + "deep/er/trawlix/";
    ConfigFolders f{};
    f.settings = to_str(dir);
    f.state = to_str(state);
    set_config_folders(f);
    struct stat st;
    EXPECT_NE(stat(state.c_str(), &st), 0);
    EXPECT_TRUE(prepare_state_folder());
    EXPECT_EQ(stat(state.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(os_folder_is_writable(to_str(state)));
    // The probe leaves nothing behind.
    EXPECT_TRUE(std::filesystem::is_empty(state));
    set_config_folders(choose_config_folders(os_exe_folder(), false, true, Str{}, Str{}));
}

// Escape's folder: the user's settings folder is made and given a
// commented settings.txt when it holds none; a portable copy writes nothing.
TEST(ConfigFolders, TheSettingsHomeIsNeverEmpty) {
    TempDir d;
    std::string dir = d.path() + "config/trawlix/";
    ConfigFolders f{};
    f.settings = to_str(dir);
    f.state = to_str(dir);
    bool was_portable = portable;
    portable = true;
    set_config_folders(f);
    Settings read{};
    EXPECT_EQ(from_str(settings_home_folder(&read)), from_str(os_exe_folder()));
    EXPECT_FALSE(std::filesystem::exists(dir));
    portable = false;
    EXPECT_EQ(from_str(settings_home_folder(&read)), dir);
    std::string text = read_file_text(dir + "settings.txt");
    EXPECT_EQ(text.rfind("# ", 0), 0u) << text;
#ifdef _WIN32
    EXPECT_NE(text.find("\r\n#font_size 14\r\n"), std::string::npos) << text;
#else
    EXPECT_NE(text.find("\n#font_size 14\n"), std::string::npos) << text;
#endif
    portable = was_portable;
    set_config_folders(choose_config_folders(os_exe_folder(), false, true, Str{}, Str{}));
}

TEST(ConfigFolders, WritabilityAndFolderMaking) {
    TempDir d;
    EXPECT_TRUE(os_folder_is_writable(to_str(d.path())));
    EXPECT_FALSE(os_folder_is_writable(to_str(d.path() + "missing/")));
    EXPECT_FALSE(os_folder_is_writable(Str{0, nullptr}));
    // A file in the way of a folder to make.
    d.write("file", "x");
    EXPECT_FALSE(os_make_folders(to_str(d.path() + "file/sub/")));
    EXPECT_TRUE(os_make_folders(to_str(d.path() + "a/b/c/")));
    EXPECT_TRUE(os_make_folders(to_str(d.path() + "a/b/c/")));  // already there
    EXPECT_TRUE(os_folder_is_writable(to_str(d.path() + "a/b/c")));
    Str cwd = os_current_folder();
    ASSERT_GT(cwd.len, 0u);
    EXPECT_EQ(cwd.data[cwd.len - 1], '/');
}

// The temporaries a save killed halfway leaves, in both systems' forms;
// nothing else in the folder is taken for one.
TEST(ConfigFolders, LeftTemporaryNames) {
    struct Case {
        const char *name;
        u64 pid;
    } cases[] = {
        {".saved_paths.txt.4242.0.tmp", 4242},
        {".saved_queries.txt.17.123456.tmp", 17},
        {".remember.state.1.2.tmp", 1},
        {"saved_paths.txt.tmp4242", 4242},
        {"remember.state.tmp99", 99},
        {"saved_paths.txt", 0},
        {".saved_paths.txt.4242.tmp", 0},
        {".saved_paths.txt..0.tmp", 0},
        {".saved_paths.txt.42x.0.tmp", 0},
        {".saved_paths.txt.4242.0.tmp2", 0},
        {".other.txt.4242.0.tmp", 0},
        {"saved_paths.txt.tmp", 0},
        {"saved_paths.txt.tmp12a", 0},
        {".saved_paths.txt.99999999999999999999.0.tmp", 0},
        {"settings.txt.tmp12", 0},
    };
    for (const Case &c : cases) EXPECT_EQ(left_temporary_pid(str_cstr(c.name)), c.pid) << c.name;
}

// Start-up removes them when their process is gone (2147483632 never runs;
// this process's own id is an earlier process's, as it has saved nothing
// yet); every other file stays.
TEST(ConfigFolders, LeftTemporariesOfGoneProcessesAreRemoved) {
    TempDir d;
    std::string dir = d.path(), own = std::to_string(os_process_id());
    std::vector<std::string> gone = {".saved_paths.txt.2147483632.3.tmp", "saved_queries.txt.tmp2147483632",
                                     ".remember.state." + own + ".0.tmp"};
    std::vector<std::string> kept = {"saved_paths.txt", ".saved_paths.txt.x.1.tmp", "notes.2147483632.1.tmp"};
    for (const std::string &n : gone) d.write(n, "x");
    for (const std::string &n : kept) d.write(n, "x");
    d.mkdir(".saved_paths.txt.2147483632.4.tmp");  // a folder is never removed
    remove_left_temporaries_in(to_str(dir));
    for (const std::string &n : gone) EXPECT_FALSE(std::filesystem::exists(dir + n)) << n;
    for (const std::string &n : kept) EXPECT_TRUE(std::filesystem::exists(dir + n)) << n;
    EXPECT_TRUE(std::filesystem::is_directory(dir + ".saved_paths.txt.2147483632.4.tmp"));
    EXPECT_TRUE(os_process_running(os_process_id()));
    EXPECT_FALSE(os_process_running(2147483632u));
}
