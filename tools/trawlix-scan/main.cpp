// trawlix-scan: runs one request through the real search thread and prints
// what the stores hold, for benchmarks and for comparing with other tools.
//   trawlix-scan [-i] [--max-file-size N] [--respect-ignore] [--binary-files MODE] FOLDER QUERY
//   trawlix-scan --files [--respect-ignore] FOLDER   (the files a search reads, one path a line)
//   trawlix-scan --suggest PATH
//   trawlix-scan --version
#include <cstdio>

#include "config/settings.h"
#include "core/arena.h"
#include "core/text.h"
#include "core/version.h"
#include "platform/os.h"
#include "search/search_thread.h"
#include "search/shared.h"

namespace {
// Output gathered in large blocks; written when full and at the end.
struct Output {
    char *data;
    u64 len;
    u64 cap;
};
enum { OUTPUT_BLOCK = 1 << 20 };
char output_block[OUTPUT_BLOCK];

void out_flush(Output *o) {
    os_write_stdout(o->data, o->len);
    o->len = 0;
}

void out_bytes(Output *o, const char *p, u64 n) {
    while (n) {
        if (o->len == o->cap) out_flush(o);
        u64 room = o->cap - o->len;
        u64 take = n < room ? n : room;
        memcpy(o->data + o->len, p, take);
        o->len += take;
        p += take;
        n -= take;
    }
}

void out_str(Output *o, Str s) {
    if (s.len) out_bytes(o, s.data, s.len);
}

void out_char(Output *o, char c) { out_bytes(o, &c, 1); }

void out_int(Output *o, i64 v) {
    char buf[24];
    u64 n = 0;
    bool negative = v < 0;
    u64 u = negative ? (u64)0 - (u64)v : (u64)v;
    do {
        buf[sizeof(buf) - 1 - n++] = (char)('0' + u % 10);
        u /= 10;
    } while (u);
    if (negative) buf[sizeof(buf) - 1 - n++] = '-';
    out_bytes(o, buf + sizeof(buf) - n, n);
}

int usage(void) {
    fprintf(stderr,
            "usage: trawlix-scan [-i] [--max-file-size N] [--respect-ignore] [--binary-files summary|text|skip]\n"
            "                    FOLDER QUERY\n"
            "       trawlix-scan --files [--respect-ignore] [--max-file-size N] FOLDER\n"
            "       trawlix-scan --suggest PATH\n");
    return 2;
}

bool parse_count(const char *s, i64 *out) {
    if (!*s) return false;
    i64 v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9' || v > (INT64_MAX - 9) / 10) return false;
        v = v * 10 + (*s - '0');
    }
    *out = v;
    return true;
}

void print_hits(Output *o) {
    for (i64 i = 0; i < hit_store.count; i++) {
        SearchHit *h = (SearchHit *)array_at(&hit_store, sizeof(SearchHit), i);
        if (h->is_file_header) continue;
        SearchFile *f = (SearchFile *)array_at(&file_store, sizeof(SearchFile), h->file);
        out_str(o, f->folder);
        out_str(o, f->name);
        out_char(o, '\t');
        out_int(o, h->line);
        out_char(o, '\t');
        out_int(o, h->column);
        out_char(o, '\t');
        out_int(o, h->byte_offset);
        out_char(o, '\t');
        out_str(o, h->text);
        out_char(o, '\n');
    }
}

void print_files(Output *o) {
    for (i64 i = 0; i < file_store.count; i++) {
        SearchFile *f = (SearchFile *)array_at(&file_store, sizeof(SearchFile), i);
        out_str(o, f->folder);
        out_str(o, f->name);
        out_char(o, '\n');
    }
}

bool parse_binary_mode(const char *s, BinaryFiles *out) {
    if (!strcmp(s, "summary")) *out = BINARY_SUMMARY;
    else if (!strcmp(s, "text")) *out = BINARY_TEXT;
    else if (!strcmp(s, "skip")) *out = BINARY_SKIP;
    else return false;
    return true;
}

void print_suggestions(Output *o, const DynArray *store, Str kind) {
    for (i64 i = 0; i < store->count; i++) {
        out_str(o, kind);
        out_char(o, '\t');
        out_str(o, *(Str *)array_at(store, sizeof(Str), i));
        out_char(o, '\n');
    }
}
}  // namespace

int main(int argc, char **argv) {
    bool ignore_case = false;
    bool suggest = false;
    bool list_files = false;
    bool ignore_rules = false;
    BinaryFiles binary_mode = BINARY_SUMMARY;
    i64 size_limit = max_file_size;
    const char *operands[2];
    int operand_count = 0;
    for (int i = 1; i < argc; i++) {
        const char *a = argv[i];
        if (!strcmp(a, "--version")) {
            printf("trawlix-scan %s\n", trawlix_version);
            return 0;
        }
        if (!strcmp(a, "-i")) ignore_case = true;
        else if (!strcmp(a, "--suggest")) suggest = true;
        else if (!strcmp(a, "--files")) list_files = true;
        else if (!strcmp(a, "--respect-ignore")) ignore_rules = true;
        else if (!strcmp(a, "--binary-files")) {
            if (i + 1 >= argc || !parse_binary_mode(argv[++i], &binary_mode)) return usage();
        }
        else if (!strcmp(a, "--max-file-size")) {
            if (i + 1 >= argc || !parse_count(argv[++i], &size_limit)) return usage();
        } else if (!strcmp(a, "--")) {
            for (i++; i < argc; i++) {
                if (operand_count == 2) return usage();
                operands[operand_count++] = argv[i];
            }
        } else {
            if (operand_count == 2) return usage();
            operands[operand_count++] = a;
        }
    }
    if (suggest && list_files) return usage();
    if (operand_count != (suggest || list_files ? 1 : 2)) return usage();

    stores_init();
    fields_init();
    strbuf_set(&path_field, str_cstr(operands[0]));
    // The file list is what a search registers: every file it reads. Its
    // query holds control bytes no text file holds, so it records no hits.
    Str query = suggest ? Str{0, nullptr} : list_files ? STR_LIT("\x01\x02\x03\x04") : str_cstr(operands[1]);
    strbuf_set(&query_field, query);
    focused_field.store(suggest ? &path_field : &query_field);
    case_sensitive.store(!ignore_case);
    max_file_size = size_limit;
    respect_ignore.store(ignore_rules);
    binary_files = binary_mode;
    // search_requested starts set: the thread takes this request at once.
    u64 start = os_now_ticks();
    if (!os_start_thread(search_thread_main, 0)) {
        fprintf(stderr, "trawlix-scan: cannot start the search thread\n");
        return 1;
    }
    while (search_requests_done.load() < 1) os_sleep_ms(1);
    u64 ms = os_ticks_to_us(os_now_ticks() - start) / 1000;

    Output o{output_block, 0, OUTPUT_BLOCK};
    os_lock_enter(&results_lock);
    i64 files = file_store.count, hits = 0;
    if (suggest) {
        print_suggestions(&o, &matching_suggestion_store, STR_LIT("match"));
        print_suggestions(&o, &other_suggestion_store, STR_LIT("other"));
    } else if (list_files) {
        print_files(&o);
    } else {
        print_hits(&o);
        for (i64 i = 0; i < hit_store.count; i++)
            if (!((SearchHit *)array_at(&hit_store, sizeof(SearchHit), i))->is_file_header) hits++;
    }
    out_flush(&o);
    os_lock_leave(&results_lock);
    fprintf(stderr, "files %lld, hits %lld, %llu ms\n", (long long)files, (long long)hits, (unsigned long long)ms);
    return 0;
}
