// The editing engine through the event callback: moves, selections,
// deletions, merging, replacing at several cursors, UTF-8 steps and typing.
#include <random>

#include "ui/ui_state.h"
#include "ui_test_support.h"

using namespace ui_test;

namespace {

// The values are single bits, so they combine with |: CTRL | SHIFT is 3, and key_with tests each
// bit by itself.
enum Mods : u8 { NONE = 0, SHIFT = 1, CTRL = 2, ALT = 4 };

// The modifiers go down before the key and come up after it, in reverse order. Releasing Shift
// also merges cursors that touch, so after a call with SHIFT the caller sees the merged list, not
// the one the key itself left.
void key_with(u8 mods, u16 key) {
    if (mods & SHIFT) press(KEY_SHIFT);
    if (mods & CTRL) press(KEY_CONTROL);
    if (mods & ALT) press(KEY_ALT);
    tap(key);
    if (mods & ALT) release(KEY_ALT);
    if (mods & CTRL) release(KEY_CONTROL);
    if (mods & SHIFT) release(KEY_SHIFT);
}

struct TextFieldTest : UiTest {};

// One key stroke on one cursor. A Cursor is written {anchor, caret}, both as byte offsets into the
// text: the anchor stays put while Shift extends, and equal values mean that nothing is selected.
struct MoveCase {
    const char *text;
    Cursor before;
    u8 mods;
    u16 key;
    Cursor after;
};

TEST_F(TextFieldTest, MovesByCharacterAndWordWithAndWithoutShift) {
    // A word step first passes separators, then the word: from 7 in "foo bar" Ctrl+Left stops at
    // 4, and from 4 it crosses the space to 0. Offsets count bytes, so Ctrl+Right over the first
    // word of the UTF-8 row ends at 6, its second letter taking two. Stray bytes are uneven: a
    // step right passes one of them, a step left goes back over all of them to the byte before, or
    // to 0.
    const MoveCase cases[] = {
        // by word, both directions
        {"foo bar", {7, 7}, CTRL, KEY_ARROW_LEFT, {4, 4}},
        {"foo bar", {4, 4}, CTRL, KEY_ARROW_LEFT, {0, 0}},
        {"foo bar", {0, 0}, CTRL, KEY_ARROW_RIGHT, {3, 3}},
        {"foo bar", {3, 3}, CTRL, KEY_ARROW_RIGHT, {7, 7}},
        {"a.bc", {1, 1}, CTRL, KEY_ARROW_RIGHT, {4, 4}},
        {"path/to/dir", {11, 11}, CTRL, KEY_ARROW_LEFT, {8, 8}},
        {"path/to/dir", {8, 8}, CTRL, KEY_ARROW_LEFT, {5, 5}},
        {"h\xC3\xA9llo w\xC3\xB6rld", {0, 0}, CTRL, KEY_ARROW_RIGHT, {6, 6}},
        {"x_y#z", {0, 0}, CTRL, KEY_ARROW_RIGHT, {5, 5}},  // _ and # belong to words
        {"", {0, 0}, CTRL, KEY_ARROW_LEFT, {0, 0}},
        {"", {0, 0}, CTRL, KEY_ARROW_RIGHT, {0, 0}},
        // extending by word
        {"foo bar", {7, 7}, CTRL | SHIFT, KEY_ARROW_LEFT, {7, 4}},
        {"foo bar", {0, 0}, CTRL | SHIFT, KEY_ARROW_RIGHT, {0, 3}},
        // a selection collapses to its start or end, also by word
        {"abcdef", {1, 4}, NONE, KEY_ARROW_LEFT, {1, 1}},
        {"abcdef", {1, 4}, NONE, KEY_ARROW_RIGHT, {4, 4}},
        {"abcdef", {4, 1}, NONE, KEY_ARROW_LEFT, {1, 1}},
        {"abcdef", {4, 1}, NONE, KEY_ARROW_RIGHT, {4, 4}},
        {"ab cd ef", {4, 5}, CTRL, KEY_ARROW_LEFT, {4, 4}},
        // Shift moves only the caret, through zero to the other side
        {"abcdef", {2, 3}, SHIFT, KEY_ARROW_LEFT, {2, 2}},
        {"abcdef", {2, 2}, SHIFT, KEY_ARROW_LEFT, {2, 1}},
        {"abcdef", {3, 1}, SHIFT, KEY_ARROW_RIGHT, {3, 2}},
        {"abcdef", {2, 2}, SHIFT, KEY_ARROW_RIGHT, {2, 3}},
        // ends
        {"abc", {3, 3}, NONE, KEY_ARROW_RIGHT, {3, 3}},
        {"abc", {0, 0}, NONE, KEY_ARROW_LEFT, {0, 0}},
        // UTF-8: two, three and four bytes, a cut-off sequence, stray bytes
        {"x\xC3\xA9", {1, 1}, NONE, KEY_ARROW_RIGHT, {3, 3}},
        {"x\xC3\xA9", {3, 3}, NONE, KEY_ARROW_LEFT, {1, 1}},
        {"a\xE2\x82\xAC" "b", {1, 1}, NONE, KEY_ARROW_RIGHT, {4, 4}},
        {"a\xE2\x82\xAC" "b", {4, 4}, NONE, KEY_ARROW_LEFT, {1, 1}},
        {"a\xE2\x82\xAC" "b", {2, 2}, NONE, KEY_ARROW_LEFT, {1, 1}},  // middle of the character: its lead byte
        {"a\xE2\x82\xAC" "b", {3, 3}, NONE, KEY_ARROW_LEFT, {1, 1}},
        {"\xF0\x9F\x98\x80z", {0, 0}, NONE, KEY_ARROW_RIGHT, {4, 4}},
        {"\xF0\x9F\x98\x80z", {4, 4}, NONE, KEY_ARROW_LEFT, {0, 0}},
        {"ab\xF0\x9F", {2, 2}, NONE, KEY_ARROW_RIGHT, {4, 4}},  // clamped to the end
        {"a\x80\x80" "b", {1, 1}, NONE, KEY_ARROW_RIGHT, {2, 2}},  // a stray byte is one character
        {"a\x80\x80" "b", {3, 3}, NONE, KEY_ARROW_LEFT, {0, 0}},
        {"\x80\x80", {2, 2}, NONE, KEY_ARROW_LEFT, {0, 0}},
        {"\x80", {1, 1}, SHIFT, KEY_ARROW_LEFT, {1, 0}},
        // a cursor left past the end steps from the end
        {"abc", {9, 9}, NONE, KEY_ARROW_LEFT, {2, 2}},
        {"abc", {9, 9}, NONE, KEY_ARROW_RIGHT, {3, 3}},
    };
    for (const MoveCase &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " from " + std::to_string(c.before.anchor) + "," +
                     std::to_string(c.before.caret) + " key " + std::to_string(c.key) + " mods " +
                     std::to_string(c.mods));
        set_field(&ui->query_field, c.text);
        set_cursors({c.before});
        // Cleared after the set-up, so that the check below sees only what the key did.
        search_requested = false;
        key_with(c.mods, c.key);
        // An ASSERT, since the next line reads cursor 0 and needs it to exist.
        ASSERT_EQ(ui->cursor_list.count, 1);
        EXPECT_EQ(*cursor_at(0), c.after);
        EXPECT_EQ(text_of(ui->query_field), c.text);
        EXPECT_FALSE(search_requested) << "a move is no change";
    }
}

