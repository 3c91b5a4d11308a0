// Rule files and paths of any bytes: parsing and matching stay inside their
// texts, and the fast comparisons the parser picks for literal and "*suffix"
// patterns answer as the glob matcher does for the same pattern. The same
// rule text read as a Files row's globs makes a filter exactly when the
// status would say the files are filtered, and filters any path.
#include <string.h>

#include <string>
#include <vector>

#include "core/arena.h"
#include "fuzz_support.h"
#include "search/file_filter.h"
#include "search/ignore_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static Arena arena;
    if (!arena.base) arena_init(&arena, (u64)1 << 30, 1 << 20);
    arena_reset(&arena);
    // Rules up to the first NUL byte, then paths one a line.
    const u8 *nul = (const u8 *)memchr(data, 0, size);
    size_t rules_len = nul ? (size_t)(nul - data) : size;
    std::vector<char> rules(data, data + rules_len);
    IgnoreRuleSet set = ignore_rules_parse(&arena, Str{rules.size(), rules.data()});
    FileFilter filter{};
    bool filtered = file_filter_make(&arena, Str{rules.size(), rules.data()}, 0, &filter);
    fuzz_check(filtered == file_globs_present(Str{rules.size(), rules.data()}),
               "the status and the search differ on whether globs filter");
    std::string rest = nul ? std::string((const char *)nul + 1, size - rules_len - 1) : std::string();
    std::vector<std::string> paths;
    for (size_t at = 0, nl; at <= rest.size(); at = nl + 1) {
        nl = rest.find('\n', at);
        if (nl == std::string::npos) nl = rest.size();
        paths.push_back(rest.substr(at, nl - at));
    }
    for (const std::string &p : paths) {
        // An exactly sized copy, so a read past the path is caught.
        std::vector<char> copy(p.begin(), p.end());
        Str path{copy.size(), copy.data()};
        const char *slash = copy.empty() ? nullptr : (const char *)memrchr(copy.data(), '/', copy.size());
        Str name = slash ? Str{(u64)(copy.data() + copy.size() - slash - 1), slash + 1} : path;
        for (bool folder : {false, true}) (void)ignore_rules_match(&set, path, name, folder);
        if (filtered) {
            Str folder{path.len - name.len, path.data};
            for (bool is_folder : {false, true}) (void)file_filter_skips(&filter, folder, name, is_folder);
        }
        for (u32 i = 0; i < set.count; i++) {
            const IgnoreRule &r = set.rules[i];
            if (r.kind == IGNORE_KIND_GLOB) continue;
            Str text = (r.flags & IGNORE_RULE_PATH) ? path : name;
            bool fast = r.kind == IGNORE_KIND_LITERAL
                            ? str_equal(r.literal, text)
                            : text.len >= r.literal.len &&
                                  memcmp(text.data + text.len - r.literal.len, r.literal.data, r.literal.len) == 0;
            fuzz_check(fast == ignore_glob_match(r.pattern, text), "a fast comparison differs from the glob");
        }
        // Any pattern against the path, as the matcher meets it in rule files.
        (void)ignore_glob_match(Str{rules.size(), rules.data()}, path);
    }
    return 0;
}
