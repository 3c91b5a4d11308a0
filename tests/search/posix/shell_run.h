// Running a shell command from a POSIX test and reading what it printed:
// the oracle tests compare the walk with rg and git through these.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <set>
#include <string>

// s in single quotes for sh, each ' inside written '\''.
inline std::string shell_quote(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The command's standard output; *status gets its exit status (-1 when it
// did not exit).
inline std::string run(const std::string &cmd, int *status = nullptr) {
    std::string out;
    FILE *p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), p)) > 0) out.append(buf, n);
    int st = pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return out;
}

// Whether rg is installed: the oracle tests skip without it.
inline bool have_rg(void) {
    int status = -1;
    run("rg --version >/dev/null 2>&1", &status);
    return status == 0;
}

// The text's whole lines, as a set.
inline std::set<std::string> lines_of(const std::string &text) {
    std::set<std::string> out;
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) out.insert(text.substr(at, nl - at));
    return out;
}
