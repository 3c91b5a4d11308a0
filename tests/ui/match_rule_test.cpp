// What the hit rows highlight: every match of the search's own rule in the
// mode the toggles set (pattern matches, whole words, Unicode folding), made
// once per query and modes.
#include "ui/match_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "search/pattern.h"
#include "test_support.h"

namespace {
std::string found(MatchRule *r, const char *text) {
    MatchSpan s[16];
    Str t = str_cstr(text);
    i64 n = match_rule_find(r, t, s, 16);
    std::string out;
    for (i64 k = 0; k < n; k++) out += "[" + std::string(t.data + s[k].lo, s[k].hi - s[k].lo) + "]@" + std::to_string(s[k].lo) + " ";
    return out;
}
bool have_pcre2() { return pattern_check(Str{1, "a"}, true, nullptr); }
}  // namespace

TEST(MatchRule, EveryMatchInTheCurrentMode) {
    struct Case {
        const char *query;
        bool case_sensitive, pattern, whole_word, needs_pcre2;
        const char *text, *want;
    } cases[] = {
        // Literals: ASCII folding, whole words.
        {"needle", false, false, false, false, "Needle needles", "[Needle]@0 [needle]@7 "},
        {"needle", true, false, true, false, "needles needle _needle needle.", "[needle]@8 [needle]@23 "},
        {"uint32_t", true, false, true, false, "svuint32_t uint32_t", "[uint32_t]@11 "},
        // A pattern's matches, not its text; without pattern characters it is a literal.
        {"\\d+", true, true, false, true, "a1 b22 c", "[1]@1 [22]@4 "},
        {"\\w+_RESUME", true, true, true, true, "x A_RESUME, B_RESUMEx", "[A_RESUME]@2 "},
        {"ab", true, true, false, false, "ab ab", "[ab]@0 [ab]@3 "},
        {"z*", true, true, false, true, "az", "[z]@1 "},  // empty matches show nothing
        // Unicode folding under A=a, for literals and patterns.
        {"привет", false, false, false, true, "Привет ПРИВЕТ", "[Привет]@0 [ПРИВЕТ]@13 "},
        {"ΣΊΣΥΦΟΣ", false, false, false, true, "ὁ σίσυφος", "[σίσυφος]@4 "},
        {"caf[eé]", false, true, false, true, "CAFÉ", "[CAFÉ]@0 "},
        {"привет", true, false, false, false, "Привет привет", "[привет]@13 "},
        {"привет", false, false, true, true, "приветы привет", "[привет]@15 "},
        // An invalid pattern highlights nothing.
        {"(", true, true, false, false, "( (", ""},
    };
    for (const Case &c : cases) {
        if (c.needs_pcre2 && !have_pcre2()) continue;
        MatchRule r{};
        match_rule_update(&r, str_cstr(c.query), c.case_sensitive, c.pattern, c.whole_word);
        EXPECT_EQ(found(&r, c.text), c.want) << c.query << " in " << c.text;
        match_rule_free(&r);
    }
}

TEST(MatchRule, MadeOnceForAQueryAndItsModes) {
    if (!have_pcre2()) GTEST_SKIP() << "built without PCRE2";
    MatchRule r{};
    match_rule_update(&r, STR_LIT("a+"), true, true, false);
    const Pattern *compiled = r.compiled;
    const char *copy = r.query.data;
    ASSERT_TRUE(compiled);
    // The same query and modes, as every row of every frame asks: nothing is made again.
    for (int i = 0; i < 3; i++) match_rule_update(&r, STR_LIT("a+"), true, true, false);
    EXPECT_EQ(r.compiled, compiled);
    EXPECT_EQ(r.query.data, copy);
    EXPECT_EQ(found(&r, "aa b a"), "[aa]@0 [a]@5 ");
    // A mode's change makes it again.
    match_rule_update(&r, STR_LIT("a+"), true, false, false);
    EXPECT_FALSE(r.compiled);
    EXPECT_EQ(found(&r, "a+ aa"), "[a+]@0 ");
    match_rule_update(&r, STR_LIT("a+"), true, true, true);
    EXPECT_EQ(found(&r, "aa ba a"), "[aa]@0 [a]@6 ");
    match_rule_free(&r);
}
