// What a click's note says, and that it stays readable beside the counts in
// the default 640-pixel window.
#include <gtest/gtest.h>

#include <string>
#ifndef _WIN32
#include <stdlib.h>
#include <sys/stat.h>
#endif

#include "config/config_folders.h"
#include "ui/click_note.h"
#include "ui/input.h"
#include "ui/status_line.h"
#include "ui/status_note.h"
#include "ui/ui_commands.h"
#include "test_support.h"
#include "ui/ui_fixture.h"

namespace {

// Copies the bytes without a terminating zero; readers go by len. The text must fit in n->data,
// since nothing here checks its length.
void set(ClickName *n, const char *text) {
    n->len = (u32)strlen(text);
    memcpy(n->data, text, n->len);
}

// Builds a zeroed result and fills in what most cases share. Fields without a parameter, such as
// exit_code and program_not_started, stay zero until a test sets them on the returned value.
ClickResult result(ClickOutcome outcome, ShowWay shown, ClickFailure failure, const char *file,
                   const char *program = "sublime_text.exe", const char *opener = "xdg-open") {
    ClickResult r{};
    r.outcome = outcome;
    r.shown = shown;
    r.failure = failure;
    set(&r.program, program);
    set(&r.opener, opener);
    set(&r.file, file);
    return r;
}

struct Texts {
    std::string text, short_text;
};
// Runs the code under test on two empty buffers and returns its texts as std::string, so that a
// case can compare them without owning any memory.
Texts texts_of(const ClickResult &r) {
    StrBuf a{}, b{};
    click_note_texts(&r, &a, &b);
    Texts t{from_str(strbuf_str(&a)), from_str(strbuf_str(&b))};
    // from_str has already copied the bytes into t, so both buffers can go before the return.
    os_free(a.data);
    os_free(b.data);
    return t;
}

}  // namespace

TEST(ClickNote, TextsForEachOutcome) {
    // These two results are made ahead of the table because each needs a field that result() does
    // not take.
    ClickResult exited = result(CLICK_NOT_OPENED, SHOW_WITH_OPENER, CLICK_OPENER_FAILED, "a.c");
    exited.exit_code = 1;
    ClickResult missing_first = result(CLICK_NOT_OPENED, SHOW_WITH_OPENER, CLICK_OPENER_MISSING, "a.c");
    missing_first.program_not_started = true;
    // The file name decides the wording of a missing program: "a.c" gives ".c files", while
    // "Makefile" has no dot and ".bashrc" only a leading one, so both speak of "its type". A click
    // that started, or that did nothing, leaves both texts empty.
    struct Case {
        ClickResult r;
        const char *text, *short_text;
    } cases[] = {
        {result(CLICK_STARTED, SHOW_WITH_OPENER, CLICK_FAILURE_NONE, "a.c"), "", ""},
        {result(CLICK_NOTHING, SHOW_WITH_OPENER, CLICK_FAILURE_NONE, "a.c"), "", ""},
        {result(CLICK_NOT_OPENED, SHOW_WITH_OPENER, CLICK_NO_PROGRAM_FOR_TYPE, "a.c"),
         "could not open a.c: no program for .c files", "no program for .c"},
        {result(CLICK_NOT_OPENED, SHOW_WITH_OPENER, CLICK_NO_PROGRAM_FOR_TYPE, "Makefile"),
         "could not open Makefile: no program for its type", "no program for its type"},
        {result(CLICK_NOT_OPENED, SHOW_WITH_OPENER, CLICK_NO_PROGRAM_FOR_TYPE, ".bashrc"),
         "could not open .bashrc: no program for its type", "no program for its type"},
        {exited, "could not open a.c: xdg-open failed (exit code 1)", "xdg-open failed"},
        {missing_first, "sublime_text.exe could not be started; could not open a.c: xdg-open is not installed",
         "no xdg-open"},
        {result(CLICK_NOT_OPENED, SHOW_WITH_OPENER, CLICK_FILE_MISSING, "a.c"), "could not open a.c: it is gone",
         "file gone"},
        {result(CLICK_NOT_OPENED, SHOW_IN_NOTEPAD, CLICK_NOT_STARTED, "a.c", "e.exe", "notepad.exe"),
         "could not open a.c: notepad.exe could not be started", "not opened"},
        {result(CLICK_FELL_BACK, SHOW_IN_NOTEPAD, CLICK_FAILURE_NONE, "danger.bat"),
         "sublime_text.exe could not be started: opened danger.bat in Notepad", "opened in Notepad"},
        {result(CLICK_FELL_BACK, SHOW_WITH_OPENER, CLICK_FAILURE_NONE, "a.c", "code"),
         "code could not be started: opened a.c with the desktop", "opened by the desktop"},
        {result(CLICK_FELL_BACK, SHOW_IN_FOLDER, CLICK_FAILURE_NONE, "run.sh", "code"),
         "code could not be started: run.sh could run, showed its folder", "showed its folder"},
        {result(CLICK_SHOWN_IN_FOLDER, SHOW_IN_FOLDER, CLICK_FAILURE_NONE, "app.desktop"),
         "app.desktop could run: showed its folder instead", "showed its folder"},
        {result(CLICK_NOT_OPENED, SHOW_IN_FOLDER, CLICK_OPENER_MISSING, "run.sh"),
         "could not show the folder of run.sh: xdg-open is not installed", "no xdg-open"},
    };
    // The longest short form in the table, "no program for its type", has 23 bytes, one under the
    // limit checked here. A longer wording has to stay within it too.
    for (const Case &c : cases) {
        Texts t = texts_of(c.r);
        EXPECT_EQ(t.text, c.text);
        EXPECT_EQ(t.short_text, c.short_text) << c.text;
        // The short form is a short one: it fits beside the counts.
        EXPECT_LE(t.short_text.size(), 24u) << c.text;
    }
}