TEST_F(TextFieldTest, SeveralCursorsMoveApartAndMergeWhenShiftIsReleased) {
    set_field(&ui->query_field, "abcdef");
    set_cursors({{1, 1}, {3, 3}});
    press(KEY_SHIFT);
    // Each tap moves both carets by one and leaves the anchors at 1 and 3.
    tap(KEY_ARROW_RIGHT);
    tap(KEY_ARROW_RIGHT);
    // Still two cursors while Shift is held: [1,3] and [3,5] touch.
    EXPECT_EQ(cursors(), (std::vector<Cursor>{{1, 3}, {3, 5}}));
    release(KEY_SHIFT);
    EXPECT_EQ(cursors(), (std::vector<Cursor>({{1, 5}})));
}

// Home, End and Ctrl+A leave a single cursor however many there were. With Shift the anchor kept
// is the one that gives the widest selection: from {1, 1} and {3, 4}, Home keeps 3 and selects
// back to 0, while End keeps 1 and selects on to 5.
TEST_F(TextFieldTest, HomeEndAndSelectAll) {
    struct Case {
        std::vector<Cursor> before;
        u8 mods;
        u16 key;
        Cursor after;
    };
    const Case cases[] = {
        {{{2, 2}}, NONE, KEY_HOME, {0, 0}},
        {{{2, 2}}, NONE, KEY_END, {5, 5}},
        {{{2, 2}}, SHIFT, KEY_HOME, {2, 0}},
        {{{2, 2}}, SHIFT, KEY_END, {2, 5}},
        {{{1, 4}}, SHIFT, KEY_HOME, {1, 0}},
        {{{1, 1}, {3, 4}}, SHIFT, KEY_HOME, {3, 0}},  // the largest anchor
        {{{1, 1}, {3, 4}}, SHIFT, KEY_END, {1, 5}},   // the smallest anchor
        {{{9, 9}}, SHIFT, KEY_HOME, {5, 0}},          // past the end: clamped
        {{{2, 2}}, CTRL, 'A', {0, 5}},
        {{{1, 1}, {3, 4}}, CTRL, 'A', {0, 5}},
        {{{2, 2}}, NONE, 'A', {2, 2}},  // A alone is no shortcut
        {{{2, 2}}, CTRL | ALT, 'A', {2, 2}},  // nor AltGr+A, which types a letter
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("key " + std::to_string(c.key) + " mods " + std::to_string(c.mods));
        set_field(&ui->query_field, "hello");
        set_cursors(c.before);
        key_with(c.mods, c.key);
        EXPECT_EQ(cursors(), std::vector<Cursor>{c.after});
        EXPECT_EQ(text_of(ui->query_field), "hello");
    }
    // With no cursor, Home, End and Ctrl+A leave the list empty.
    for (u16 key : {(u16)KEY_HOME, (u16)KEY_END}) {
        ui->cursor_list.count = 0;
        key_with(NONE, key);
        // The Shift round also runs the merge on release, which has to cope with an empty list.
        key_with(SHIFT, key);
        EXPECT_EQ(ui->cursor_list.count, 0);
    }
    key_with(CTRL, 'A');
    EXPECT_EQ(ui->cursor_list.count, 0);
}

