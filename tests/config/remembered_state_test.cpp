#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "config/portable.h"
#include "config/remembered_state.h"
#include "search/shared.h"
#include "test_support.h"
#include "ui/ui_state.h"

namespace {

void reset_start_values() {
    remembered_start = RememberedStart{};
    ui->search_modes.case_sensitive = true;
}

std::string le32(u32 v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++) s[i] = (char)(v >> (8 * i));
    return s;
}

std::string record(u32 version, i32 x, i32 y, i32 w, i32 h, i32 case_on) {
    return le32(version) + le32((u32)x) + le32((u32)y) + le32((u32)w) + le32((u32)h) + le32((u32)case_on);
}

// The whole record as it is written now: the pane's word (shown, no share
// told) and the reserved word after the modes.
std::string written(u32 version, i32 x, i32 y, i32 w, i32 h, i32 case_on, u32 pane = REMEMBERED_PREVIEW_SHOWN) {
    return record(version, x, y, w, h, case_on) + le32(pane) + le32(0);
}

struct Expect {
    bool loaded;
    i32 x, y, w, h;
    bool case_on;
};

}  // namespace

TEST(RememberedState, FixtureTable) {
    const i32 U = WINDOW_POS_DEFAULT;
    struct Case {
        const char *what;
        std::string bytes;
        Expect want;
    } cases[] = {
        {"full record", record(1, -1200, 40, 300, 700, 0), {true, -1200, 40, 500, 700, false}},
        {"large window", record(1, 10, 20, 2500, 1400, 1), {true, 10, 20, 2500, 1400, true}},
        {"any non-zero case value", record(1, 0, 0, 600, 600, 7), {true, 0, 0, 600, 600, true}},
        {"negative size", record(1, 5, 5, -10, INT32_MIN, 0), {true, 5, 5, 500, 500, false}},
        {"four bytes holding 1", le32(1), {true, 0, 0, 500, 500, false}},
        {"twelve bytes", le32(1) + le32(5) + le32(6), {true, 5, 6, 500, 500, false}},
        {"cut inside the case value", record(1, 1, 2, 900, 800, 1).substr(0, 21), {true, 1, 2, 900, 800, true}},
        {"bytes after the 32nd", written(1, 3, 4, 700, 600, 1) + "garbage" + std::string(100, '\xff'),
         {true, 3, 4, 700, 600, true}},
        {"empty file", "", {true, U, U, 500, 500, true}},
        {"three bytes read as 1 and zeros", std::string("\x01\x00\x00", 3), {true, 0, 0, 500, 500, false}},
        {"three bytes of 2", std::string("\x02\x00\x00", 3), {true, U, U, 500, 500, true}},
        {"version 2", record(2, 10, 10, 800, 800, 0), {true, U, U, 500, 500, true}},
        {"version 0", record(0, 10, 10, 800, 800, 0), {true, U, U, 500, 500, true}},
        {"big-endian 1", std::string("\0\0\0\x01", 4) + std::string(20, '\0'), {true, U, U, 500, 500, true}},
        {"text", "hello world, not a state file at all", {true, U, U, 500, 500, true}},
    };
    TempDir d;
    std::string path = d.path() + "remember.state";
    for (const Case &c : cases) {
        reset_start_values();
        d.write("remember.state", c.bytes);
        load_remembered_state_from(to_str(path), &ui->search_modes);
        EXPECT_EQ(remembered_start.loaded, c.want.loaded) << c.what;
        EXPECT_EQ(remembered_start.x, c.want.x) << c.what;
        EXPECT_EQ(remembered_start.y, c.want.y) << c.what;
        EXPECT_EQ(remembered_start.width, c.want.w) << c.what;
        EXPECT_EQ(remembered_start.height, c.want.h) << c.what;
        EXPECT_EQ(ui->search_modes.case_sensitive, c.want.case_on) << c.what;
    }
    // No file, or a folder in its place: nothing is loaded and nothing changes.
    for (const std::string &p : {d.path() + "missing.state", d.path()}) {
        reset_start_values();
        load_remembered_state_from(to_str(p), &ui->search_modes);
        EXPECT_FALSE(remembered_start.loaded) << p;
        EXPECT_EQ(remembered_start.x, WINDOW_POS_DEFAULT);
        EXPECT_EQ(remembered_start.width, 500);
        EXPECT_TRUE(ui->search_modes.case_sensitive);
    }
    reset_start_values();
}