// Without an editor there is no failed program to name, so this note is made from the file name
// alone and not from a ClickResult. The long form also names the setting to change; the short one
// drops it.
TEST(ClickNote, NoEditorInstalled) {
    StrBuf a{}, b{};
    no_editor_note_texts(STR_LIT("danger.bat"), &a, &b);
    EXPECT_EQ(from_str(strbuf_str(&a)), "no editor found: opened danger.bat in Notepad (set left_click_cmd)");
    EXPECT_EQ(from_str(strbuf_str(&b)), "no editor: Notepad");
    os_free(a.data);
    os_free(b.data);
}

struct ClickNoteTest : UiTest {};

// The status of a finished search with a click's note, drawn into the
// query row of a window of the given width.
static std::string shown_at(i64 avail, const StatusInputs &in) {
    // Joins the pieces that status_fit chose for this width, in their order, so a case can compare
    // the whole line as one string. When nothing fits, the result is empty.
    StatusText t;
    status_text_make(&t, &in);
    StatusFit fit;
    if (!status_fit(&t, avail, &fit)) return "";
    std::string shown;
    for (i32 k = 0; k < fit.count; k++) shown += from_str(fit.texts[k]);
    return shown;
}

TEST_F(ClickNoteTest, TheNoteShortensWithTheCountsAndNeverBlanksThem) {
    StatusInputs in{};
    // The three request numbers agree, so the status stands for a search that has been taken and
    // served, with no newer one waiting.
    in.taken = in.served = in.status_request = 5;
    in.content_search = true;
    in.done = true;
    in.hits = 2;
    in.files_with_hits = 2;
    in.files_searched = 5;
    in.elapsed_ms = 12;
    in.note = STR_LIT("could not open a.c: no program for .c files");
    in.note_short = STR_LIT("no program for .c");
    // Measures with the current font and no bitmap to draw into. Each case then gets exactly the
    // pixels its text needs, whatever the font's size, and one pixel too many in the layout would
    // show as a shorter line.
    auto width = [](const char *s) {
        return draw_text_line(nullptr, 0, 0, ui->font_size_px, ui->line_height_px, 0, str_cstr(s)).width;
    };
    // The room shrinks from case to case. The time goes first, then the long note turns into the
    // short one, then the file counts go. Once even "2 hits; no program for .c" is too wide, the
    // note is dropped and the file counts come back in the room it leaves.
    struct Case {
        const char *room_for, *shown;
    } cases[] = {
        {"2 hits in 2 of 5 files, 12 ms; could not open a.c: no program for .c files",
         "2 hits in 2 of 5 files, 12 ms; could not open a.c: no program for .c files"},
        {"2 hits in 2 of 5 files; could not open a.c: no program for .c files",
         "2 hits in 2 of 5 files; could not open a.c: no program for .c files"},
        {"2 hits in 2 of 5 files; no program for .c", "2 hits in 2 of 5 files; no program for .c"},
        {"2 hits; no program for .c", "2 hits; no program for .c"},
        // Narrower still: the counts stay, the note gives way.
        {"2 hits in 2 of 5 files", "2 hits in 2 of 5 files"},
        {"2 hits", "2 hits"},
    };
    for (const Case &c : cases) EXPECT_EQ(shown_at(width(c.room_for), in), c.shown) << c.room_for;

    // The default window, 640 pixels wide at 96 DPI, with a query typed:
    // the counts and the note's short form both show.
    MemoryWindow w(640, 200, 96);
    set_field(&ui->path_field, "/src");
    set_field(&ui->query_field, "needle");
    FrameLayout l = w.layout();
    const i64 QUERY_ROW = 29, ROW_H = 28;
    draw_status_text(&l, Rect{0, QUERY_ROW, 640, ROW_H}, &in);
    // The note is drawn in the warning colour and the counts in the plain status colour, so pixels
    // of both within the row show that neither pushed the other out. The wording is not checked
    // here.
    EXPECT_GT(w.ink(ui_colour(COL_STATUS_WARNING), 0xFF000000, 0, QUERY_ROW, 640, QUERY_ROW + ROW_H), 0);
    EXPECT_GT(w.ink(ui_colour(COL_STATUS), 0xFF000000, 0, QUERY_ROW, 640, QUERY_ROW + ROW_H), 0);
}

