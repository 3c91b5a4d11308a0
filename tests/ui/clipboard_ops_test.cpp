// Copy, cut and paste with Ctrl+C, Ctrl+X and Ctrl+V over a clipboard held
// in memory, with one and with several cursors.
#include "ui_test_support.h"

using namespace ui_test;

namespace {

struct ClipboardOpsTest : UiTest {};

void ctrl(u16 key) { chord({KEY_CONTROL}, key); }

// A path is copied as the field shows it, the system's way; pasted back
// with either separator it is the same path. A query is copied as it is.
TEST_F(ClipboardOpsTest, APathIsCopiedTheSystemsWayAndPastedBackEitherWay) {
    const bool windows = PATH_NATIVE == PATH_WINDOWS;
    ui->focused_field = &ui->path_field;
    set_field(&ui->path_field, "C:/src/x/");
    set_single_cursor(0, 9);
    ctrl('C');
    EXPECT_EQ(recorded.clipboard, windows ? "C:\\src\\x\\" : "C:/src/x/");
    EXPECT_EQ(text_of(ui->path_field), "C:/src/x/");  // the field keeps its slashes
    for (const char *pasted : {"C:\\src\\x\\", "C:/src/x/"}) {
        recorded.clipboard = pasted;
        set_single_cursor(0, (i32)ui->path_field.len);
        ctrl('V');
        EXPECT_EQ(text_of(ui->path_field), "C:/src/x/") << pasted;
    }
    ui->focused_field = &ui->query_field;
    set_field(&ui->query_field, "a/b");
    set_single_cursor(0, 3);
    ctrl('C');
    EXPECT_EQ(recorded.clipboard, "a/b");
}

TEST_F(ClipboardOpsTest, CopyJoinsTheSelectionsInListOrder) {
    struct Case {
        const char *text;
        std::vector<Cursor> cursors;
        const char *copied;  // null: the clipboard is left alone
    };
    const Case cases[] = {
        {"abcdefg", {{2, 5}}, "cde"},
        {"abcdefg", {{5, 2}}, "cde"},
        {"abcdef", {{0, 2}, {4, 6}}, "abef"},
        {"abcdef", {{4, 6}, {0, 2}}, "efab"},  // list order, not text order
        {"abcdef", {{1, 1}, {3, 4}}, "d"},     // empty cursors add nothing
        {"abcdef", {{2, 2}}, nullptr},
        {"abcdef", {}, nullptr},
        {"a\xE2\x82\xAC" "b", {{1, 4}}, "\xE2\x82\xAC"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        set_field(&ui->query_field, c.text);
        set_cursors(c.cursors);
        recorded.has_clipboard = true;
        recorded.clipboard = "before";
        recorded.clipboard_sets = 0;
        ctrl('C');
        EXPECT_EQ(recorded.clipboard, c.copied ? c.copied : "before");
        EXPECT_EQ(recorded.clipboard_sets, c.copied ? 1 : 0);
        EXPECT_EQ(text_of(ui->query_field), c.text);
        EXPECT_EQ(cursors(), c.cursors);
        EXPECT_FALSE(search_requested) << "a copy changes nothing";
    }
}

TEST_F(ClipboardOpsTest, CutCopiesThenDeletesAndAlwaysStartsASearch) {
    struct Case {
        const char *text;
        std::vector<Cursor> cursors;
        const char *copied;
        const char *after;
        std::vector<Cursor> after_cursors;
    };
    const Case cases[] = {
        {"abcdefg", {{2, 5}}, "cde", "abfg", {{2, 2}}},
        {"abcdef", {{4, 6}, {0, 2}}, "efab", "cd", {{2, 2}, {0, 0}}},
        {"abcdef", {{3, 3}}, nullptr, "abcdef", {{3, 3}}},
        {"abcdef", {}, nullptr, "abcdef", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        set_field(&ui->query_field, c.text);
        set_cursors(c.cursors);
        recorded.has_clipboard = true;
        recorded.clipboard = "before";
        search_requested = false;
        hit_store.count = 4;
        ctrl('X');
        EXPECT_EQ(recorded.clipboard, c.copied ? c.copied : "before");
        EXPECT_EQ(text_of(ui->query_field), c.after);
        EXPECT_EQ(cursors(), c.after_cursors);
        EXPECT_TRUE(search_requested);
        EXPECT_EQ(hit_store.count, 0);
    }
}

TEST_F(ClipboardOpsTest, PasteGivesEveryCursorTheWholeText) {
    struct Case {
        const char *text;
        std::vector<Cursor> cursors;
        const char *clipboard;  // null: no text on the clipboard
        const char *after;
        std::vector<Cursor> after_cursors;
        bool change;
    };
    const Case cases[] = {
        {"abcdef", {{1, 4}}, "XY", "aXYef", {{3, 3}}, true},  // the selection goes, the caret ends after
        {"ab", {{2, 2}}, "\xC3\xA9", "ab\xC3\xA9", {{4, 4}}, true},
        {"ab", {{0, 0}}, "two\nlines", "two linesab", {{9, 9}}, true},  // lines joined by a space
        {"ab", {{1, 1}}, "\t\r\x1B", "a\t \x1B" "b", {{4, 4}}, true},  // a lone CR is a break too
        {"abcdef", {{1, 1}, {4, 5}}, "--", "a--bcd--f", {{3, 3}, {8, 8}}, true},
        {"abcdef", {{4, 5}, {1, 1}}, "--", "a--bcd--f", {{8, 8}, {3, 3}}, true},
        {"abc", {{1, 2}}, "", "abc", {{1, 2}}, false},
        {"abc", {{1, 2}}, nullptr, "abc", {{1, 2}}, false},
        {"abc", {}, "zz", "abc", {}, true},  // nothing to paste into, still a change
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        set_field(&ui->query_field, c.text);
        set_cursors(c.cursors);
        recorded.has_clipboard = c.clipboard != nullptr;
        recorded.clipboard = c.clipboard ? c.clipboard : "";
        search_requested = false;
        ctrl('V');
        EXPECT_EQ(text_of(ui->query_field), c.after);
        EXPECT_EQ(cursors(), c.after_cursors);
        EXPECT_EQ((bool)search_requested, c.change);
        EXPECT_EQ(recorded.clipboard, c.clipboard ? c.clipboard : "") << "a paste leaves the clipboard as it is";
    }
}

TEST_F(ClipboardOpsTest, CopyAndPasteBackGiveTheSameBytes) {
    set_field(&ui->query_field, "x\xE2\x82\xAC" "y");
    set_cursors({{1, 4}});
    ctrl('C');
    tap(KEY_END);
    ctrl('V');
    EXPECT_EQ(text_of(ui->query_field), "x\xE2\x82\xAC" "y\xE2\x82\xAC");
    // Cut and paste at the start moves the text.
    set_cursors({{4, 5}});
    ctrl('X');
    tap(KEY_HOME);
    ctrl('V');
    EXPECT_EQ(text_of(ui->query_field), "yx\xE2\x82\xAC\xE2\x82\xAC");
    EXPECT_EQ(cursors(), std::vector<Cursor>({{1, 1}}));
}

TEST_F(ClipboardOpsTest, ShortcutsWantCtrlWithoutAlt) {
    set_field(&ui->query_field, "abc");
    set_cursors({{0, 3}});
    recorded.has_clipboard = true;
    recorded.clipboard = "zz";
    bool case_sensitive = ui->search_modes.case_sensitive;
    for (u16 key : {(u16)'C', (u16)'X', (u16)'V'}) {
        tap(key);                                   // the letters alone
        chord({KEY_CONTROL, KEY_ALT}, key);          // AltGr
        chord({KEY_ALT}, key);                       // Alt+C flips the case mode instead
    }
    EXPECT_EQ(text_of(ui->query_field), "abc");
    EXPECT_EQ(recorded.clipboard, "zz");
    EXPECT_EQ(recorded.clipboard_sets, 0);
    EXPECT_EQ(ui->search_modes.case_sensitive, !case_sensitive);
    chord({KEY_ALT}, 'C');
    EXPECT_EQ(ui->search_modes.case_sensitive, case_sensitive);
    // Ctrl with Shift still copies.
    chord({KEY_CONTROL, KEY_SHIFT}, 'C');
    EXPECT_EQ(recorded.clipboard, "abc");
}

TEST_F(ClipboardOpsTest, TheTextWorkWithoutAClipboard) {
    set_field(&ui->query_field, "abcdef");
    // A cursor left past the end copies only the bytes that exist.
    set_cursors({{4, 40}, {-3, 1}});
    StrBuf text = selections_text(&ui->query_field);
    EXPECT_EQ(std::string(text.data, text.len), "efa");
    os_free(text.data);

    set_cursors({{0, 0}, {6, 6}});
    EXPECT_TRUE(paste_text(&ui->query_field, STR_LIT("|")));
    EXPECT_EQ(text_of(ui->query_field), "|abcdef|");
    EXPECT_FALSE(paste_text(&ui->query_field, Str{0, nullptr}));
    EXPECT_EQ(text_of(ui->query_field), "|abcdef|");

    // A large selection grows the copy buffer past its first 1024 bytes.
    std::string big(5000, 'q');
    set_field(&ui->query_field, big);
    set_cursors({{0, 5000}});
    text = selections_text(&ui->query_field);
    EXPECT_EQ(text.len, 5000u);
    os_free(text.data);
}

}  // namespace
