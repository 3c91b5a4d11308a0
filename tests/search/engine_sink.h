// A sink for the engine's tests: every committed file and skip, in order,
// copied out, so that two searches can be compared record for record.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "search/engine.h"
#include "test_support.h"

struct SinkHit {
    std::string path;
    u64 line, column, byte_offset;
    std::string text;
    bool operator==(const SinkHit &o) const {
        return path == o.path && line == o.line && column == o.column && byte_offset == o.byte_offset &&
               text == o.text;
    }
};

struct Collected {
    std::vector<std::string> files;    // searched, in commit order
    std::vector<std::string> skipped;  // "size:" or "unreadable:" and the path
    std::vector<SinkHit> hits;
    SearchSummary summary;
    u64 rendered_files = 0;  // files that came as bytes the workers rendered
};

inline bool collect_file(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    Collected *c = (Collected *)context;
    std::string path = from_str(folder) + from_str(name);
    c->files.push_back(path);
    for (u64 i = 0; i < count; i++)
        c->hits.push_back({path, hits[i].line, hits[i].column, hits[i].byte_offset, from_str(hits[i].text)});
    return true;
}

// More hits of the file collected last (a large file's later parts).
inline bool collect_more(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    Collected *c = (Collected *)context;
    std::string path = from_str(folder) + from_str(name);
    for (u64 i = 0; i < count; i++)
        c->hits.push_back({path, hits[i].line, hits[i].column, hits[i].byte_offset, from_str(hits[i].text)});
    return true;
}

inline void collect_skip(void *context, Str folder, Str name, SearchSkip why) {
    Collected *c = (Collected *)context;
    c->skipped.push_back(std::string(why == SKIP_SIZE ? "size:" : "unreadable:") + from_str(folder) + from_str(name));
}

// A rendering sink's two halves: each file's hits as lines
// "path<TAB>line<TAB>column<TAB>byte<TAB>text" made on the worker, and read
// back into the same records on the committing thread.
inline bool render_collect(void *context, Str folder, Str name, const FoundHit *hits, u64 count, RenderedBytes *out) {
    (void)context;
    std::string lines;
    for (u64 i = 0; i < count; i++)
        lines += from_str(folder) + from_str(name) + "\t" + std::to_string(hits[i].line) + "\t" +
                 std::to_string(hits[i].column) + "\t" + std::to_string(hits[i].byte_offset) + "\t" +
                 from_str(hits[i].text) + "\n";
    if (!rendered_reserve(out, lines.size())) return false;
    memcpy(out->data + out->len, lines.data(), lines.size());
    out->len += lines.size();
    return true;
}

inline bool collect_rendered(void *context, Str bytes) {
    Collected *c = (Collected *)context;
    std::string all = from_str(bytes);
    size_t at = 0;
    bool first = true;
    while (at < all.size()) {
        size_t end = all.find('\n', at);
        std::string line = all.substr(at, end - at);
        at = end + 1;
        size_t t1 = line.find('\t'), t2 = line.find('\t', t1 + 1), t3 = line.find('\t', t2 + 1),
               t4 = line.find('\t', t3 + 1);
        SinkHit h{line.substr(0, t1), std::stoull(line.substr(t1 + 1, t2 - t1 - 1)),
                  std::stoull(line.substr(t2 + 1, t3 - t2 - 1)), std::stoull(line.substr(t3 + 1, t4 - t3 - 1)),
                  line.substr(t4 + 1)};
        // A file in parts comes in several calls, one after another.
        if (first && (c->files.empty() || c->files.back() != h.path)) c->files.push_back(h.path);
        first = false;
        c->hits.push_back(h);
    }
    c->rendered_files++;
    return true;
}

struct EngineSearch {
    std::string root, query;
    bool case_sensitive = true;
    u64 max_file_size = 0, max_hits = 0;
    u64 part_bytes = 0;  // a large file's parts (0: the engine's own)
    u64 nodes_max = 0;   // the walk's node bound (0: the engine's own)
    u8 binary_files = 0;
    bool whole = false;  // the sink has no more: every file is searched whole
    u8 query_kind = QUERY_LITERAL;
    bool whole_word = false;
};

// One search with the given worker count (the query as typed: search_run
// folds it when case is ignored).
// With rendering, the workers render each file's hits (collect_rendered).
inline Collected engine_collect(const EngineSearch &s, u32 threads, const std::atomic<bool> *cancel = nullptr,
                                bool rendering = false) {
    SearchRequest r{};
    r.root = to_str(s.root);
    r.query = to_str(s.query);
    r.case_sensitive = s.case_sensitive;
    r.max_file_size = s.max_file_size;
    r.max_hits = s.max_hits;
    r.part_bytes = s.part_bytes;
    r.nodes_max = s.nodes_max;
    r.binary_files = s.binary_files;
    r.query_kind = s.query_kind;
    r.whole_word = s.whole_word;
    r.threads = threads;
    r.cancel = cancel;
    Collected c;
    SearchSink sink{&c, collect_file, collect_skip};
    if (rendering) sink = SearchSink{&c, collect_file, collect_skip, render_collect, collect_rendered};
    if (!s.whole) sink.more = collect_more;
    c.summary = search_run(&r, sink);
    return c;
}