TEST(RememberedState, SavedBytesAndRoundTrip) {
    TempDir d;
    std::string path = d.path() + "remember.state";
    Window w{};
    w.client_x = -5;
    w.client_y = 30;
    w.client_width = 800;
    w.client_height = 600;
    ui->search_modes.case_sensitive = false;
    save_remembered_state_to(to_str(path), &w, ui->search_modes, Settings{}, RememberedPane{});
    EXPECT_EQ(read_file_text(path), written(1, -5, 30, 800, 600, 0));

    reset_start_values();
    load_remembered_state_from(to_str(path), &ui->search_modes);
    EXPECT_TRUE(remembered_start.loaded);
    EXPECT_EQ(remembered_start.x, -5);
    EXPECT_EQ(remembered_start.y, 30);
    EXPECT_EQ(remembered_start.width, 800);
    EXPECT_EQ(remembered_start.height, 600);
    EXPECT_FALSE(ui->search_modes.case_sensitive);

    // Coordinates are cut to 32 bits.
    w.client_x = ((i64)1 << 32) + 7;
    w.client_y = -((i64)1 << 33) - 2;
    ui->search_modes.case_sensitive = true;
    save_remembered_state_to(to_str(path), &w, ui->search_modes, Settings{}, RememberedPane{});
    EXPECT_EQ(read_file_text(path), written(1, 7, -2, 800, 600, 1));

    // Toggling the case mode twice leaves the file as it was.
    std::string before = read_file_text(path);
    ui->search_modes.case_sensitive = !ui->search_modes.case_sensitive;
    save_remembered_state_to(to_str(path), &w, ui->search_modes, Settings{}, RememberedPane{});
    EXPECT_NE(read_file_text(path), before);
    ui->search_modes.case_sensitive = !ui->search_modes.case_sensitive;
    save_remembered_state_to(to_str(path), &w, ui->search_modes, Settings{}, RememberedPane{});
    EXPECT_EQ(read_file_text(path), before);

    // A folder that does not exist: the write fails quietly.
    save_remembered_state_to(to_str(d.path() + "no/remember.state"), &w, ui->search_modes, Settings{}, RememberedPane{});
    save_remembered_state_to(to_str(path), nullptr, ui->search_modes, Settings{}, RememberedPane{});
    EXPECT_EQ(read_file_text(path), before);
    reset_start_values();
}

// A later version's fields follow the 32nd byte: this one reads the file as
// before and every rewrite (a move, a toggle) writes them back as they were,
// up to REMEMBERED_STATE_MAX bytes in all.
TEST(RememberedState, ARewriteKeepsTheBytesALaterVersionAdded) {
    TempDir d;
    std::string path = d.path() + "remember.state";
    Window w{};
    w.client_x = 3;
    w.client_y = 4;
    w.client_width = w.client_height = 700;
    std::string later = std::string("PREVIEW\0\x01\xff", 10) + std::string(40, 'z');
    std::string huge(REMEMBERED_STATE_MAX, 'h');
    struct Case {
        const char *what;
        std::string after;  // what follows the 32 bytes in the file
        std::string kept;
    } cases[] = {
        {"nothing after", "", ""},
        {"a later version's fields", later, later},
        {"more than the file's bound", huge, huge.substr(0, REMEMBERED_STATE_MAX - REMEMBERED_STATE_SIZE)},
    };
    for (const Case &c : cases) {
        reset_start_values();
        d.write("remember.state", written(1, 10, 20, 800, 900, 1 | 2 << 8 | 2 << 24) + c.after);
        load_remembered_state_from(to_str(path), &ui->search_modes);
        EXPECT_EQ(remembered_start.width, 800) << c.what;
        SearchToggles modes = ui->search_modes;
        modes.respect_ignore = modes.whole_word = true;
        save_remembered_state_to(to_str(path), &w, modes, Settings{}, RememberedPane{});
        EXPECT_EQ(read_file_text(path), written(1, 3, 4, 700, 700, 1 | 2 << 8 | 2 << 24) + c.kept) << c.what;
        // And the next rewrite again.
        modes.case_sensitive = false;
        save_remembered_state_to(to_str(path), &w, modes, Settings{}, RememberedPane{});
        EXPECT_EQ(read_file_text(path), written(1, 3, 4, 700, 700, 2 << 8 | 2 << 24) + c.kept) << c.what;
    }
    reset_start_values();
}

