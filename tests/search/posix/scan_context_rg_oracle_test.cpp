// trawlix-scan -A/-B/-C against `rg -n -A/-B` over generated files: for
// each file, the same lines in the same order, each a hit or a context line
// as rg says, and a separator where rg puts one. Files come in the walk's
// order, rg's in its own, so the two are compared file by file. The tool
// renders context on its workers: a thread test by name, so that the
// ThreadSanitizer stage runs its sanitized build. Skipped when rg is not
// installed.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/os.h"
#include "search/posix/shell_run.h"
#include "test_support.h"

namespace {

// One file's printed lines in order: "12:" a hit, "12-" a context line,
// "--" a separator inside the file's lines.
typedef std::map<std::string, std::vector<std::string>> FileLines;

// The file name and what follows it in one output line, below root.
bool split_path(const std::string &line, const std::string &root, std::string *name, std::string *rest) {
    if (line.compare(0, root.size(), root) != 0) return false;
    size_t end = line.find_first_of(":-\t", root.size());
    if (end == std::string::npos) return false;
    *name = line.substr(root.size(), end - root.size());
    *rest = line.substr(end);
    return true;
}

// Adds a line to its file's list; a separator waits for the file its next
// line names (one between two files stands for nothing inside either).
void add_line(FileLines *out, std::string *last, bool *apart, const std::string &name, const std::string &entry) {
    std::vector<std::string> &lines = (*out)[name];
    if (*apart && name == *last && !lines.empty()) lines.push_back("--");
    *apart = false;
    *last = name;
    lines.push_back(entry);
}

// A tool's output as its files' lines: "--" is a separator, every other
// line names a file below root, and entry() turns what follows the name
// into the line's number and kind.
template <typename Entry>
FileLines file_lines(const std::string &text, const std::string &root, const char *tool, Entry entry) {
    FileLines out;
    std::string last;
    bool apart = false;
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
        std::string line = text.substr(at, nl - at), name, rest;
        if (line == "--") {
            apart = true;
            continue;
        }
        if (!split_path(line, root, &name, &rest)) {
            ADD_FAILURE() << tool << " printed " << line;
            continue;
        }
        add_line(&out, &last, &apart, name, entry(rest));
    }
    return out;
}

FileLines rg_lines(const std::string &root, const std::string &args, const std::string &query) {
    std::string cmd = "rg --no-config -uu -n -s -F --no-heading --with-filename --color never " + args + " -e " +
                      shell_quote(query) + " " + shell_quote(root) + " 2>/dev/null";
    return file_lines(run(cmd), root, "rg", [](const std::string &rest) {
        // ":12:text" or "-12-text"
        char kind = rest[0];
        size_t end = rest.find(kind, 1);
        return rest.substr(1, end - 1) + (kind == ':' ? ":" : "-");
    });
}

FileLines scan_lines(const std::string &root, const std::string &args, const std::string &query, int *status) {
    std::string cmd = from_str(os_exe_folder()) + "trawlix-scan " + args + " -- " + shell_quote(root) + " " +
                      shell_quote(query) + " 2>/dev/null";
    return file_lines(run(cmd, status), root, "trawlix-scan", [](const std::string &rest) {
        // "\t12\tcolumn\tbyte\ttext", a context line's column "-"
        size_t number_end = rest.find('\t', 1);
        std::string number = rest.substr(1, number_end - 1);
        bool context = rest.compare(number_end, 3, "\t-\t") == 0;
        return number + (context ? "-" : ":");
    });
}

std::string joined(const std::vector<std::string> &v) {
    std::string s;
    for (const std::string &x : v) s += x + " ";
    return s;
}

// Returns the files rg printed lines of.
size_t expect_same_lines(const std::string &root, const std::string &scan_args, const std::string &rg_args,
                         const std::string &query) {
    int status = -1;
    FileLines want = rg_lines(root, rg_args, query), got = scan_lines(root, scan_args, query, &status);
    EXPECT_EQ(status, 0) << scan_args;
    for (const auto &f : want) {
        auto g = got.find(f.first);
        EXPECT_TRUE(g != got.end() && g->second == f.second)
            << scan_args << " " << f.first << "\nrg:      " << joined(f.second)
            << "\ntrawlix: " << (g == got.end() ? std::string("(nothing)") : joined(g->second));
    }
    for (const auto &g : got) EXPECT_TRUE(want.count(g.first)) << scan_args << " only trawlix printed " << g.first;
    return want.size();
}

// A file of lines drawn at random: hits alone, in runs and at the ends,
// empty lines, CR LF or LF endings, the last line ended or not.
std::string random_text(Lcg *r, u32 lines) {
    std::string text;
    bool crlf = r->next(3) == 0;
    for (u32 i = 0; i < lines; i++) {
        u32 k = r->next(10);
        std::string line = k < 2 ? "a hit here" : k < 4 ? "" : k == 4 ? "\thit" : "plain line " + std::to_string(i);
        text += line;
        if (i + 1 < lines || r->next(2)) text += crlf && r->next(4) ? "\r\n" : "\n";
    }
    return text;
}

