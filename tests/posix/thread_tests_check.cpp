// Fails a test that ran more than one thread but is not among the thread
// tests (tests/thread_tests.filter), which are the ones the ThreadSanitizer
// stage of scripts/test runs: a race in any other test would never be seen.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>
#include <sys/resource.h>

#include <string>

namespace {

// gtest's filter syntax, positive patterns only: `:` separates patterns,
// `*` matches any run of characters and `?` one.
bool glob_matches(const char *pattern, const char *pattern_end, const char *name) {
    if (pattern == pattern_end) return *name == 0;
    if (*pattern == '*') {
        for (const char *at = name;; at++) {
            if (glob_matches(pattern + 1, pattern_end, at)) return true;
            if (*at == 0) return false;
        }
    }
    if (*name == 0) return false;
    if (*pattern != '?' && *pattern != *name) return false;
    return glob_matches(pattern + 1, pattern_end, name + 1);
}

bool filter_matches(const char *filter, const std::string &name) {
    for (const char *at = filter;;) {
        const char *end = strchr(at, ':');
        if (!end) end = at + strlen(at);
        if (glob_matches(at, end, name.c_str())) return true;
        if (*end == 0) return false;
        at = end + 1;
    }
}

// Threads of the process alive now.
int threads_alive(void) {
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    int count = 0;
    while (fgets(line, sizeof line, f))
        if (sscanf(line, "Threads: %d", &count) == 1) break;
    fclose(f);
    return count;
}

long long usage_us(int who) {
    struct rusage u;
    getrusage(who, &u);
    return (long long)(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
}

// Processor time of every thread but the calling one, ended ones included.
// The process's is read first: with no other thread it comes out up to a
// microsecond above the caller's, or tens below it on a busy machine.
long long other_threads_us(void) {
    long long process = usage_us(RUSAGE_SELF);
    return process - usage_us(RUSAGE_THREAD);
}

// A thread started by the test and still alive at its end (the search
// thread, the search's helpers) shows in the count. One started and joined
// shows in the processor time of other threads, which is only free of
// earlier tests' idle helpers when this test is the process's only one, as
// under ctest; the few microseconds a trivial thread runs are well above
// the figures' error.
struct ThreadTestsCheck : ::testing::EmptyTestEventListener {
    int alive_at_start = 0;
    void OnTestStart(const ::testing::TestInfo &) override { alive_at_start = threads_alive(); }
    void OnTestEnd(const ::testing::TestInfo &info) override {
        long long others = other_threads_us();
        int alive = threads_alive();
        std::string name = std::string(info.test_suite_name()) + "." + info.name();
        if (filter_matches(TRAWLIX_THREAD_TESTS, name)) return;
        bool alone = ::testing::UnitTest::GetInstance()->test_to_run_count() == 1;
        if (alive > alive_at_start || (alone && others > 10))
            ADD_FAILURE() << name << " ran more than one thread (" << alive - 1 << " others alive at its end, "
                          << others << " us of processor time on others) but is not a thread test: "
                          << "give its suite or its name a part that " TRAWLIX_THREAD_TESTS
                             " matches (see tests/README.md), so that ThreadSanitizer runs it";
    }
};

// Appended when the tests start, after the listeners set up at load time:
// its end of a test runs before theirs (which may start a probe thread).
struct ThreadTestsCheckInstaller : ::testing::Environment {
    void SetUp() override { ::testing::UnitTest::GetInstance()->listeners().Append(new ThreadTestsCheck); }
};

#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
// The sanitizers' runtimes keep threads of their own.
::testing::Environment *const thread_check_env = ::testing::AddGlobalTestEnvironment(new ThreadTestsCheckInstaller);
#endif

}  // namespace