// The preview pane's word: a file of an earlier version (24 bytes) leaves
// it unset; what is written reads back, and every rewrite keeps it.
TEST(RememberedState, ThePreviewPaneIsRememberedAndOldFilesStillRead) {
    TempDir d;
    std::string path = d.path() + "remember.state";
    reset_start_values();
    d.write("remember.state", record(1, 3, 4, 700, 600, 1));
    load_remembered_state_from(to_str(path), &ui->search_modes);
    EXPECT_EQ(remembered_start.width, 700);
    EXPECT_EQ(remembered_start.preview, REMEMBERED_PREVIEW_UNSET);
    EXPECT_EQ(remembered_start.preview_share, 0);
    Window w{};
    w.client_width = 800;
    w.client_height = 600;
    struct Case {
        RememberedPane pane;
        u8 shown;
        u16 share;
    } cases[] = {
        {{false, 250}, REMEMBERED_PREVIEW_HIDDEN, 250},
        {{true, 700}, REMEMBERED_PREVIEW_SHOWN, 700},
        {{true, 0}, REMEMBERED_PREVIEW_SHOWN, 0},
        {{true, 70000}, REMEMBERED_PREVIEW_SHOWN, 0},  // out of range: not told
    };
    for (const Case &c : cases) {
        save_remembered_state_to(to_str(path), &w, ui->search_modes, Settings{}, c.pane);
        EXPECT_EQ(read_file_text(path).size(), (size_t)REMEMBERED_STATE_SIZE);
        reset_start_values();
        load_remembered_state_from(to_str(path), &ui->search_modes);
        EXPECT_EQ(remembered_start.preview, c.shown) << c.pane.share;
        EXPECT_EQ(remembered_start.preview_share, c.share) << c.pane.share;
        EXPECT_EQ(remembered_start.width, 800);
    }
    reset_start_values();
}

TEST(RememberedState, PortableModeReadsAndWritesNothing) {
    TempDir d;
    std::string path = d.path() + "remember.state";
    Window w{};
    w.client_width = w.client_height = 900;
    portable = true;
    reset_start_values();
    save_remembered_state_to(to_str(path), &w, ui->search_modes, Settings{}, RememberedPane{});
    EXPECT_FALSE(std::filesystem::exists(path));
    d.write("remember.state", record(1, 1, 2, 900, 900, 0));
    load_remembered_state_from(to_str(path), &ui->search_modes);
    portable = false;
    EXPECT_FALSE(remembered_start.loaded);
    EXPECT_EQ(remembered_start.width, 500);
    EXPECT_TRUE(ui->search_modes.case_sensitive);
    reset_start_values();
}

// A size far beyond the screen (a file written by hand, or by a broken
// window manager) is cut to the work area before the window exists; a
// remembered position is moved inside with it, a default one stays.
TEST(RememberedState, FitStartPlacementToWorkArea) {
    const i32 U = WINDOW_POS_DEFAULT;
    Monitor m{};
    m.work_x = 0;
    m.work_y = 40;
    m.work_width = 1920;
    m.work_height = 1040;
    struct Case {
        const char *what;
        std::string bytes;
        bool changed;
        i32 x, y, w, h;
    } cases[] = {
        {"40,000 square", record(1, 10, 50, 40000, 40000, 0), true, 0, 40, 1920, 1040},
        {"2^31 - 1 square", record(1, 10, 50, 0x7FFFFFFF, 0x7FFFFFFF, 0), true, 0, 40, 1920, 1040},
        {"default position, huge", record(1, U, U, 40000, 600, 0), true, U, U, 1920, 600},
        {"fits already", record(1, 100, 80, 600, 500, 1), false, 100, 80, 600, 500},
        {"hangs over the right edge", record(1, 1800, 80, 600, 500, 1), true, 1320, 80, 600, 500},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        reset_start_values();
        apply_remembered_state((const u8 *)c.bytes.data(), c.bytes.size(), &ui->search_modes);
        EXPECT_EQ(fit_start_placement(&m), c.changed);
        EXPECT_EQ(remembered_start.x, c.x);
        EXPECT_EQ(remembered_start.y, c.y);
        EXPECT_EQ(remembered_start.width, c.w);
        EXPECT_EQ(remembered_start.height, c.h);
    }
    reset_start_values();
    EXPECT_FALSE(fit_start_placement(nullptr));
}
