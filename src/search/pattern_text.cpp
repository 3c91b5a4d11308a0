// What a pattern's text says before it is compiled: whether it holds
// pattern characters, the literals every match holds (so the byte scanner
// can pick the candidate lines), and a literal written as a pattern. Pure
// functions over the text; no PCRE2.
#include "search/pattern.h"

#include "core/text.h"

bool text_has_pattern_chars(Str text) {
    for (u64 i = 0; i < text.len; i++) switch (text.data[i]) {
        case '\\': case '^': case '$': case '.': case '|': case '?': case '*': case '+':
        case '(': case ')': case '[': case ']': case '{': case '}': return true;
        default: break;
        }
    return false;
}

static bool is_ascii_alnum(u8 c) { return (u8)((c | 0x20) - 'a') < 26 || (u8)(c - '0') < 10; }

// Skips a class starting at text[i] == '['; returns the index after its
// closing bracket, or text.len when it has none. A ']' right after the
// opening (or after '^') belongs to the class.
static u64 skip_class(Str t, u64 i) {
    i++;
    if (i < t.len && t.data[i] == '^') i++;
    if (i < t.len && t.data[i] == ']') i++;
    while (i < t.len) {
        char c = t.data[i];
        if (c == '\\') i += 2;
        else if (c == '[' && i + 1 < t.len && t.data[i + 1] == ':') {
            // A POSIX class such as [:alpha:] inside the brackets: letters
            // up to ":]"; anything else leaves the '[' a plain character.
            u64 j = i + 2;
            if (j < t.len && t.data[j] == '^') j++;
            while (j < t.len && (u8)((t.data[j] | 0x20) - 'a') < 26) j++;
            i = j + 1 < t.len && t.data[j] == ':' && t.data[j + 1] == ']' ? j + 2 : i + 1;
        } else if (c == ']') return i + 1;
        else i++;
    }
    return t.len;
}

// A bounded quantifier {n}, {n,} or {n,m} at text[i] == '{': the index after
// it and its minimum, or false when the braces are no quantifier (PCRE2 then
// reads them as plain characters; the caller gives up instead).
static bool read_braces(Str t, u64 i, u64 *after, u64 *minimum) {
    u64 j = i + 1, n = 0, digits = 0;
    while (j < t.len && (u8)(t.data[j] - '0') < 10) n = n * 10 + (u64)(t.data[j++] - '0'), digits++;
    if (!digits || digits > 6) return false;
    if (j < t.len && t.data[j] == ',') {
        j++;
        while (j < t.len && (u8)(t.data[j] - '0') < 10) j++;
    }
    if (j >= t.len || t.data[j] != '}') return false;
    *after = j + 1;
    *minimum = n;
    return true;
}

