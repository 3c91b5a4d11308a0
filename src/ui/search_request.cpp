#include "ui/search_request.h"

#include "ui/ui_state.h"

SearchOrder search_order_make(OrderKind kind, Str root, Str query, Str globs, const SearchToggles *modes,
                              const Settings *settings) {
    SearchOrder o{};
    o.kind = kind;
    SearchRequest &r = o.search;
    r.root = root;
    r.query = query;
    r.file_globs = globs;
    r.case_sensitive = modes->case_sensitive;
    r.respect_ignore = modes->respect_ignore;
    r.query_kind = modes->query_is_pattern ? QUERY_PATTERN : QUERY_LITERAL;
    r.whole_word = modes->whole_word;
    // A setting below 0 reads as its "no limit" (or "one per processor").
    r.max_file_size = settings->max_file_size > 0 ? (u64)settings->max_file_size : 0;
    r.max_hits = settings->max_hits > 0 ? (u64)settings->max_hits : 0;
    r.threads = settings->search_threads > 0 ? (u32)settings->search_threads : 0;
    r.binary_files = (u8)settings->binary_files;
    return o;
}

SearchOrder search_order_of_ui(void) {
    const TextField *focus = ui->focused_field;
    OrderKind kind = focus == &ui->query_field || focus == &ui->globs_field ? ORDER_CONTENTS
                     : focus == &ui->path_field                             ? ORDER_SUGGESTIONS
                                                                            : ORDER_NOTHING;
    return search_order_make(kind, strbuf_str(&ui->path_field), strbuf_str(&ui->query_field),
                             strbuf_str(&ui->globs_field), &ui->search_modes, &ui->settings);
}

void post_search_order_locked(bool from_scratch) {
    SearchOrder o = search_order_of_ui();
    o.posted_ticks = os_now_ticks();
    o.from_scratch = from_scratch;
    post_order_locked(&o);
}

void match_rule_for(MatchRule *rule, const SearchRequest *search) {
    match_rule_update(rule, search->query, search->case_sensitive, search->query_kind == QUERY_PATTERN,
                      search->whole_word);
}
