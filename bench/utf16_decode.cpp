// UTF-16 files: how fast one worker decodes their code units, and what a
// search of a 1 GiB UTF-16 LE file (with its mark, no size limit) costs in
// time and peak resident memory, read block by block. Two files are made in
// FOLDER when missing: one of short lines of source-like text, and a sparse
// one, its mark and then zero units only (one line a gigabyte long).
//   build/utf16-decode [FOLDER] [ROUNDS]     (default: the current folder, 5)
// Prints per file and thread count the search time, its rate and VmHWM
// (the first search of each warms the page cache), then the decode speed of
// ASCII-range and of mixed text.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/engine.h"
#include "search/text_decode.h"

namespace {
u64 resident_peak_kb(void) {
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return 0;
    char line[256];
    u64 kb = 0;
    while (fgets(line, sizeof line, f))
        if (!strncmp(line, "VmHWM:", 6)) kb = strtoull(line + 6, nullptr, 10);
    fclose(f);
    return kb;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double seconds_since(u64 ticks) { return (double)os_ticks_to_us(os_now_ticks() - ticks) / 1e6; }

// Source-like lines as UTF-16 LE units; every `other`-th unit is e acute
// (0 for none).
void put_lines(std::vector<u8> *out, u64 bytes, u64 other) {
    static const char *const words[] = {"static", "int", "return", "buffer", "(void)", "length", "= 0;", "{", "}"};
    u64 n = 0;
    while (out->size() < bytes) {
        std::string line;
        for (u64 k = 0; k < 4 + n % 9; k++) {
            line += words[(n * 7 + k) % 9];
            line += ' ';
        }
        line += "\r\n";
        for (char c : line) {
            u16 u = other && ++n % other == 0 ? 0xE9 : (u16)(u8)c;
            out->push_back((u8)u);
            out->push_back((u8)(u >> 8));
        }
        n++;
    }
}

double decode_rate(const std::vector<u8> &units, int rounds) {
    DecodeBuffer buffer{};
    std::vector<double> rates;
    for (int r = 0; r < rounds; r++) {
        u64 t = os_now_ticks();
        if (!decode_utf16(units.data(), units.size(), false, &buffer)) return 0;
        rates.push_back((double)units.size() / seconds_since(t) / 1e9);
    }
    decode_buffer_free(&buffer);
    return median(rates);
}

bool make_lines_file(const std::string &path, u64 size) {
    FILE *f = fopen(path.c_str(), "rb");
    if (f) {
        fclose(f);
        return true;
    }
    f = fopen(path.c_str(), "wb");
    if (!f) return false;
    std::vector<u8> chunk;
    put_lines(&chunk, 1 << 20, 0);
    fwrite("\xFF\xFE", 1, 2, f);
    for (u64 at = 2; at < size; at += chunk.size()) fwrite(chunk.data(), 1, chunk.size(), f);
    // A line to find, at the end.
    const char needle[] = "n\0e\0e\0d\0l\0e\0\n\0";
    fwrite(needle, 1, sizeof(needle) - 1, f);
    return fclose(f) == 0;
}

bool make_sparse_file(const std::string &path, u64 size) {
    FILE *f = fopen(path.c_str(), "rb");
    if (f) {
        fclose(f);
        return true;
    }
    f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fwrite("\xFF\xFE", 1, 2, f);
    fseek(f, (long)size - 2, SEEK_SET);
    fwrite("\0\0", 1, 2, f);
    return fclose(f) == 0;
}

struct Count {
    u64 files, hits;
};
bool count_file(void *context, Str, Str, const FoundHit *, u64 hit_count) {
    Count *c = (Count *)context;
    c->files++;
    c->hits += hit_count;
    return true;
}

void search_file(const std::string &path, u64 size, u32 threads, int rounds) {
    std::vector<double> times;
    Count count{};
    for (int r = 0; r < rounds; r++) {
        SearchRequest request{};
        request.root = Str{path.size(), path.data()};
        request.query = STR_LIT("needle");
        request.case_sensitive = true;
        request.max_file_size = 0;
        request.threads = threads;
        count = Count{};
        SearchSink sink{&count, count_file, nullptr};
        u64 t = os_now_ticks();
        search_run(&request, sink);
        times.push_back(seconds_since(t));
    }
    double s = median(times);
    printf("  %-28s threads %-3u %.3f s  %.2f GB/s  hits %llu  VmHWM %llu MB\n", path.substr(path.rfind('/') + 1).c_str(),
           threads, s, (double)size / s / 1e9, (unsigned long long)count.hits,
           (unsigned long long)(resident_peak_kb() / 1024));
}
}  // namespace

int main(int argc, char **argv) {
    if (argc > 3 || (argc > 1 && argv[1][0] == '-')) {
        fprintf(stderr, "usage: utf16-decode [FOLDER] [ROUNDS]\n");
        return 2;
    }
    std::string folder = argc > 1 ? argv[1] : ".";
    int rounds = argc > 2 ? atoi(argv[2]) : 5;
    if (rounds < 1) rounds = 1;
    printf("VmHWM at the start: %llu MB\n", (unsigned long long)(resident_peak_kb() / 1024));
    const u64 size = 1ull << 30;
    std::string lines = folder + "/utf16-lines-1g.txt", sparse = folder + "/utf16-sparse-1g.txt";
    if (!make_lines_file(lines, size) || !make_sparse_file(sparse, size)) {
        fprintf(stderr, "utf16-decode: cannot write the files in %s\n", folder.c_str());
        return 1;
    }
    printf("search for needle, --max-file-size 0, warm (median of %d):\n", rounds);
    for (const std::string &path : {lines, sparse}) {
        search_file(path, size, 1, 1);  // warms the page cache
        search_file(path, size, 1, rounds);
        search_file(path, size, 0, rounds);
    }
    // Last, as its text is held in memory.
    {
        std::vector<u8> ascii, mixed, latin;
        put_lines(&ascii, 64 << 20, 0);
        put_lines(&mixed, 64 << 20, 50);
        put_lines(&latin, 64 << 20, 1);
        printf("decode, one thread, 64 MiB of UTF-16 LE (median of %d):\n", rounds);
        printf("  ASCII-range units            %.2f GB/s of UTF-16\n", decode_rate(ascii, rounds));
        printf("  one unit in 50 not ASCII     %.2f GB/s of UTF-16\n", decode_rate(mixed, rounds));
        printf("  no unit ASCII                %.2f GB/s of UTF-16\n", decode_rate(latin, rounds));
    }
    return 0;
}