TEST_F(ClickNoteTest, ANoteLastsAboutTenSeconds) {
    status_note_set(STR_LIT("could not open a.c: no program for .c files"), STR_LIT("no program for .c"));
    // Read after the note is set, so the note's age at this time is close to zero.
    u64 now = os_now_ticks();
    EXPECT_TRUE(status_note_fresh(now));
    EXPECT_FALSE(status_note_expiry_due(now));
    // Ticks for eleven seconds: the counter's rate from os_ticks_to_us.
    u64 per_second = 1;
    while (os_ticks_to_us(per_second) < 1000000) per_second *= 2;
    // The doubling stops at the first power of two that lasts at least a second, so this is eleven
    // seconds or more, but under twenty-two. At 10,000,000 ticks a second it stops at 16,777,216,
    // about 1.68 seconds, and the step is about 18.5 seconds.
    u64 later = now + 11 * per_second;
    EXPECT_FALSE(status_note_fresh(later));
    EXPECT_TRUE(status_note_expiry_due(later));
    // The call above used up the one report of this expiry, so the same time asked again gives
    // false.
    EXPECT_FALSE(status_note_expiry_due(later));  // once
    // An empty text clears the note, so that it does not linger after the test.
    status_note_set(Str{0, nullptr});
}

// A font_file that could not be used says so at start-up, and the note
// belongs to the first search: it shows once the search thread has taken
// that request, not only until then.
TEST_F(ClickNoteTest, AFontFileThatCannotBeUsedLeavesANoteForTheFirstSearch) {
    // The buffer is set aside whole and replaced by an empty one, so strbuf_set below allocates
    // its own memory. Only that memory is freed before the old buffer is put back.
    StrBuf failed_before = ui->settings.font_file_failed;
    ui->settings.font_file_failed = StrBuf{};
    status_note_settings_problems();
    EXPECT_EQ(status_note_text().len, 0u);  // nothing to say

    strbuf_set(&ui->settings.font_file_failed, STR_LIT("/home/u/fonts/mono.ttf"));
    search_requested = true;  // start-up's first request, not yet taken
    status_note_settings_problems();
    os_free(ui->settings.font_file_failed.data);
    ui->settings.font_file_failed = failed_before;
    EXPECT_EQ(from_str(status_note_text()),
              "font_file /home/u/fonts/mono.ttf is not a font or cannot be read; the default font is used");
    EXPECT_EQ(from_str(status_note_short_text()), "font_file not loaded");
    // The pending request is not counted yet, so the note carries the next number: with 4 requests
    // taken it belongs to the 5th.
    EXPECT_EQ(status_note_request(), search_requests_taken.load() + 1);
    StatusInputs in = status_inputs_now();
    // The note is stored, yet the status leaves it out while its request is still waiting.
    EXPECT_EQ(in.note.len, 0u);
    // Taken: the note shows with that search's status.
    search_requested = false;
    // Plays the search thread's part: with the flag cleared and the count raised, the note's
    // request number is reached.
    search_requests_taken.fetch_add(1);
    in = status_inputs_now();
    EXPECT_EQ(from_str(in.note), from_str(status_note_text()));
    status_note_set(Str{0, nullptr});
}

