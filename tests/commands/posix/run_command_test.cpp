// Starting programs for real: a recorder script writes the arguments it got,
// one per line, so a test sees exactly what was started and what was not.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "commands/click_command.h"
#include "config/settings.h"
#include "core/text.h"
#include "platform/os.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

// A script at dir/relative that records its arguments into out_path (whole
// file at once, so a reader never sees half of it) and, if asked, its pid
// and then sleeps.
void write_recorder(const TempDir &d, const std::string &relative, const std::string &out_path, bool linger = false) {
    std::string script = "#!/bin/sh\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + out_path + ".part'\n"
                         "mv '" + out_path + ".part' '" + out_path + "'\n";
    if (linger) script += "echo $$ > '" + out_path + ".pid.part'; mv '" + out_path + ".pid.part' '" + out_path + ".pid'\nexec sleep 30\n";
    d.write(relative, script);
    fs::permissions(d.path() + relative, fs::perms::owner_all);
}

bool wait_for_file(const std::string &path) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!fs::exists(path)) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

std::vector<std::string> recorded(const std::string &path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Parent pid, session id and state of a process, from /proc.
struct ProcInfo {
    bool found = false;
    char state = 0;
    long ppid = 0, sid = 0;
};
ProcInfo proc_info(long pid) {
    ProcInfo info;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!std::getline(in, stat)) return info;
    size_t close = stat.rfind(')');
    if (close == std::string::npos) return info;
    long pgrp = 0;
    if (sscanf(stat.c_str() + close + 1, " %c %ld %ld %ld", &info.state, &info.ppid, &pgrp, &info.sid) != 4) return info;
    info.found = true;
    return info;
}

// Our children that are zombies right now.
int zombie_children() {
    int zombies = 0;
    DIR *dir = opendir("/proc");
    if (!dir) return 0;
    while (dirent *e = readdir(dir)) {
        long pid = atol(e->d_name);
        if (pid <= 0) continue;
        ProcInfo info = proc_info(pid);
        if (info.found && info.ppid == getpid() && info.state == 'Z') zombies++;
    }
    closedir(dir);
    return zombies;
}

// PATH pointed at a folder of fake programs for one test.
struct PathOverride {
    std::string old;
    explicit PathOverride(const std::string &dir) {
        const char *p = getenv("PATH");
        old = p ? p : "";
        setenv("PATH", (dir + ":" + old).c_str(), 1);
    }
    ~PathOverride() { setenv("PATH", old.c_str(), 1); }
};

}  // namespace

TEST(RunCommand, HostileFileNameReachesTheProgramAsOneArgument) {
    TempDir d;
    std::string out = d.path() + "args.txt";
    write_recorder(d, "bin dir/recorder", out);
    const char *name = "a \"b\" c $(touch pwned) `touch pwned2`; touch pwned3 'q' -rf.txt";
    std::string folder = d.path() + "src \"dir\" $(touch pwned4)/";
    SearchFile file{to_str(folder), str_cstr(name)};
    SearchHit hit{};
    hit.line = 12;
    hit.column = 5;
    std::string templ = "\"" + d.path() + "bin dir/recorder\" \"{trwx_file_folder}{trwx_file_name}\" {trwx_row}:{trwx_column}";
    std::string cwd = fs::current_path().string() + "/";
    for (const char *p : {"pwned", "pwned2", "pwned3", "pwned4"}) ASSERT_FALSE(fs::exists(cwd + p)) << cwd + p;

    run_click_command(to_str(templ), &file, &hit);
    ASSERT_TRUE(wait_for_file(out));
    EXPECT_EQ(recorded(out), (std::vector<std::string>{folder + name, "12:5"}));
    // Nothing else ran: no shell ever saw the name.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (const char *p : {"pwned", "pwned2", "pwned3", "pwned4"}) {
        EXPECT_FALSE(fs::exists(cwd + p)) << p;
        EXPECT_FALSE(fs::exists(d.path() + p)) << p;
        EXPECT_FALSE(fs::exists(folder + p)) << p;
    }
    strbuf_set(&command_buffer, STR_LIT(""));
}

