// The saved lists the rewriter writes for a version number, so the kill
// test can tell a complete file of any version from a torn one.
#pragma once

#include <string>
#include <vector>

struct RewriteVersion {
    std::string query_field, path_field;
    std::vector<std::string> queries, paths;
};

inline RewriteVersion rewrite_version(unsigned long long v) {
    RewriteVersion r;
    r.query_field = "version " + std::to_string(v);
    r.path_field = "/version/" + std::to_string(v) + "/";
    // Sizes vary from a few bytes to tens of kilobytes.
    unsigned long long count = 1 + (v * 7919) % 1500;
    for (unsigned long long i = 0; i < count; i++) {
        r.queries.push_back("entry " + std::to_string(v) + " " + std::to_string(i) + std::string(i % 37, 'x'));
        r.paths.push_back("/p/" + std::to_string(v) + "/" + std::to_string(i) + "/");
    }
    return r;
}

// The window a version records in remember.state: every field follows from
// the version, so a torn or mixed file shows.
struct StateVersion {
    int x, y, width, height, case_sensitive;
};
inline StateVersion state_version(unsigned long long v) {
    return StateVersion{(int)(v % 100000), -(int)(v / 100000), 500 + (int)(v % 1000), 600 + (int)(v % 999), (int)(v % 2)};
}

// The bytes of the two files for a version.
inline std::string expected_queries_file(unsigned long long v) {
    RewriteVersion r = rewrite_version(v);
    std::string s = r.query_field;
    for (const std::string &q : r.queries) s += "\r\n" + q;
    return s;
}

inline std::string expected_paths_file(unsigned long long v) {
    RewriteVersion r = rewrite_version(v);
    std::string s = r.path_field.substr(0, r.path_field.size() - 1);
    for (const std::string &p : r.paths) s += "\r\n" + p;
    return s;
}
