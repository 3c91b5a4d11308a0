// A sink for the engine's tests: every committed file and skip, in order,
// copied out, so that two searches can be compared record for record.
#pragma once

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
};

inline void collect_file(void *context, Str folder, Str name, const FoundHit *hits, u64 count) {
    Collected *c = (Collected *)context;
    std::string path = from_str(folder) + from_str(name);
    c->files.push_back(path);
    for (u64 i = 0; i < count; i++)
        c->hits.push_back({path, hits[i].line, hits[i].column, hits[i].byte_offset, from_str(hits[i].text)});
}

inline void collect_skip(void *context, Str folder, Str name, SearchSkip why) {
    Collected *c = (Collected *)context;
    c->skipped.push_back(std::string(why == SKIP_SIZE ? "size:" : "unreadable:") + from_str(folder) + from_str(name));
}

struct EngineSearch {
    std::string root, query;
    bool case_sensitive = true;
    u64 max_file_size = 0, max_hits = 0;
};

// One search with the given worker count (the query is folded here when
// case is ignored, as the search thread does).
inline Collected engine_collect(const EngineSearch &s, u32 threads, const std::atomic<bool> *cancel = nullptr) {
    std::string q = s.query;
    if (!s.case_sensitive)
        for (char &ch : q)
            if (ch >= 'A' && ch <= 'Z') ch = (char)(ch | 0x20);
    SearchRequest r{};
    r.root = to_str(s.root);
    r.query = to_str(q);
    r.case_sensitive = s.case_sensitive;
    r.max_file_size = s.max_file_size;
    r.max_hits = s.max_hits;
    r.threads = threads;
    r.cancel = cancel;
    Collected c;
    c.summary = search_run(&r, SearchSink{&c, collect_file, collect_skip});
    return c;
}
