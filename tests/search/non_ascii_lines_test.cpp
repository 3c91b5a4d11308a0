// The lines holding a byte at or above 0x80: the vector and portable forms
// against a plain reference, on random text of every density of such bytes
// and every alignment, with lines longer than a vector step and no final
// line feed.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "search/non_ascii_lines.h"

namespace {
struct Found {
    u64 position, line, line_start, line_end;
    bool operator==(const Found &o) const {
        return position == o.position && line == o.line && line_start == o.line_start && line_end == o.line_end;
    }
};

void collect(void *context, const u8 *, LineMatch m) {
    ((std::vector<Found> *)context)->push_back(Found{m.position, m.line, m.line_start, m.line_end});
}

std::vector<Found> reference(const std::string &s) {
    std::vector<Found> out;
    u64 line = 1, start = 0;
    for (u64 i = 0; i <= s.size(); i++) {
        if (i < s.size() && s[i] != '\n') continue;
        for (u64 k = start; k < i; k++)
            if ((u8)s[k] >= 0x80) {
                out.push_back(Found{k, line, start, i});
                break;
            }
        line++;
        start = i + 1;
    }
    return out;
}

std::vector<Found> run(void (*scan)(const u8 *, u64, MatchReport), const std::string &s, u64 alignment) {
    std::vector<u8> block(alignment + s.size() + 1);
    memcpy(block.data() + alignment, s.data(), s.size());
    std::vector<Found> out;
    scan(block.data() + alignment, s.size(), MatchReport{collect, &out});
    return out;
}
}  // namespace

TEST(NonAsciiLines, BothFormsReportTheLinesAReferenceFinds) {
    struct Case {
        const char *name;
        std::string text;
    } fixed[] = {
        {"empty", ""},
        {"ascii only", "int x;\nreturn 0;\n"},
        {"high byte first and last", "\xce\xb1\n" + std::string(100, 'a') + "\xce"},
        {"after a vector step", std::string(70, 'x') + "\xcf\x80 y\nz\n"},
        {"line feed inside a step", "a\n\xff\nb\n" + std::string(40, 'c') + "\n\x80"},
    };
    for (const Case &c : fixed)
        for (u64 a = 0; a < 16; a++) {
            EXPECT_EQ(run(scan_non_ascii_lines, c.text, a), reference(c.text)) << c.name << " at " << a;
            EXPECT_EQ(run(scan_non_ascii_lines_portable, c.text, a), reference(c.text)) << c.name << " at " << a;
        }
    std::mt19937 rng(7);
    // One high byte in 10,000 up to one in two; line feeds one in 3 to 300.
    for (u32 high : {10000u, 500u, 40u, 2u})
        for (u32 lf : {3u, 60u, 300u})
            for (int round = 0; round < 20; round++) {
                std::string s(rng() % 3000, 'a');
                for (char &ch : s) {
                    if (rng() % high == 0) ch = (char)(0x80 + rng() % 128);
                    else if (rng() % lf == 0) ch = '\n';
                    else ch = (char)(' ' + rng() % 95);
                }
                u64 a = rng() % 16;
                EXPECT_EQ(run(scan_non_ascii_lines, s, a), reference(s)) << high << "/" << lf;
                EXPECT_EQ(run(scan_non_ascii_lines_portable, s, a), reference(s)) << high << "/" << lf;
            }
}