// One key stroke on any number of cursors. The order of both lists counts: the engine keeps
// cursors in the order they were added, not by offset, so {4, 4}, {1, 1} comes back as {3, 3}, {1,
// 1}.
struct DeleteCase {
    const char *text;
    std::vector<Cursor> before;
    u8 mods;
    u16 key;
    const char *after_text;
    std::vector<Cursor> after;
};

TEST_F(TextFieldTest, DeletionsByCharacterWordAndSelection) {
    // The offsets expected allow for the bytes removed before them. In "abcdef" with cursors at 1
    // and 4, Backspace takes "a" and "d", so the second cursor lands at 4 - 1 - 1 = 2. In "ab cd"
    // the ranges 3 to 5 and 3 to 4 overlap; their bytes go once, and both cursors end at 3 and
    // become one.
    const DeleteCase cases[] = {
        {"abc", {{1, 1}}, NONE, KEY_BACKSPACE, "bc", {{0, 0}}},
        {"abc", {{1, 1}}, NONE, KEY_DELETE, "ac", {{1, 1}}},
        {"abc", {{0, 0}}, NONE, KEY_BACKSPACE, "abc", {{0, 0}}},
        {"abc", {{3, 3}}, NONE, KEY_DELETE, "abc", {{3, 3}}},
        {"abc", {{3, 3}}, CTRL, KEY_DELETE, "abc", {{3, 3}}},
        {"", {{0, 0}}, CTRL, KEY_BACKSPACE, "", {{0, 0}}},
        {"a\xE2\x82\xAC" "b", {{4, 4}}, NONE, KEY_BACKSPACE, "ab", {{1, 1}}},
        {"a\xE2\x82\xAC" "b", {{1, 1}}, NONE, KEY_DELETE, "ab", {{1, 1}}},
        {"\xF0\x9F\x98\x80", {{4, 4}}, NONE, KEY_BACKSPACE, "", {{0, 0}}},
        {"ab\xF0", {{2, 2}}, NONE, KEY_DELETE, "ab", {{2, 2}}},  // cut-off sequence at the end
        {"path/to/dir", {{11, 11}}, CTRL, KEY_BACKSPACE, "path/to/", {{8, 8}}},
        {"path/to/", {{8, 8}}, CTRL, KEY_BACKSPACE, "path/", {{5, 5}}},
        {"foo bar baz", {{0, 0}}, CTRL, KEY_DELETE, " bar baz", {{0, 0}}},
        {"foo bar baz", {{3, 3}}, CTRL, KEY_DELETE, "foo baz", {{3, 3}}},
        {"foo bar", {{4, 4}}, CTRL, KEY_BACKSPACE, "bar", {{0, 0}}},
        // a selection goes whole, whatever the key and Ctrl
        {"abcd", {{1, 3}}, NONE, KEY_BACKSPACE, "ad", {{1, 1}}},
        {"abcd", {{3, 1}}, CTRL, KEY_DELETE, "ad", {{1, 1}}},
        // several cursors
        {"abcdef", {{1, 1}, {4, 4}}, NONE, KEY_BACKSPACE, "bcef", {{0, 0}, {2, 2}}},
        {"abcdef", {{4, 4}, {1, 1}}, NONE, KEY_DELETE, "acdf", {{3, 3}, {1, 1}}},
        {"abcdef", {{0, 2}, {4, 4}}, NONE, KEY_BACKSPACE, "cdef", {{0, 0}, {2, 2}}},  // only the selection
        {"abcdef", {{0, 0}, {6, 6}}, NONE, KEY_DELETE, "bcdef", {{0, 0}, {5, 5}}},  // one at the end is skipped
        {"ab cd", {{5, 5}, {4, 4}}, CTRL, KEY_BACKSPACE, "ab ", {{3, 3}}},  // overlapping deletions merge
        // past the end: only bytes that exist go
        {"abc", {{1, 9}}, NONE, KEY_DELETE, "a", {{1, 1}}},
        {"abc", {{7, 7}}, NONE, KEY_BACKSPACE, "ab", {{2, 2}}},
    };
    for (const DeleteCase &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " key " + std::to_string(c.key) + " mods " + std::to_string(c.mods));
        set_field(&ui->query_field, c.text);
        set_cursors(c.before);
        search_requested = false;
        // Any number but 0 would do here: the check below must be able to tell that the edit
        // emptied the list.
        hit_store.count = 5;
        key_with(c.mods, c.key);
        EXPECT_EQ(text_of(ui->query_field), c.after_text);
        EXPECT_EQ(cursors(), c.after);
        // Every Backspace and Delete counts as a change, also with nothing to delete.
        EXPECT_TRUE(search_requested);
        EXPECT_EQ(hit_store.count, 0);
        // The text has to stay zero-terminated at its new length, also after a deletion that
        // shortens it.
        EXPECT_EQ(ui->query_field.data[ui->query_field.len], 0);
    }
}