namespace {
// Carries what the stub below was given back to the test, which reads it after each click.
HitColumns seen_columns;
// Stands in for run_click, so no program is started. A null known is recorded as an empty
// HitColumns, which keeps a case from passing on the values of the one before.
ClickResult record_columns(Str, const SearchFile *, const SearchHit *, const HitColumns *known) {
    seen_columns = known ? *known : HitColumns{};
    return ClickResult{};
}
}  // namespace

TEST_F(ClickNoteTest, AClickTakesTheColumnsFromTheHitsText) {
    UiCommandEffects real = ui->command_effects;
    ui->command_effects.run_click = record_columns;
    set_field(&ui->query_field, "needle");
    SearchFile file{STR_LIT("/src/"), STR_LIT("words.txt")};
    struct Case {
        const char *text;
        // Counted in bytes from 1. In the first case eight characters of three bytes and a space
        // take 25 bytes, so the match starts at byte 26 but at character 10.
        i32 column;
        bool known;
        // When known is false, both hold the byte column unchanged, as with 900 and 5 below.
        i32 chars, utf16;
    } cases[] = {
        // Eight ideographs and kana, a space: the match is character 10.
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88 needle", 26,
         true, 10, 10},
        {"\xE6\x97\xA5 needle", 6, true, 4, 4},       // trimmed: two spaces before it in the line
        {"\xE2\x80\xA6" "abc needle", 900, false, 900, 900},  // a window: left to the file
        {"no match here", 5, false, 5, 5},
    };
    for (const Case &c : cases) {
        SearchHit hit{};
        hit.line = 2;
        hit.column = c.column;
        hit.text = str_cstr(c.text);
        // The click is handed over with results_lock held, and the lock is left before the
        // commands run. The recorded columns are therefore read only after ui_commands_run.
        os_lock_enter(&results_lock);
        ui_command_click(STR_LIT("x {trwx_char_column}"), &file, &hit);
        os_lock_leave(&results_lock);
        ui_commands_run();
        EXPECT_EQ(seen_columns.known, c.known) << c.text;
        EXPECT_EQ(seen_columns.chars, c.chars) << c.text;
        EXPECT_EQ(seen_columns.utf16, c.utf16) << c.text;
    }
    // Puts the real effects back, so that later clicks no longer reach the stub.
    ui->command_effects = real;
}

namespace {
ClickResult next_click_result;
ClickResult give_next_result(Str, const SearchFile *, const SearchHit *, const HitColumns *) {
    return next_click_result;
}
}  // namespace

// Each click's outcome replaces the note an earlier click left, and a click
// with nothing to say clears it; a note about something else (a saved list
// that could not be written) stays until a click has a note of its own.
TEST_F(ClickNoteTest, EachClickReplacesOrClearsTheNoteOfTheClickBefore) {
    UiCommandEffects real = ui->command_effects;
    ui->command_effects.run_click = give_next_result;
    SearchFile file{STR_LIT("/src/"), STR_LIT("a.c")};
    const ClickResult no_program = result(CLICK_NOT_OPENED, SHOW_WITH_OPENER, CLICK_NO_PROGRAM_FOR_TYPE, "a.c"),
                      gone = result(CLICK_NOT_OPENED, SHOW_WITH_OPENER, CLICK_FILE_MISSING, "b.c"),
                      started = result(CLICK_STARTED, SHOW_WITH_OPENER, CLICK_FAILURE_NONE, "a.c"),
                      nothing = result(CLICK_NOTHING, SHOW_WITH_OPENER, CLICK_FAILURE_NONE, "a.c");
    const std::string no_program_note = "could not open a.c: no program for .c files",
                      gone_note = "could not open b.c: it is gone",
                      save_note = "could not write saved_paths.txt: the change is lost when Trawlix ends";
    struct Step {
        const char *what;
        const ClickResult *click;  // null: the saved list fails instead
        std::string note;          // the note afterwards
    } steps[] = {
        {"a failing click", &no_program, no_program_note},
        {"another failing click", &gone, gone_note},
        {"a click that starts", &started, ""},
        {"a failing click again", &no_program, no_program_note},
        {"a click that runs nothing", &nothing, ""},
        {"a saved list not written", nullptr, save_note},
        {"then a click that starts", &started, save_note},
        {"then a failing click", &gone, gone_note},
    };
    for (const Step &s : steps) {
        if (s.click) {
            next_click_result = *s.click;
            SearchHit hit{};
            hit.line = 1;
            hit.column = 1;
            os_lock_enter(&results_lock);
            ui_command_click(STR_LIT("x"), &file, &hit);
            os_lock_leave(&results_lock);
            ui_commands_run();
        } else {
            show_save_failed(STR_LIT("saved_paths.txt"));
        }
        EXPECT_EQ(from_str(status_note_text()), s.note) << s.what;
    }
    status_note_set(Str{0, nullptr});
    ui->command_effects = real;
}