Str pattern_required_literal(Str t, bool case_sensitive, char *out) {
    enum { RUN_MAX = 512 };
    char run[RUN_MAX];
    u64 run_len = 0, best_len = 0;
    i64 last = -1;  // where the run's last character starts; -1: the last item is not in the run
    auto end_run = [&]() {
        if (run_len > best_len) {
            memcpy(out, run, run_len);
            best_len = run_len;
        }
        run_len = 0;
        last = -1;
    };
    auto add = [&](const char *bytes, u64 n) {
        u8 c = (u8)bytes[0];
        if (!case_sensitive && (c >= 0x80 || ascii_fold(c) == 'k' || ascii_fold(c) == 's')) {
            // Unicode folds these to characters the byte scanner's folding
            // does not know (K to the Kelvin sign, s to the long s, é to É).
            end_run();
            return;
        }
        if (run_len + n > RUN_MAX) {
            // A prefix of a required run is required too.
            last = -1;
            return;
        }
        last = (i64)run_len;
        for (u64 k = 0; k < n; k++) run[run_len++] = case_sensitive ? bytes[k] : (char)ascii_fold((u8)bytes[k]);
    };
    const Str none{0, out};
    u64 i = 0;
    while (i < t.len) {
        u8 c = (u8)t.data[i];
        if (c == '|' || c == ')') return none;
        if (c == '(') {
            if (i + 1 < t.len && t.data[i + 1] == '*') return none;  // a verb may change the options
            if (i + 2 < t.len && t.data[i + 1] == '?') {
                u8 d = (u8)t.data[i + 2];
                if (!(d == ':' || d == '|' || d == '>' || d == '=' || d == '!' || d == '<' || d == '\''))
                    return none;  // inline options, recursion, comments
            }
            end_run();
            u64 depth = 0;
            while (i < t.len) {
                char g = t.data[i];
                if (g == '\\') i += 2;
                else if (g == '[') i = skip_class(t, i);
                else {
                    if (g == '(') depth++;
                    else if (g == ')' && --depth == 0) break;
                    i++;
                }
            }
            if (i >= t.len) return none;
            i++;
            continue;
        }
        if (c == '[') {
            end_run();
            i = skip_class(t, i);
            continue;
        }
        if (c == '.' || c == '^' || c == '$') {
            end_run();
            i++;
            continue;
        }
        if (c == '*' || c == '?' || c == '+' || c == '{') {
            u64 minimum = c == '+' ? 1 : 0, after = i + 1;
            if (c == '{' && !read_braces(t, i, &after, &minimum)) return none;
            // The character before is optional: it leaves the run; else it
            // stays, and what follows may repeat it, so the run ends.
            if (last >= 0 && minimum == 0) run_len = (u64)last;
            end_run();
            i = after;
            if (i < t.len && (t.data[i] == '?' || t.data[i] == '+')) i++;
            continue;
        }
        if (c == '\\') {
            if (i + 1 >= t.len) return none;
            u8 d = (u8)t.data[i + 1];
            if (d < 0x80 && !is_ascii_alnum(d)) {
                add(t.data + i + 1, 1);
                i += 2;
                continue;
            }
            if (d == 'p' || d == 'P') {
                end_run();
                if (i + 2 < t.len && t.data[i + 2] == '{') {
                    u64 j = i + 3;
                    while (j < t.len && t.data[j] != '}') j++;
                    if (j >= t.len) return none;
                    i = j + 1;
                } else {
                    i += 3;
                }
                continue;
            }
            if (d && strchr("wWdDsSbBhHvVRNXAzZGK", (char)d)) {
                if (d == 'N' && i + 2 < t.len && t.data[i + 2] == '{') return none;
                end_run();
                i += 2;
                continue;
            }
            return none;  // character codes, back references, quoting: not read here
        }
        u64 n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (!n || i + n > t.len) return none;
        add(t.data + i, n);
        i += n;
    }
    end_run();
    return Str{best_len, out};
}

// A required literal shorter than this finds too many lines to be worth it;
// so does a set of them sooner, several short ones picking nearly every line.
enum : u64 { LITERAL_MIN = 2, SET_LITERAL_MIN = 3 };

// The ends of text's top-level branches (split at '|' outside groups and
// classes): their count, or 0 when there are more than max or the text has
// what the split cannot follow (quoting, comments, verbs, unbalanced groups).
static u32 split_branches(Str t, u64 *ends, u32 max) {
    u32 n = 0;
    u64 depth = 0;
    for (u64 i = 0; i < t.len;) {
        char c = t.data[i];
        if (c == '\\') {
            if (i + 1 < t.len && t.data[i + 1] == 'Q') return 0;
            i += 2;
        } else if (c == '[') {
            i = skip_class(t, i);
        } else if (c == '(') {
            if (i + 1 < t.len && t.data[i + 1] == '*') return 0;
            if (i + 2 < t.len && t.data[i + 1] == '?' && t.data[i + 2] == '#') return 0;
            depth++, i++;
        } else if (c == ')') {
            if (depth == 0) return 0;
            depth--, i++;
        } else {
            if (c == '|' && depth == 0) {
                if (n + 1 >= max) return 0;
                ends[n++] = i;
            }
            i++;
        }
    }
    if (depth) return 0;
    ends[n++] = t.len;
    return n;
}

namespace {
struct LiteralSet {
    bool case_sensitive;
    char *out;  // where the next literal's bytes go
    Str *literals;
    u32 count;
};
}  // namespace

enum : u64 { LITERALS_TEXT_MAX = 1024, LITERALS_DEPTH_MAX = 3 };