// Cursors merge when their ranges overlap or share an end. The result keeps the list place and the
// direction of the cursor that came first in the list, not of the one with the smaller offset: {5,
// 2} and {5, 7} give the backward {7, 2}, the other order gives {2, 7}.
TEST_F(TextFieldTest, MergingOverlappingAndTouchingCursors) {
    struct Case {
        std::vector<Cursor> before, after;
    };
    // One pass over neighbours is not enough. In the last row {8, 6} touches none but {3, 6},
    // which leads on through {1, 3} to {0, 1}, so all four must end as the one backward cursor {8,
    // 0}.
    const Case cases[] = {
        {{{2, 5}, {5, 7}}, {{2, 7}}},  // touching: direction of the earlier one
        {{{5, 2}, {5, 7}}, {{7, 2}}},
        {{{5, 7}, {5, 2}}, {{2, 7}}},
        {{{3, 3}, {3, 3}}, {{3, 3}}},  // two empty cursors at one offset
        {{{1, 5}, {3, 3}}, {{1, 5}}},  // inside
        {{{1, 2}, {4, 6}}, {{1, 2}, {4, 6}}},  // apart
        {{{3, 3}, {4, 4}}, {{3, 3}, {4, 4}}},
        {{{0, 2}, {6, 8}, {2, 6}}, {{0, 8}}},  // the third joins the first two
        {{{0, 1}, {5, 6}, {9, 9}, {1, 5}}, {{0, 6}, {9, 9}}},
        {{{8, 6}, {0, 1}, {1, 3}, {3, 6}}, {{8, 0}}},
    };
    for (const Case &c : cases) {
        // No text is set up, because the results follow from the cursor ranges alone.
        set_cursors(c.before);
        merge_cursors();
        EXPECT_EQ(cursors(), c.after) << "from " << ::testing::PrintToString(c.before);
    }
}

