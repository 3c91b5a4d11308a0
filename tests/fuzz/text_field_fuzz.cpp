// The text-field editing engine under any sequence of key and character
// events, with Shift, Ctrl and Alt held in any combination and extra
// cursors placed anywhere, in either field: after every event and the
// change handling it sets off, every cursor lies inside the text and the
// text is valid UTF-8. (The clipboard shortcuts are left out: they reach the
// desktop's clipboard.)
#include <fuzzer/FuzzedDataProvider.h>

#include "config/portable.h"
#include "config/saved_lists.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "search/shared.h"
#include "ui/input.h"
#include "ui/text_field.h"
#include "ui/ui_state.h"

static bool valid_utf8(const TextField *f) {
    const u8 *s = (const u8 *)f->data;
    u64 n = f->len, i = 0;
    while (i < n) {
        u8 c = s[i];
        u64 len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (len == 0 || i + len > n) return false;
        for (u64 k = 1; k < len; k++)
            if ((s[i + k] & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

static void check(const TextField *field) {
    fuzz_check(field->len == 0 || field->data[field->len] == 0, "field text not terminated");
    fuzz_check(valid_utf8(field), "field text is not valid UTF-8");
    for (i64 i = 0; i < ui->cursor_list.count; i++) {
        const Cursor *c = (const Cursor *)array_at(&ui->cursor_list, sizeof(Cursor), i);
        fuzz_check(c->anchor >= 0 && c->caret >= 0, "cursor before the text");
        fuzz_check((u64)c->anchor <= field->len && (u64)c->caret <= field->len, "cursor past the text");
    }
}

// A character boundary at or before the offset.
static i32 boundary(const TextField *f, u64 at) {
    if (at > f->len) at = f->len;
    while (at > 0 && at < f->len && ((u8)f->data[at] & 0xC0) == 0x80) at--;
    return (i32)at;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    static bool once = false;
    if (!once) {
        once = true;
        cursor_list_init();
        portable = true;  // no saved-list file is written
    }
    FuzzedDataProvider in(data, size);
    TextField *field = in.ConsumeBool() ? &ui->path_field : &ui->query_field;
    strbuf_set(&ui->path_field, STR_LIT(""));
    strbuf_set(&ui->query_field, STR_LIT(""));
    ui->focused_field = field;
    set_single_cursor(0, 0);
    static const u16 keys[] = {KEY_ARROW_LEFT, KEY_ARROW_RIGHT, KEY_HOME, KEY_END, KEY_BACKSPACE, KEY_DELETE,
                               'A',     KEY_ARROW_UP,    KEY_ARROW_DOWN, KEY_ENTER, KEY_TAB, KEY_ESCAPE};
    int steps = 0;
    while (in.remaining_bytes() > 0 && steps++ < 400) {
        InputEvent e{};
        int op = in.ConsumeIntegralInRange(0, 9);
        if (op <= 3) {
            e.type = EVENT_CHARACTER;
            switch (in.ConsumeIntegralInRange(0, 4)) {
            case 0: e.character = in.ConsumeIntegralInRange<u32>(0x20, 0x7E); break;
            case 1: e.character = in.ConsumeIntegralInRange<u32>(0x80, 0x7FF); break;
            case 2: e.character = in.ConsumeIntegralInRange<u32>(0x800, 0xFFFF); break;
            case 3: e.character = in.ConsumeIntegralInRange<u32>(0x10000, 0x10FFFF); break;
            default: e.character = in.ConsumeIntegral<u32>(); break;
            }
        } else if (op <= 6) {
            e.type = EVENT_KEY;
            e.action = in.ConsumeBool() ? ACTION_PRESSED : ACTION_REPEATED;
            e.key = keys[in.ConsumeIntegralInRange<size_t>(0, sizeof(keys) / sizeof(keys[0]) - 1)];
        } else if (op == 7) {
            u8 mods = in.ConsumeIntegral<u8>();
            key_states[KEY_SHIFT].flags = (mods & 1) ? KEY_DOWN : 0;
            key_states[KEY_CONTROL].flags = (mods & 2) ? KEY_DOWN : 0;
            key_states[KEY_ALT].flags = (mods & 4) ? KEY_DOWN : 0;
            if (!(mods & 1)) {
                e.type = EVENT_KEY;
                e.action = ACTION_RELEASED;
                e.key = KEY_SHIFT;
            }
        } else {
            // One more cursor, as a click with the modifier for it makes.
            Cursor c{boundary(field, in.ConsumeIntegral<u16>()), boundary(field, in.ConsumeIntegral<u16>())};
            if (op == 9) c.anchor = c.caret;
            array_push(&ui->cursor_list, sizeof(Cursor), &c);
            continue;
        }
        if (e.type == 0) continue;
        if (field_key_event(field, &e)) field_text_changed();
        check(field);
    }
    key_states[KEY_SHIFT].flags = key_states[KEY_CONTROL].flags = key_states[KEY_ALT].flags = 0;
    search_requested.store(false);
    return 0;
}