// Adds the literals of one alternative (text) to set; false when it has none.
static bool collect_literals(Str t, u32 depth, LiteralSet *set) {
    u64 ends[PATTERN_LITERALS_MAX + 1];
    u32 branches = split_branches(t, ends, PATTERN_LITERALS_MAX + 1);
    if (branches == 0) return false;
    if (branches > 1) {
        u64 from = 0;
        for (u32 b = 0; b < branches; b++) {
            if (!collect_literals(Str{ends[b] - from, t.data + from}, depth + 1, set)) return false;
            from = ends[b] + 1;
        }
        return true;
    }
    char lit[LITERALS_TEXT_MAX];
    Str one = pattern_required_literal(t, set->case_sensitive, lit);
    if (one.len >= SET_LITERAL_MIN) {
        if (set->count == PATTERN_LITERALS_MAX) return false;
        memcpy(set->out, one.data, one.len);
        set->literals[set->count++] = Str{one.len, set->out};
        set->out += one.len;
        return true;
    }
    if (depth >= LITERALS_DEPTH_MAX) return false;
    // The first top-level group holding an alternation, read as each of its
    // branches in its place: a plain, non-capturing or atomic group that no
    // quantifier follows.
    for (u64 i = 0; i < t.len;) {
        char c = t.data[i];
        if (c == '\\') {
            i += 2;
            continue;
        }
        if (c == '[') {
            i = skip_class(t, i);
            continue;
        }
        if (c != '(') {
            i++;
            continue;
        }
        u64 open = i, inner = i + 1, close = i + 1;
        bool plain = true;
        if (inner < t.len && t.data[inner] == '?') {
            plain = inner + 1 < t.len && (t.data[inner + 1] == ':' || t.data[inner + 1] == '>');
            inner += 2;
        }
        for (u64 d = 1; close < t.len;) {
            char g = t.data[close];
            if (g == '\\') close += 2;
            else if (g == '[') close = skip_class(t, close);
            else if (g == '(') d++, close++;
            else if (g == ')' && --d == 0) break;
            else close++;
        }
        if (close >= t.len) return false;
        i = close + 1;
        if (!plain || inner > close) continue;
        Str body{close - inner, t.data + inner};
        u64 inner_ends[PATTERN_LITERALS_MAX + 1];
        u32 n = split_branches(body, inner_ends, PATTERN_LITERALS_MAX + 1);
        if (n < 2) continue;
        if (close + 1 < t.len && strchr("*+?{", t.data[close + 1])) return false;
        u64 from = 0;
        for (u32 b = 0; b < n; b++) {
            Str branch{inner_ends[b] - from, body.data + from};
            from = inner_ends[b] + 1;
            if (branch.len && strchr("*+?{", branch.data[0])) return false;
            char joined[LITERALS_TEXT_MAX];
            u64 len = open + branch.len + (t.len - close - 1);
            if (len > sizeof(joined)) return false;
            memcpy(joined, t.data, open);
            memcpy(joined + open, branch.data, branch.len);
            memcpy(joined + open + branch.len, t.data + close + 1, t.len - close - 1);
            if (!collect_literals(Str{len, joined}, depth + 1, set)) return false;
        }
        return true;
    }
    return false;
}

static bool str_holds(Str hay, Str needle) {
    if (needle.len > hay.len) return false;
    for (u64 i = 0; i + needle.len <= hay.len; i++)
        if (memcmp(hay.data + i, needle.data, needle.len) == 0) return true;
    return false;
}

u32 pattern_required_literals(Str t, bool case_sensitive, char *out, Str *literals) {
    Str one = pattern_required_literal(t, case_sensitive, out);
    if (one.len >= LITERAL_MIN) {
        literals[0] = one;
        return 1;
    }
    if (t.len > LITERALS_TEXT_MAX) return 0;
    LiteralSet set{case_sensitive, out, literals, 0};
    if (!collect_literals(t, 0, &set)) return 0;
    // One that holds another is found with it (the same one twice, once).
    u32 kept = 0;
    for (u32 i = 0; i < set.count; i++) {
        bool covered = false;
        for (u32 j = 0; j < set.count && !covered; j++) {
            if (j == i || !str_holds(literals[i], literals[j])) continue;
            covered = literals[i].len > literals[j].len || j < i;
        }
        if (!covered) literals[kept++] = literals[i];
    }
    return kept;
}

u64 literal_as_pattern(Str t, char *out) {
    u64 n = 0;
    for (u64 i = 0; i < t.len; i++) {
        u8 c = (u8)t.data[i];
        if (c < 0x80 && !is_ascii_alnum(c)) out[n++] = '\\';
        out[n++] = (char)c;
    }
    return n;
}