// Every selection is replaced by the same text and becomes an empty cursor behind it, moved by all
// edits that lie before it in the text. With "XY" at 1 and 4 the carets end at 1 + 2 = 3 and 4 + 2
// + 2 = 8, whichever cursor comes first in the list.
TEST_F(TextFieldTest, ReplacingTheSelectionsOfSeveralCursors) {
    struct Case {
        const char *text;
        std::vector<Cursor> before;
        const char *insert;
        const char *after_text;
        std::vector<Cursor> after;
    };
    // Touching selections are not merged beforehand, or {1, 2} and {2, 3} would get one "-" and
    // not two. The merge comes last: with nothing to insert both land on 1, and only one cursor
    // remains.
    const Case cases[] = {
        {"abcdef", {{1, 1}, {4, 4}}, "XY", "aXYbcdXYef", {{3, 3}, {8, 8}}},
        {"abcdef", {{4, 4}, {1, 1}}, "XY", "aXYbcdXYef", {{8, 8}, {3, 3}}},  // list not sorted
        {"abcdef", {{1, 3}, {6, 4}}, "Z", "aZdZ", {{2, 2}, {4, 4}}},
        {"abcdef", {{2, 2}, {3, 3}}, "XYZ", "abXYZcXYZdef", {{5, 5}, {9, 9}}},  // closer than the insert
        {"abcdef", {{0, 6}}, "", "", {{0, 0}}},
        {"abcdef", {{1, 2}, {3, 4}}, "", "acef", {{1, 1}, {2, 2}}},
        {"abcdef", {{1, 2}, {2, 3}}, "-", "a--def", {{2, 2}, {3, 3}}},  // touching: each gets its text
        {"abcdef", {{1, 2}, {2, 3}}, "", "adef", {{1, 1}}},  // touching: merged afterwards
        {"abc", {{5, 5}}, "x", "abcx", {{4, 4}}},  // past the end appends
        {"", {{0, 0}}, "\xE2\x82\xAC", "\xE2\x82\xAC", {{3, 3}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " <- " + c.insert);
        set_field(&ui->query_field, c.text);
        set_cursors(c.before);
        // Called directly and not through an event, so only the text and the cursors are looked
        // at.
        replace_selections(&ui->query_field, str_cstr(c.insert));
        EXPECT_EQ(text_of(ui->query_field), c.after_text);
        EXPECT_EQ(cursors(), c.after);
    }
    // With no cursor nothing changes.
    set_field(&ui->query_field, "abc");
    ui->cursor_list.count = 0;
    replace_selections(&ui->query_field, STR_LIT("x"));
    EXPECT_EQ(text_of(ui->query_field), "abc");
}

// The rows sit on both sides of each change in length: 0x7F and 0x80, 0x7FF and 0x800, 0xFFFF and
// 0x10000. Surrogates, values above 0x10FFFF and zero give no bytes. For example 0x20AC splits
// into the bits 0010, 000010 and 101100, which become E2, 82 and AC.
TEST_F(TextFieldTest, EncodingCodePoints) {
    struct Case {
        u32 code_point;
        const char *bytes;
    };
    const Case cases[] = {
        {0, ""},
        {0x41, "A"},
        {0x1B, "\x1B"},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0xE9, "\xC3\xA9"},
        {0x700, "\xDC\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xD7FF, "\xED\x9F\xBF"},
        {0xD800, ""},
        {0xDFFF, ""},
        {0xE000, "\xEE\x80\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x110000, ""},
        {0xFFFFFFFF, ""},
    };
    for (const Case &c : cases) {
        u8 out[4] = {0, 0, 0, 0};
        u32 n = encode_utf8(c.code_point, out);
        // The string is built from the returned length, because a four-byte result fills the whole
        // buffer and leaves no room for a terminator.
        EXPECT_EQ(std::string((const char *)out, n), c.bytes) << std::hex << c.code_point;
    }
}

TEST_F(TextFieldTest, TypingCharacters) {
    // Each character replaces the selection and leaves the caret after it.
    set_field(&ui->query_field, "hello");
    // The selection covers "ell". The two bytes typed in its place put the caret at 1 + 2 = 3, and
    // the four of the next character move it to 7.
    set_cursors({{1, 4}});
    send(char_event(0xE9));
    EXPECT_EQ(text_of(ui->query_field), "h\xC3\xA9o");
    EXPECT_EQ(cursors(), std::vector<Cursor>({{3, 3}}));
    EXPECT_TRUE(search_requested);
    send(char_event(0x1F600));
    EXPECT_EQ(text_of(ui->query_field), "h\xC3\xA9\xF0\x9F\x98\x80o");
    EXPECT_EQ(cursors(), std::vector<Cursor>({{7, 7}}));

    struct Case {
        u8 mods;
        u32 character;
        const char *after;  // typed into an empty field
        bool change;
    };
    // Two kinds of character leave the field empty. Those turned away at the door, such as 27 or
    // Ctrl with a letter, are no change and start no search. 0xD800 gets as far as the edit and
    // only there turns out to have no bytes, so it counts as a change.
    const Case cases[] = {
        {NONE, 'a', "a", true},
        {SHIFT, 'A', "A", true},
        {CTRL, 'a', "", false},             // Ctrl+letter types nothing
        {CTRL, 1, "", false},               // nor its control character
        {CTRL | SHIFT, 'A', "", false},
        {CTRL | ALT, 0x105, "\xC4\x85", true},  // AltGr types
        {ALT, 'x', "x", true},
        {NONE, 27, "", false},              // the Escape key's character is not text
        {NONE, 9, "", false},               // TAB and LF never reach the field
        {NONE, 10, "", false},
        {NONE, 13, "\r", true},
        {NONE, 0xD800, "", true},           // nothing to insert, still a change
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("character " + std::to_string(c.character) + " mods " + std::to_string(c.mods));
        set_field(&ui->query_field, "");
        set_single_cursor(0, 0);
        search_requested = false;
        if (c.mods & SHIFT) press(KEY_SHIFT);
        if (c.mods & CTRL) press(KEY_CONTROL);
        if (c.mods & ALT) press(KEY_ALT);
        // Only the character event is sent, without the press of a letter key, so no shortcut can
        // have a part in the result.
        send(char_event(c.character));
        EXPECT_EQ(text_of(ui->query_field), c.after);
        EXPECT_EQ((bool)search_requested, c.change);
        // All three are released whatever the case pressed, so that no modifier stays down for the
        // next one.
        release(KEY_SHIFT);
        release(KEY_CONTROL);
        release(KEY_ALT);
    }
}

// Zero encodes to no bytes, yet the edit still runs: the selected "ab" is replaced by nothing. A
// zero byte in the text would also end it early for code that reads it as zero-terminated.
TEST_F(TextFieldTest, ACharacterWithoutBytesStillDeletesTheSelection) {
    set_field(&ui->query_field, "abc");
    set_cursors({{0, 2}});
    send(char_event(0));
    EXPECT_EQ(text_of(ui->query_field), "c");
    EXPECT_TRUE(search_requested);
}

TEST_F(TextFieldTest, EmptyCursorListInsertsNothingButStillStartsASearch) {
    set_field(&ui->query_field, "abc");
    ui->cursor_list.count = 0;
    type_text("x");
    EXPECT_EQ(text_of(ui->query_field), "abc");
    EXPECT_TRUE(search_requested);
    search_requested = false;
    // Neither key has a cursor to work on, and neither may create one.
    tap(KEY_BACKSPACE);
    tap(KEY_ARROW_LEFT);
    EXPECT_EQ(text_of(ui->query_field), "abc");
    EXPECT_EQ(ui->cursor_list.count, 0);
}

TEST_F(TextFieldTest, ChangeEmptiesHitsAndRaisesFlagsAndClosesThePopup) {
    set_field(&ui->query_field, "ab");
    set_single_cursor(2, 2);
    // The hit count and the open popup are set so that the checks can tell that the change cleared
    // them.
    hit_store.count = 7;
    ui->saved_list_open = true;
    type_text("c");
    EXPECT_EQ(text_of(ui->query_field), "abc");
    EXPECT_EQ(hit_store.count, 0);
    EXPECT_TRUE(redraw_requested);
    EXPECT_TRUE(search_requested);
    EXPECT_FALSE(ui->saved_list_open);

    // Keys that change nothing keep the hits but still close the popup,
    // releases included; up and down do nothing in a field.
    hit_store.count = 7;
    search_requested = redraw_requested = false;
    // The casts give all elements the one type that a braced list in a range-for needs. 'C' is
    // sent as a key without Ctrl, so it neither copies nor types; text comes only from character
    // events.
    for (u16 key : {(u16)KEY_ARROW_LEFT, (u16)KEY_ARROW_UP, (u16)KEY_ARROW_DOWN, (u16)KEY_SHIFT, (u16)'C'}) {
        ui->saved_list_open = true;
        press(key);
        EXPECT_FALSE(ui->saved_list_open) << key;
        // Opened again, because the press has just closed it and the release must be seen to do so
        // by itself.
        ui->saved_list_open = true;
        release(key);
        EXPECT_FALSE(ui->saved_list_open) << key;
    }
    EXPECT_EQ(hit_store.count, 7);
    EXPECT_FALSE(search_requested);
    EXPECT_EQ(text_of(ui->query_field), "abc");
}

// One press and two repeats delete three characters, "abcdef" to "abc", and the release adds no
// fourth. In the same way a press and a repeat of the left arrow move the caret from 3 to 1.
TEST_F(TextFieldTest, RepeatsEditLikePressesAndReleasesDoNot) {
    set_field(&ui->query_field, "abcdef");
    set_single_cursor(6, 6);
    press(KEY_BACKSPACE);
    send(key_event(KEY_BACKSPACE, ACTION_REPEATED));
    send(key_event(KEY_BACKSPACE, ACTION_REPEATED));
    release(KEY_BACKSPACE);
    EXPECT_EQ(text_of(ui->query_field), "abc");
    press(KEY_ARROW_LEFT);
    send(key_event(KEY_ARROW_LEFT, ACTION_REPEATED));
    release(KEY_ARROW_LEFT);
    EXPECT_EQ(cursors(), std::vector<Cursor>({{1, 1}}));
}

TEST_F(TextFieldTest, WordSeparatorsAndStepBack) {
    // These 20 characters are all that divides words. Bytes from 0x80 up are not among them, so
    // letters of several bytes never split a word, and neither do _ and #.
    const std::string separators = "\t\n !()*+,-./:;?[\\]{}";
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(is_word_separator((u8)b), separators.find((char)b) != std::string::npos && b != 0) << b;
    EXPECT_EQ(separators.size(), 20u);

    struct Case {
        const char *text;
        i64 from, to;
    };
    // The step back goes left over continuation bytes until it meets some other byte or the start.
    // From 3, inside the three-byte character, it reaches the lead byte at 1; three stray bytes
    // lead to 0. An offset past the end is first brought back to the end, so 9 in "ab" gives 1.
    const Case cases[] = {
        {"abc", 0, 0},  {"abc", 1, 0},  {"abc", 3, 2},
        {"\xC3\xA9", 2, 0},  {"a\xE2\x82\xAC", 4, 1}, {"a\xE2\x82\xAC", 3, 1},
        {"\xF0\x9F\x98\x80", 4, 0}, {"\x80\x80\x80", 3, 0}, {"ab", 9, 1},
    };
    for (const Case &c : cases) EXPECT_EQ(utf8_step_back(str_cstr(c.text), c.from), c.to) << c.text << " " << c.from;
}

// Any run of keys and characters keeps every cursor inside the text after
// the next edit and the text well-formed UTF-8 when only well-formed text
// goes in.
bool valid_utf8(const std::string &s) {
    size_t i = 0;
    while (i < s.size()) {
        u8 b = (u8)s[i];
        // The high bits of the lead byte give the length: 0xE2 >> 4 is 14, so three bytes. A
        // continuation byte in this place matches no pattern and gives 0, which fails the check on
        // the next line, as does a character cut off by the end.
        size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) return false;
        for (size_t k = 1; k < n; k++)
            if (((u8)s[i + k] & 0xC0) != 0x80) return false;
        // Zero is a valid code point, but the field's text is zero-terminated, so one inside it
        // counts as an error here.
        if (b == 0) return false;
        i += n;
    }
    return true;
}

TEST_F(TextFieldTest, RandomEditingKeepsCursorsInsideAndTextValid) {
    // The seed is fixed, so a failing round and step come up again in the next run. Taking the raw
    // values with % also avoids the standard distributions, whose results differ between
    // libraries.
    std::mt19937 rng(20261221);
    const u16 keys[] = {KEY_ARROW_LEFT, KEY_ARROW_RIGHT, KEY_HOME, KEY_END, KEY_BACKSPACE, KEY_DELETE, 'A', 'C', 'X', 'V',
                        KEY_ARROW_UP, KEY_SHIFT, KEY_CONTROL, KEY_ALT, KEY_ENTER};
    // The list mixes lengths of one to four bytes with 0 and 0xD800, which have no bytes to
    // insert, and 27, which is not taken as text.
    const u32 characters[] = {'a', 'b', ' ', '.', '/', 0xE9, 0x20AC, 0x1F600, 0x7FF, 0x800, 0, 0xD800, 27};
    for (int round = 0; round < 40; round++) {
        // A round may end with modifiers still down, so each one starts from a new set-up.
        SetUp();
        set_field(&ui->query_field, round % 2 ? "start \xE2\x82\xAC text" : "");
        // The cursor selects the whole text, so in the odd rounds the first character typed
        // replaces all of it.
        set_single_cursor(0, (i32)ui->query_field.len);
        // Gives Ctrl+V something to paste: well-formed text with a two-byte character in it.
        recorded.has_clipboard = true;
        recorded.clipboard = "cl\xC3\xA9p";
        for (int step = 0; step < 400; step++) {
            // Out of ten steps, on average four send a character, five a key and one adds a
            // cursor.
            u32 what = rng() % 10;
            if (what < 4) {
                send(char_event(characters[rng() % ARRAY_COUNT(characters)]));
            } else if (what < 9) {
                u16 key = keys[rng() % ARRAY_COUNT(keys)];
                // The action is drawn separately from the key, so presses and releases need not
                // pair up and a modifier can stay down over many steps.
                u8 action = (u8)(1 + rng() % 3);
                send(key_event(key, action));
            } else {
                // Extra cursors, as the engine allows any number.
                i32 len = (i32)ui->query_field.len;
                i32 a = len ? (i32)(rng() % (len + 1)) : 0, b = len ? (i32)(rng() % (len + 1)) : 0;
                // Only on character boundaries, as every move leaves them.
                auto boundary = [&](i32 p) {
                    while (p > 0 && ((u8)ui->query_field.data[p] & 0xC0) == 0x80) p--;
                    return p;
                };
                // An offset equal to the length stays where it is, since the byte there is the
                // terminating zero and not a continuation byte. A cursor inside a character would
                // let an edit cut it in two, and the text would rightly fail the check.
                Cursor c{boundary(a), boundary(b)};
                // Pushed without a merge, so the next event may meet cursors that overlap or lie
                // in any order.
                array_push(&ui->cursor_list, sizeof(Cursor), &c);
            }
            if (rng() % 8 == 0) end_input_frame();
            std::string text = text_of(ui->query_field);
            ASSERT_TRUE(valid_utf8(text)) << "round " << round << " step " << step;
            ASSERT_EQ(ui->query_field.data[ui->query_field.len], 0);
            // Moves clamp, edits clamp: after an edit every offset is inside.
            InputEvent probe = char_event('z');
            // With Ctrl down and Alt up a character types nothing. The probe would then make no
            // edit, and there would be no result to check.
            bool ctrl_only = (key_states[KEY_CONTROL].flags & KEY_DOWN) && !(key_states[KEY_ALT].flags & KEY_DOWN);
            // The number is drawn only when the probe could type. The run can still be repeated,
            // as the key states follow from the same seed.
            if (!ctrl_only && rng() % 4 == 0) {
                on_input_event(&probe);
                for (const Cursor &c : cursors()) {
                    ASSERT_GE(c.anchor, 0);
                    ASSERT_GE(c.caret, 0);
                    ASSERT_LE(c.anchor, (i32)ui->query_field.len);
                    ASSERT_LE(c.caret, (i32)ui->query_field.len);
                }
            }
            // Checked after every step, with or without a probe, so cursors must also be inside
            // the text after moves, pastes and the cursors added above.
            for (const Cursor &c : cursors()) {
                ASSERT_LE(c.anchor, (i32)ui->query_field.len) << "round " << round << " step " << step;
                ASSERT_LE(c.caret, (i32)ui->query_field.len);
            }
        }
    }
}

}  // namespace
