// Shared test helpers: arenas and stores set up once per test binary,
// fixture folders under the system's temporary folder and a seeded
// generator for random fixtures.
#pragma once

#include <string>

#include "core/base.h"

// A fresh, empty folder removed with everything in it at destruction.
// path() ends with a slash.
struct TempDir {
    TempDir();
    ~TempDir();
    std::string path() const { return root; }
    // Writes a file (making its folders) relative to the root.
    void write(const std::string &relative, const std::string &bytes) const;
    void mkdir(const std::string &relative) const;
    std::string root;
};

// A small seeded generator for random fixtures: the same seed gives the
// same tree on every run and system.
struct Lcg {
    u64 s;
    u32 next(u32 n) {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return (u32)((s >> 33) % n);
    }
};

static inline Str to_str(const std::string &s) { return Str{s.size(), s.data()}; }
static inline std::string from_str(Str s) { return s.len ? std::string(s.data, s.len) : std::string(); }
std::string read_file_text(const std::string &path);

// The order the platform's listings give two names of one folder, worked out
// apart from the program: byte order of the UTF-8 names on Linux; on
// Windows the system's case-insensitive ordinal comparison
// (CompareStringOrdinal), then its case-sensitive one.
bool listing_name_less(const std::string &a, const std::string &b);
