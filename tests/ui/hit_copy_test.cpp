// Copying from the result list: the texts (a hit's place in both systems'
// path forms, its line read again from the file, a header's path) and the
// keys, driven through the event callback with frames between them: Ctrl+C
// on a hit, on a clicked header, with text selected in the query field,
// and Ctrl+Shift+C.
#include "ui/hit_copy.h"

#include <gtest/gtest.h>

#include "test_support.h"
#include "ui/ui_fixture.h"
#include "ui/ui_state.h"

namespace {

std::string text(StrBuf b) {
    std::string s = b.len ? std::string(b.data, b.len) : std::string();
    os_free(b.data);
    return s;
}

TEST(HitCopyTexts, ThePlaceAndThePathInEitherSystemsForm) {
    struct Case {
        const char *folder, *name;
        PathStyle style;
        const char *place, *path;
    } cases[] = {
        {"/src/lib/", "a.c", PATH_POSIX, "/src/lib/a.c:12:5", "/src/lib/a.c"},
        {"C:/src/lib/", "a.c", PATH_WINDOWS, "C:\\src\\lib\\a.c:12:5", "C:\\src\\lib\\a.c"},
        {"//server/share/", "x y.txt", PATH_WINDOWS, "\\\\server\\share\\x y.txt:12:5", "\\\\server\\share\\x y.txt"},
        // A backslash in a POSIX name is a byte of the name.
        {"/tmp/", "a\\b", PATH_POSIX, "/tmp/a\\b:12:5", "/tmp/a\\b"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(text(copied_place_text(str_cstr(c.folder), str_cstr(c.name), 12, 5, c.style)), c.place);
        EXPECT_EQ(text(copied_path_text(str_cstr(c.folder), str_cstr(c.name), c.style)), c.path);
    }
}

SearchHit hit_on(i32 line, i32 column, i32 byte_offset) {
    return SearchHit{0, 0, line, column, byte_offset, 0, Str{0, nullptr}};
}

std::string utf16le(const std::string &ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) out += std::string(1, c) + std::string(1, '\0');
    return out;
}

TEST(HitCopyTexts, TheLineAsTheFileHoldsIt) {
    TempDir d;
    // Line 2 keeps its indentation and tabs; its CR LF is no part of it.
    d.write("a.c", "first\r\n\t  int x = 1;\t// note  \r\nlast");
    d.write("u16.txt", utf16le("one\r\n  two hit\r\n"));
    d.write("bin", std::string("a\nhit\0\n", 7));
    // A line far past the first read block, found from the hit's offset.
    std::string far(100000, 'z');
    d.write("far.txt", far + "\nx\n  the far line\n");
    // A line longer than the copy's window, the match past it.
    std::string longline = std::string(100000, 'a') + "MATCH" + std::string(100000, 'b');
    d.write("long.txt", "x\n" + longline + "\n");
    struct Case {
        const char *file;
        SearchHit hit;
        CopiedLine want;
        std::string text;
    } cases[] = {
        {"a.c", hit_on(2, 4, 10), COPIED_LINE, "\t  int x = 1;\t// note  "},
        {"a.c", hit_on(3, 1, 32), COPIED_LINE, "last"},
        {"u16.txt", hit_on(2, 7, 18), COPIED_LINE, "  two hit"},
        {"far.txt", hit_on(3, 3, 100005), COPIED_LINE, "  the far line"},
        {"bin", hit_on(2, 1, 2), COPIED_LINE_BINARY, ""},
        // The file changed: it has no line 9 now; a file gone.
        {"a.c", hit_on(9, 1, 0), COPIED_LINE_GONE, ""},
        {"gone.c", hit_on(2, 1, 3), COPIED_LINE_GONE, ""},
    };
    for (const Case &c : cases) {
        StrBuf out{};
        CopiedLine got = copied_line_text(to_str(d.path() + c.file), &c.hit, &out);
        EXPECT_EQ(got, c.want) << c.file << " line " << c.hit.line;
        EXPECT_EQ(text(out), c.text) << c.file << " line " << c.hit.line;
    }
    StrBuf out{};
    SearchHit h = hit_on(2, 100001, 100002);
    EXPECT_EQ(copied_line_text(to_str(d.path() + "long.txt"), &h, &out), COPIED_LINE_WINDOW);
    EXPECT_EQ(out.len, (u64)HIT_COPY_LINE_MAX);
    EXPECT_NE(std::string(out.data, out.len).find("aMATCHb"), std::string::npos);
    os_free(out.data);
}

TEST(HitCopyTexts, TheColumnInCharacters) {
    TempDir d;
    // "é" and "€" before the match: bytes 2 and 3, characters 1 each.
    d.write("u.txt", "x\n\xC3\xA9\xE2\x82\xAC hit\n");
    SearchHit h = hit_on(2, 7, 8);
    // Known from the hit's text: taken as it is.
    HitColumns known{true, 7, 4, 4};
    EXPECT_EQ(copied_char_column(to_str(d.path() + "u.txt"), &h, &known), 4);
    // Unknown (a windowed text): counted in the file's line.
    HitColumns unknown{false, 7, 7, 7};
    EXPECT_EQ(copied_char_column(to_str(d.path() + "u.txt"), &h, &unknown), 4);
    // A file that no longer fits the hit: the byte column.
    d.write("u.txt", "x\nab\n");
    EXPECT_EQ(copied_char_column(to_str(d.path() + "u.txt"), &h, &unknown), 7);
}

// ---- The keys -----------------------------------------------------------

std::string clipboard;
int clipboard_sets;
void keep_clipboard(Str t) {
    clipboard = from_str(t);
    clipboard_sets++;
}
Str no_clipboard(void) { return Str{0, nullptr}; }

const i64 LIST_TOP = 87;  // below the three field rows
const i64 ROW = 20;

struct HitCopyKeys : UiTest {
    ClipboardIo real{};
    TempDir d;
    std::string folder;
    void SetUp() override {
        UiTest::SetUp();
        real = ui->clipboard_io;
        ui->clipboard_io = ClipboardIo{keep_clipboard, no_clipboard};
        clipboard.clear();
        clipboard_sets = 0;
        // One file: its header (record 0), then hits on lines 2 and 3.
        d.write("src/a.c", "top\n\tint hit = 1;  \nhit again\n");
        folder = d.path() + "src/";
        SearchFile f{to_str(folder), STR_LIT("a.c")};
        array_push(&file_store, sizeof(SearchFile), &f);
        SearchHit records[] = {
            {1, 0, 0, 0, 0, 0, Str{0, nullptr}},
            {0, 0, 2, 6, 9, 0, STR_LIT("int hit = 1;")},
            {0, 0, 3, 1, 20, 0, STR_LIT("hit again")},
        };
        for (SearchHit &h : records) array_push(&hit_store, sizeof(SearchHit), &h);
    }
    void TearDown() override {
        ui->clipboard_io = real;
        UiTest::TearDown();
    }
    std::string shown(const std::string &path) {
        std::string s = path;
        path_show_in_place(s.data(), s.size());
        return s;
    }
};

void chord(std::initializer_list<u16> held, u16 k) {
    for (u16 m : held) send_key(m);
    send_key(k);
    send_key(k, ACTION_RELEASED);
    for (u16 m : held) send_key(m, ACTION_RELEASED);
}
void frame(MemoryWindow &w) {
    draw_frame(&w.window);
    end_input_frame();
}
// Ctrl+C as the systems send it: the key, and the character 3 after it.
void ctrl_c(bool shift) {
    send_key(KEY_CONTROL);
    if (shift) send_key(KEY_SHIFT);
    send_key(KEY_C);
    InputEvent e{};
    e.type = EVENT_CHARACTER;
    e.character = 3;
    on_input_event(&e);
    send_key(KEY_C, ACTION_RELEASED);
    if (shift) send_key(KEY_SHIFT, ACTION_RELEASED);
    send_key(KEY_CONTROL, ACTION_RELEASED);
}

TEST_F(HitCopyKeys, CtrlCCopiesThePlaceAndCtrlShiftCTheLine) {
    MemoryWindow w(500, 300, 96);
    set_field(&ui->query_field, "hit");
    set_single_cursor(3, 3);
    frame(w);
    send_key(KEY_ARROW_DOWN);
    frame(w);
    ctrl_c(false);
    EXPECT_EQ(clipboard_sets, 0) << "copied after the frame, outside the lock";
    frame(w);
    // Column 6 in bytes is 6 in characters: the tab counts one.
    std::string place = shown(folder + "a.c") + ":2:6";
    EXPECT_EQ(clipboard, place);
    EXPECT_EQ(from_str(status_note_text()), "copied " + place);
    EXPECT_TRUE(ui->list_focused) << "the keyboard stays in the list";
    EXPECT_EQ(field_text(ui->query_field), "hit");

    ctrl_c(true);
    frame(w);
    EXPECT_EQ(clipboard, "\tint hit = 1;  ");
    EXPECT_EQ(from_str(status_note_text()), "copied line 2 of a.c");

    send_key(KEY_ARROW_DOWN);
    ctrl_c(false);
    frame(w);
    EXPECT_EQ(clipboard, shown(folder + "a.c") + ":3:1");
}

TEST_F(HitCopyKeys, TextSelectedInTheFieldIsWhatCtrlCCopies) {
    MemoryWindow w(500, 300, 96);
    set_field(&ui->query_field, "hit");
    frame(w);
    send_key(KEY_ARROW_DOWN);
    set_single_cursor(0, 3);
    chord({KEY_CONTROL}, KEY_C);
    frame(w);
    EXPECT_EQ(clipboard, "hit");
    EXPECT_EQ(clipboard_sets, 1);
    // Without a selection in the list, Ctrl+C is the field's alone.
    set_single_cursor(3, 3);
    chord({KEY_CONTROL}, KEY_C);
    frame(w);
    EXPECT_EQ(clipboard_sets, 1);
}

TEST_F(HitCopyKeys, AClickedHeaderCopiesItsPath) {
    MemoryWindow w(500, 300, 96);
    frame(w);
    w.point(100, LIST_TOP + ROW / 2);
    press_button(KEY_MOUSE_LEFT);
    frame(w);
    ASSERT_TRUE(ui->list_focused);
    chord({KEY_CONTROL}, KEY_C);
    frame(w);
    EXPECT_EQ(clipboard, shown(folder + "a.c"));
    EXPECT_EQ(from_str(status_note_text()), "copied " + shown(folder + "a.c"));
    // Shift makes no line of a header: still its path.
    clipboard.clear();
    chord({KEY_CONTROL, KEY_SHIFT}, KEY_C);
    frame(w);
    EXPECT_EQ(clipboard, shown(folder + "a.c"));
    // Down goes on to the header's first hit.
    send_key(KEY_ARROW_DOWN);
    chord({KEY_CONTROL}, KEY_C);
    frame(w);
    EXPECT_EQ(clipboard, shown(folder + "a.c") + ":2:6");
}

TEST_F(HitCopyKeys, AClickedHitIsTheOneCopied) {
    MemoryWindow w(500, 300, 96);
    frame(w);
    // Rows: the header, then the hits on lines 2 and 3.
    w.point(100, LIST_TOP + 2 * ROW + ROW / 2);
    press_button(KEY_MOUSE_LEFT);
    frame(w);
    chord({KEY_CONTROL}, KEY_C);
    frame(w);
    EXPECT_EQ(clipboard, shown(folder + "a.c") + ":3:1");
}

TEST_F(HitCopyKeys, ALineTheFileNoLongerHasIsNotCopied) {
    MemoryWindow w(500, 300, 96);
    frame(w);
    d.write("src/a.c", "top\n");
    send_key(KEY_ARROW_DOWN);
    chord({KEY_CONTROL, KEY_SHIFT}, KEY_C);
    frame(w);
    EXPECT_EQ(clipboard_sets, 0);
    EXPECT_EQ(from_str(status_note_text()), "nothing copied: the file no longer has line 2 of a.c");
}
}  // namespace