std::string utf16le(const std::string &ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string(1, c) + std::string(1, '\0');
    return out;
}

// Writes the fixed cases and count random files into d's folder "t/".
void write_tree(TempDir &d, Lcg *r, int count) {
    d.write("t/first_and_last", "hit\n1\n2\n3\n4\n5\nhit");
    d.write("t/adjacent", "0\nhit\n2\n3\n4\n5\nhit\n7\n8\n9\n10\n11\n12\nhit\n");
    d.write("t/only_hits", "hit\nhit\nhit\n");
    d.write("t/one_line_no_end", "hit");
    d.write("t/crlf", "x\r\nhit\r\n\r\n\r\ny\r\nhit\r\nz\r\n");
    d.write("t/empty_lines", "\n\n\nhit\n\n\n\n\n\nhit\n\n");
    d.write("t/utf16", utf16le("one\r\ntwo\r\nhit\r\nfour\r\nfive\r\nsix\r\nseven\r\nhit\r\n"));
    d.write("t/bom_utf8", "\xEF\xBB\xBFhit\nb\nc\nd\n");
    d.write("t/sub/nested", "a\nb\nhit\nc\n");
    for (int i = 0; i < count; i++) d.write("t/r" + std::to_string(i), random_text(r, 1 + r->next(60)));
}
}  // namespace

TEST(ScanContextThreadsRgOracle, SameLinesAsRgAroundEachHit) {
    if (!have_rg()) GTEST_SKIP() << "rg is not installed";
    TempDir d;
    Lcg r{7};
    write_tree(d, &r, 40);
    std::string root = d.path() + "t/";
    // Each case: the scan tool's options, then rg's for the same lines.
    const char *const cases[][2] = {
        {"-C 1", "-C 1"},      {"-C 2", "-C 2"},      {"-C2", "-C 2"},        {"-C 0", "-C 0"},
        {"-A 3", "-A 3"},      {"-B 3", "-B 3"},      {"-A 1 -B 4", "-A 1 -B 4"},
        {"-B 4 -A 1", "-A 1 -B 4"}, {"-C 5 -A 0", "-A 0 -B 5"}, {"-C 1000", "-C 1000"},
    };
    for (const auto &c : cases) {
        size_t files = expect_same_lines(root, std::string("-j 4 ") + c[0], c[1], "hit");
        EXPECT_GT(files, 30u) << c[0];
    }
    // Several workers and one give the same.
    expect_same_lines(root, "-j 1 -C 2", "-C 2", "hit");
}

TEST(ScanContextThreadsRgOracle, ABinaryFileShowsItsOneRowWithoutContext) {
    if (!have_rg()) GTEST_SKIP() << "rg is not installed";
    TempDir d;
    std::string binary = std::string("a\nhit\n\0\x01\x02\nb\nhit\nc\n", 16);
    d.write("t/bin", binary);
    d.write("t/sub/text", "x\nhit\ny\n");
    std::string root = d.path() + "t/";
    int status = -1;
    std::string out = run(from_str(os_exe_folder()) + "trawlix-scan -C 2 " + shell_quote(root) + " hit 2>/dev/null", &status);
    EXPECT_EQ(status, 0);
    // The summary row alone, and the text file's range after a separator
    // (a folder's files come before its subfolders).
    EXPECT_EQ(out, root + "bin\t2\t1\t2\tbinary file matches at byte 2\n--\n" + root + "sub/text\t1\t-\t-\tx\n" +
                       root + "sub/text\t2\t1\t2\thit\n" + root + "sub/text\t3\t-\t-\ty\n");
    // Read as text, it has its context as rg -a gives it.
    expect_same_lines(root, "--binary-files text -C 1", "-a -C 1", "hit");
}

TEST(ScanContextThreadsRgOracle, LargeFileSearchedInPartsAndHandedOnInPieces) {
    if (!have_rg()) GTEST_SKIP() << "rg is not installed";
    TempDir d;
    Lcg r{11};
    // About 12 MiB: searched in parts, with runs of hits dense enough that
    // each part's hits go on in several pieces.
    std::string text;
    for (u32 i = 0; text.size() < (12u << 20); i++) {
        u32 k = r.next(100);
        bool dense = (i / 50000) % 2 == 0;
        text += (dense ? k < 60 : k < 2) ? "some hit\n" : k < 80 ? "\n" : "other text of the line\n";
    }
    d.write("t/big", text);
    std::string root = d.path() + "t/";
    expect_same_lines(root, "-j 4 --max-file-size 0 -C 2", "-C 2", "hit");
    expect_same_lines(root, "-j 4 --max-file-size 0 -A 5 -B 1", "-A 5 -B 1", "hit");
}