#ifndef _WIN32
// The opener of a plain desktop, played by a script: it fails with exit 4
// (no program for the type) after a second, longer than any click waits.
// Each way to reach it, a left click, a right click whose editor is missing
// and Escape, leaves the interface at once and says the failure when it
// comes; a later click gives up the earlier one's word.
TEST_F(ClickNoteTest, AnOpenerThatFailsSlowlyStillSaysSo) {
    TempDir d;
    d.write("src/a.c", "int needle;\n");
    d.write("fake/xdg-open", "#!/bin/sh\nsleep 1\nexit 4\n");
    chmod((d.path() + "fake/xdg-open").c_str(), 0755);
    std::string old_path = getenv("PATH") ? getenv("PATH") : "";
    setenv("PATH", (d.path() + "fake:" + old_path).c_str(), 1);
    click_launchers = real_launchers;
    std::string src = d.path() + "src/";
    SearchFile file{to_str(src), STR_LIT("a.c")};
    SearchHit hit{};
    hit.line = 1;
    hit.column = 5;
    auto follow_up = [](int tries = 3000) {
        for (int i = 0; i < tries; i++) {
            if (click_note_follow_up()) return true;
            os_sleep_ms(5);
        }
        return false;
    };
    struct Case {
        const char *how;
        const char *left_click;  // null: Escape
        const char *at_once, *later;
    } cases[] = {
        {"left click", "xdg-open {trwx_file_folder}{trwx_file_name}", "", "could not open a.c: no program for .c files"},
        {"right click", "trawlix-no-such-editor {trwx_file_name}", "trawlix-no-such-editor could not be started: opened a.c with the desktop",
         "trawlix-no-such-editor could not be started; could not open a.c: no program for .c files"},
        {"Escape", nullptr, "", nullptr},
    };
    for (const Case &c : cases) {
        status_note_set(Str{0, nullptr});
        std::string later = c.later ? c.later : "could not open " + from_str(settings_home_folder(&ui->settings));
        if (c.left_click) {
            os_lock_enter(&results_lock);
            ui_command_click(str_cstr(c.left_click), &file, &hit);
            os_lock_leave(&results_lock);
            ui_commands_run();
        } else {
            InputEvent e{};
            e.type = EVENT_KEY;
            e.action = ACTION_PRESSED;
            e.key = KEY_ESCAPE;
            on_input_event(&e);
            e.action = ACTION_RELEASED;
            on_input_event(&e);
            if (later.back() != '/') later += "/";
            later += ": no program for folders";
        }
        EXPECT_EQ(from_str(status_note_text()), c.at_once) << c.how;
        ASSERT_TRUE(follow_up()) << c.how;
        EXPECT_EQ(from_str(status_note_text()), later) << c.how;
        EXPECT_FALSE(click_note_follow_up()) << c.how;  // said once
    }
    // A slow failure, then a click that starts its program: the first
    // click's word is no longer wanted and never shows.
    status_note_set(Str{0, nullptr});
    os_lock_enter(&results_lock);
    ui_command_click(STR_LIT("xdg-open {trwx_file_folder}{trwx_file_name}"), &file, &hit);
    ui_command_click(STR_LIT("true {trwx_file_name}"), &file, &hit);
    os_lock_leave(&results_lock);
    ui_commands_run();
    EXPECT_FALSE(follow_up(400));  // two seconds
    EXPECT_EQ(status_note_text().len, 0u);
    setenv("PATH", old_path.c_str(), 1);
    strbuf_set(&command_buffer, STR_LIT(""));
}
#endif
