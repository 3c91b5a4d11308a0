// raw-read-parallel: the least work a content search with N workers must do
// over a given list of files: every file read in blocks of the engine's
// READ_BLOCK into one reused buffer per thread, with N threads taking the
// next file from a shared counter, nothing searched and no walk.
//   raw-read-parallel [-j N] LIST     (LIST: one path a line, as
//                                      `trawlix-scan --files` prints them)
// Prints "files N" and "bytes N"; the list is read before the clock starts
// and the time of the reads alone goes to standard error.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/os.h"
#include "search/file_scan.h"

namespace {
struct Shared {
    char **paths;
    u64 count;
    std::atomic<u64> next;
    std::atomic<u64> files, bytes, checksum;
    std::atomic<u32> running;
};

// `trawlix-scan --files` writes \t, \n, \r and \\ for those bytes in paths.
void unescape(char *s) {
    char *out = s;
    for (char *p = s; *p; p++) {
        if (*p == '\\' && p[1]) {
            p++;
            *out++ = *p == 't' ? '\t' : *p == 'n' ? '\n' : *p == 'r' ? '\r' : *p;
        } else {
            *out++ = *p;
        }
    }
    *out = 0;
}

void reader(OsThread *thread) {
    Shared *s = (Shared *)thread->argument;
    u64 cap = READ_BLOCK + 64 * 1024;
    char *buffer = (char *)os_alloc(cap);
    u64 files = 0, bytes = 0, sum = 0;
    for (;;) {
        u64 i = s->next.fetch_add(1, std::memory_order_relaxed);
        if (i >= s->count || !buffer) break;
        OsFile f;
        if (!os_file_open_read(str_cstr(s->paths[i]), &f)) continue;
        for (;;) {
            i64 got = os_file_read(&f, buffer, READ_BLOCK);
            if (got <= 0) break;
            bytes += (u64)got;
            sum += (u8)buffer[got / 2];
            if ((u64)got < READ_BLOCK) break;
        }
        os_file_close(&f);
        files++;
    }
    os_free(buffer);
    s->files += files;
    s->bytes += bytes;
    s->checksum += sum;
    s->running--;
}
}  // namespace

int main(int argc, char **argv) {
    u32 threads = 0;
    int at = 1;
    if (at + 1 < argc && !strcmp(argv[at], "-j")) {
        threads = (u32)atoi(argv[at + 1]);
        at += 2;
    }
    if (at + 1 != argc) {
        fprintf(stderr, "usage: raw-read-parallel [-j N] LIST\n");
        return 2;
    }
    if (!threads) threads = os_cpu_count();
    FILE *list = fopen(argv[at], "rb");
    if (!list) {
        fprintf(stderr, "raw-read-parallel: cannot open %s\n", argv[at]);
        return 2;
    }
    Shared s{};
    u64 cap = 0;
    char line[65536];
    while (fgets(line, sizeof(line), list)) {
        u64 len = strlen(line);
        if (len && line[len - 1] == '\n') line[--len] = 0;
        if (!len) continue;
        unescape(line);
        if (s.count == cap) {
            cap = cap ? cap * 2 : 4096;
            s.paths = (char **)realloc(s.paths, cap * sizeof(char *));
        }
        s.paths[s.count++] = strdup(line);
    }
    fclose(list);
    u64 start = os_now_ticks();
    s.running = threads;
    // The calling thread reads too, as the engine's does.
    for (u32 t = 1; t < threads; t++)
        if (!os_start_thread(reader, (u64)&s)) s.running--;
    OsThread self{reader, (u64)&s, 0};
    reader(&self);
    while (s.running.load()) os_sleep_ms(1);
    u64 us = os_ticks_to_us(os_now_ticks() - start);
    printf("files %llu\nbytes %llu\n", (unsigned long long)s.files.load(), (unsigned long long)s.bytes.load());
    fprintf(stderr, "threads %u, %llu us, checksum %llu\n", threads, (unsigned long long)us,
            (unsigned long long)s.checksum.load());
    return 0;
}