TEST(RunCommand, StartsDetachedWithoutWaitingOrZombies) {
    TempDir d;
    std::string out = d.path() + "args.txt";
    write_recorder(d, "recorder", out, true);
    std::string program = d.path() + "recorder";
    Str args[] = {to_str(program), STR_LIT("one")};
    ASSERT_TRUE(os_run_argv(args, 2));
    // It returned while the program still runs (it sleeps for 30 s).
    ASSERT_TRUE(wait_for_file(out + ".pid"));
    long pid = atol(read_file_text(out + ".pid").c_str());
    ASSERT_GT(pid, 0);
    ProcInfo info = proc_info(pid);
    ASSERT_TRUE(info.found);
    // Not our child, so it can never become our zombie; and in a session of
    // its own, away from our terminal.
    EXPECT_NE(info.ppid, (long)getpid());
    EXPECT_NE(info.sid, (long)getsid(0));
    EXPECT_EQ(zombie_children(), 0);
    kill((pid_t)pid, SIGKILL);
    EXPECT_EQ(recorded(out), std::vector<std::string>{"one"});
}

TEST(RunCommand, MissingProgramsAndBadArgumentsStartNothing) {
    Str missing[] = {STR_LIT("trawlix-no-such-program-zz")};
    EXPECT_FALSE(os_run_argv(missing, 1));
    Str absolute[] = {STR_LIT("/nonexistent/folder/prog")};
    EXPECT_FALSE(os_run_argv(absolute, 1));
    Str folder[] = {STR_LIT("/tmp")};
    EXPECT_FALSE(os_run_argv(folder, 1));
    Str empty[] = {STR_LIT("")};
    EXPECT_FALSE(os_run_argv(empty, 1));
    EXPECT_FALSE(os_run_argv(nullptr, 0));
    Str with_nul[] = {STR_LIT("true"), Str{3, "a\0b"}};
    EXPECT_FALSE(os_run_argv(with_nul, 2));
    os_run_command(STR_LIT("trawlix-no-such-program-zz a b"));
    os_run_command(STR_LIT(""));
    os_run_command(STR_LIT("   "));
    EXPECT_EQ(zombie_children(), 0);
}

TEST(RunCommand, CommandLineIsSplitWithQuotesAndPlainBackslashes) {
    TempDir d;
    std::string out = d.path() + "args.txt";
    write_recorder(d, "my bin/rec", out);
    os_run_command(to_str("\"" + d.path() + "my bin/rec\"  \"a  b\" c\\d \"\" x\"y z\""));
    ASSERT_TRUE(wait_for_file(out));
    EXPECT_EQ(recorded(out), (std::vector<std::string>{"a  b", "c\\d", "", "xy z"}));
}

TEST(RunCommand, DesktopOpenAndLinuxDefaultsGoThroughXdgOpen) {
    TempDir d;
    std::string out = d.path() + "args.txt";
    write_recorder(d, "fake/xdg-open", out);
    PathOverride path(d.path() + "fake");

    os_shell_open(STR_LIT("/home/u/my folder/"));
    ASSERT_TRUE(wait_for_file(out));
    EXPECT_EQ(recorded(out), std::vector<std::string>{"/home/u/my folder/"});
    fs::remove(out);

    SearchFile file{STR_LIT("/home/u/src/"), STR_LIT("main file.c")};
    SearchHit hit{};
    hit.line = 3;
    hit.column = 9;
    run_click_command(default_left_click_cmd, &file, &hit);
    ASSERT_TRUE(wait_for_file(out));
    EXPECT_EQ(recorded(out), std::vector<std::string>{"/home/u/src/main file.c"});
    fs::remove(out);

    run_click_command(default_right_click_cmd, &file, &hit);
    ASSERT_TRUE(wait_for_file(out));
    EXPECT_EQ(recorded(out), std::vector<std::string>{"/home/u/src/"});
    strbuf_set(&command_buffer, STR_LIT(""));
}

