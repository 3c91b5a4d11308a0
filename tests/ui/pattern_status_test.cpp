// The status texts of pattern searches: an invalid pattern, an invalid file
// glob and lines too complex for the pattern engine.
#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/status_line.h"
#include "ui/ui_fixture.h"

namespace {
std::string joined(const StatusText &t) {
    std::string s;
    for (i32 i = 0; i < t.count; i++) s += from_str(t.pieces[i].text);
    return s;
}
struct PatternStatusTest : UiTest {};
}  // namespace

TEST_F(PatternStatusTest, StatusShowsAnInvalidPatternAndLinesTooComplex) {
    StatusInputs in{};
    in.status_request = in.taken = in.served = 3;
    in.done = true;
    in.content_search = true;
    in.pattern_invalid = true;
    in.pattern_error = PatternError{"missing closing parenthesis", 1};
    StatusText t;
    status_text_make(&t, &in);
    EXPECT_EQ(joined(t), "invalid pattern: missing closing parenthesis at 1");
    EXPECT_EQ(t.pieces[0].colour, COL_STATUS_ERROR);
    in.pattern_invalid = false;
    in.files_searched = 2;
    in.files_with_hits = 1;
    in.hits = 1;
    in.lines_too_complex = 3;
    status_text_make(&t, &in);
    EXPECT_NE(joined(t).find("1 hit in 1 of 2 files, 3 lines too complex"), std::string::npos) << joined(t);
    for (u64 given_up : {1, 2}) {
        in.lines_too_complex = 16;
        in.files_given_up = given_up;
        status_text_make(&t, &in);
        std::string want = given_up == 1 ? ", 16 lines too complex, 1 file given up: pattern too complex"
                                         : ", 16 lines too complex, 2 files given up: pattern too complex";
        EXPECT_NE(joined(t).find(want), std::string::npos) << joined(t);
    }
}

// A file glob that can match nothing: its words, in the error colour, with
// the glob taken from the Files row as typed.
TEST_F(PatternStatusTest, StatusNamesAnInvalidGlob) {
    set_field(&ui->path_field, "/some/where");
    set_field(&ui->query_field, "needle");
    set_field(&ui->globs_field, "*.c [[:alpha:] !build/");
    search_status_reset(search_requests_taken.load());
    search_status.glob_invalid = true;
    search_status.done = true;
    StatusInputs in = status_inputs_now();
    EXPECT_EQ(search_phase(&in), PHASE_GLOB_INVALID);
    StatusText t;
    status_text_make(&t, &in);
    EXPECT_EQ(joined(t), "invalid glob: [[:alpha:]");
    EXPECT_EQ(t.pieces[0].colour, COL_STATUS_ERROR);
    EXPECT_EQ(from_str(t.pieces[0].short_text), "invalid glob");
    search_status_reset(search_requests_taken.load());
}