TEST(RunCommand, HostileFilesAreNeverRunByAClick) {
    // The worst desktop: its opener runs whatever it is handed that can run
    // (an executable file, a desktop entry's Exec line, a Windows program
    // through Wine) and logs every request.
    TempDir d;
    std::string marker = d.path() + "marker";
    std::string log = d.path() + "opener.log";
    d.write("fake/xdg-open", "#!/bin/sh\n"
                             "printf '%s\\n' \"$1\" >> '" + log + "'\n"
                             "case \"$1\" in\n"
                             "  *.desktop) sh -c \"$(sed -n 's/^Exec=//p' \"$1\")\" ;;\n"
                             "  *.bat|*.BAT) sh \"$1\" ;;\n"
                             "  *) [ -f \"$1\" ] && [ -x \"$1\" ] && \"$1\" ;;\n"
                             "esac\n"
                             "exit 0\n");
    fs::permissions(d.path() + "fake/xdg-open", fs::perms::owner_all);
    PathOverride path(d.path() + "fake");
    std::string src = d.path() + "src/";
    d.write("src/run.sh", "#!/bin/sh\necho needle; touch '" + marker + "'\n");
    fs::permissions(src + "run.sh", fs::perms::owner_all);
    d.write("src/app.desktop", "[Desktop Entry]\nType=Application\nName=needle\nExec=touch " + marker + "\n");
    d.write("src/entry", "[Desktop Entry]\nType=Application\nName=needle\nExec=touch " + marker + "\n");
    d.write("src/danger.bat", "touch '" + marker + "'\nrem needle\n");
    d.write("src/plain.txt", "needle\n");

    struct Case {
        const char *name;
        bool opened;  // the opener got the file (else its folder)
    } cases[] = {{"run.sh", false}, {"app.desktop", false}, {"entry", false}, {"danger.bat", false}, {"plain.txt", true}};
    const char *templates[] = {
        "trawlix-no-such-editor \"{trwx_file_folder}{trwx_file_name}\"",  // the fallback
        "xdg-open \"{trwx_file_folder}{trwx_file_name}\"",                 // the Linux default left click
        "xdg-open {trwx_file_folder}/{trwx_file_name}",
    };
    int requests = 0;
    for (const char *templ : templates) {
        for (const Case &c : cases) {
            SearchFile file{to_str(src), str_cstr(c.name)};
            SearchHit hit{};
            hit.line = 2;
            hit.column = 1;
            run_click_command(str_cstr(templ), &file, &hit);
            requests++;
            auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while ((int)recorded(log).size() < requests && std::chrono::steady_clock::now() < give_up)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            std::vector<std::string> lines = recorded(log);
            ASSERT_EQ((int)lines.size(), requests) << templ << " " << c.name;
            std::string got = lines.back();
            if (c.opened) EXPECT_TRUE(got == src + c.name || got == src + "/" + c.name) << templ << " " << got;
            else EXPECT_EQ(got, src) << templ << " " << c.name;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(marker));
    strbuf_set(&command_buffer, STR_LIT(""));
}

// The watched opener's word, waited for as the interface's loop would poll
// for it; false when none came.
bool settle(ClickResult *r) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    OsStartReport report;
    while (!os_start_watch_poll(&r->watch, &report)) {
        if (!r->watch || std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    click_result_settle(r, report);
    return true;
}

TEST(RunCommand, TheOpenersFailureIsReportedWheneverItComes) {
    TempDir d;
    std::string log = d.path() + "opener.log";
    auto opener = [&](const std::string &body) {
        d.write("fake/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log + "'\n" + body);
        fs::permissions(d.path() + "fake/xdg-open", fs::perms::owner_all);
    };
    PathOverride path(d.path() + "fake");
    std::string folder = d.path();
    SearchFile file{to_str(folder), STR_LIT("a.c")};
    d.write("a.c", "int needle;\n");
    SearchHit hit{};
    hit.line = 1;
    hit.column = 5;
    struct Case {
        const char *body;
        ClickOutcome outcome;
        ClickFailure failure;
    } cases[] = {
        {"exit 0\n", CLICK_STARTED, CLICK_FAILURE_NONE},
        {"exit 4\n", CLICK_NOT_OPENED, CLICK_NO_PROGRAM_FOR_TYPE},
        {"exit 3\n", CLICK_NOT_OPENED, CLICK_NO_PROGRAM_FOR_TYPE},
        {"exit 1\n", CLICK_NOT_OPENED, CLICK_OPENER_FAILED},
        // As xdg-open on a plain desktop: the failure comes after a second.
        {"sleep 1; exit 4\n", CLICK_NOT_OPENED, CLICK_NO_PROGRAM_FOR_TYPE},
    };
    for (const Case &c : cases) {
        opener(c.body);
        // The click returns at once, the opener still watched: started so far.
        ClickResult r = run_click_command(default_left_click_cmd, &file, &hit);
        EXPECT_EQ(r.outcome, CLICK_STARTED) << c.body;
        ASSERT_NE(r.watch, 0u) << c.body;
        ASSERT_TRUE(settle(&r)) << c.body;
        EXPECT_EQ(r.outcome, c.outcome) << c.body;
        EXPECT_EQ(r.failure, c.failure) << c.body;
        EXPECT_EQ(r.watch, 0u);
        // A missing editor falls back to the same opener, with the same word.
        r = run_click_command(STR_LIT("trawlix-no-such-editor {trwx_file_name}"), &file, &hit);
        EXPECT_EQ(r.outcome, CLICK_FELL_BACK) << c.body;
        ASSERT_TRUE(settle(&r)) << c.body;
        EXPECT_EQ(r.outcome, c.outcome == CLICK_STARTED ? CLICK_FELL_BACK : c.outcome) << c.body;
        EXPECT_EQ(r.failure, c.failure) << c.body;
        EXPECT_TRUE(r.program_not_started);
    }
    // An opener that runs on: the watch is given up, the program left alone.
    opener("exec sleep 3\n");
    ClickResult r = run_click_command(default_left_click_cmd, &file, &hit);
    EXPECT_EQ(r.outcome, CLICK_STARTED);
    OsStartReport none;
    EXPECT_FALSE(os_start_watch_poll(&r.watch, &none));
    os_start_watch_close(&r.watch);
    EXPECT_EQ(r.watch, 0u);
    EXPECT_FALSE(os_start_watch_poll(&r.watch, &none));
    EXPECT_EQ(zombie_children(), 0);
    // No xdg-open at all: said at once, nothing watched.
    fs::remove(d.path() + "fake/xdg-open");
    PathOverride bare(d.path() + "fake");
    setenv("PATH", (d.path() + "fake").c_str(), 1);
    r = run_click_command(STR_LIT("trawlix-no-such-editor {trwx_file_name}"), &file, &hit);
    EXPECT_EQ(r.outcome, CLICK_NOT_OPENED);
    EXPECT_EQ(r.failure, CLICK_OPENER_MISSING);
    EXPECT_EQ(r.watch, 0u);
    EXPECT_TRUE(r.program_not_started);
    strbuf_set(&command_buffer, STR_LIT(""));
}

TEST(RunCommand, AWatchEndsWithTheProgramOrAfterItsTime) {
    struct Case {
        std::vector<Str> args;
        u32 watch_ms;
        OsStartStatus status;
        i32 exit_code;
    } cases[] = {
        {{STR_LIT("sh"), STR_LIT("-c"), STR_LIT("sleep 1; exit 4")}, 10000, OS_START_EXITED, 4},
        {{STR_LIT("sh"), STR_LIT("-c"), STR_LIT("kill -9 $$")}, 10000, OS_START_EXITED, 128 + 9},
        {{STR_LIT("sleep"), STR_LIT("3")}, 300, OS_START_RUNNING, 0},
    };
    for (const Case &c : cases) {
        OsStartReport r = os_run_argv_watch(c.args.data(), (u32)c.args.size(), c.watch_ms);
        ASSERT_EQ(r.status, OS_START_RUNNING);
        ASSERT_NE(r.watch, 0u);
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        OsStartReport got;
        while (!os_start_watch_poll(&r.watch, &got) && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(r.watch, 0u) << from_str(c.args.back());
        EXPECT_EQ(got.status, c.status) << from_str(c.args.back());
        EXPECT_EQ(got.exit_code, c.exit_code) << from_str(c.args.back());
    }
    Str missing[] = {STR_LIT("trawlix-no-such-program-zz")};
    OsStartReport r = os_run_argv_watch(missing, 1, 1000);
    EXPECT_EQ(r.status, OS_START_NOT_FOUND);
    EXPECT_EQ(r.watch, 0u);
}

TEST(RunCommand, ARecorderGetsTheColumnInEachUnit) {
    TempDir d;
    std::string out = d.path() + "args.txt";
    write_recorder(d, "recorder", out);
    std::string folder = d.path() + "src/";
    d.write("src/words.txt", "first\n\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9"
                             "\xE3\x83\x88 needle\n");
    SearchFile file{to_str(folder), STR_LIT("words.txt")};
    SearchHit hit{};
    hit.line = 2;
    hit.column = 26;
    hit.byte_offset = 6 + 25;
    // No columns from the interface: counted from the file.
    std::string templ = "\"" + d.path() + "recorder\" {trwx_row}:{trwx_char_column} {trwx_utf16_column} {trwx_column}";
    ClickResult r = run_click_command(to_str(templ), &file, &hit);
    EXPECT_EQ(r.outcome, CLICK_STARTED);
    ASSERT_TRUE(wait_for_file(out));
    EXPECT_EQ(recorded(out), (std::vector<std::string>{"2:10", "10", "26"}));
    strbuf_set(&command_buffer, STR_LIT(""));
}
