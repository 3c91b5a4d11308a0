#include "ui/interact.h"

#include "ui/input.h"
#include "ui/ui_state.h"

Interaction ui_interact(FrameLayout *l, Rect r, u32 flags, u32 id) {
    Interaction out{};
    bool in_y = r.y <= l->mouse.y && l->mouse.y < r.y + r.h;
    bool in_x = r.x <= l->mouse.x && l->mouse.x < r.x + r.w;
    out.hovered = in_y && ((flags & HIT_ROWS) || in_x);
    // A drag ends when the left button is up, wherever the pointer is.
    if (ui->active_id && !(key_states[KEY_MOUSE_LEFT].flags & KEY_DOWN) &&
        !(key_states[KEY_MOUSE_LEFT].flags & KEY_PRESSED))
        ui->active_id = 0;
    if (out.hovered && !l->click_taken) {
        // Left wins when both buttons went down in one frame.
        if ((flags & HIT_LEFT) && (key_states[KEY_MOUSE_LEFT].flags & KEY_PRESSED)) out.clicked = KEY_MOUSE_LEFT;
        else if ((flags & HIT_RIGHT) && (key_states[KEY_MOUSE_RIGHT].flags & KEY_PRESSED))
            out.clicked = KEY_MOUSE_RIGHT;
        if (out.clicked) {
            out.double_click = out.clicked == KEY_MOUSE_LEFT && ui->left_press_was_double;
            out.second_press = out.clicked == KEY_MOUSE_LEFT ? ui->left_press_was_double : ui->right_press_was_double;
            if (id && out.clicked == KEY_MOUSE_LEFT) ui->active_id = id;
            if (!(flags & HIT_NO_TAKE)) {
                l->click_taken = true;
                key_states[KEY_MOUSE_LEFT].flags &= (u8)~KEY_PRESSED;
                key_states[KEY_MOUSE_RIGHT].flags &= (u8)~KEY_PRESSED;
                if (flags & HIT_RELEASES) release_key(out.clicked);
            }
        }
    }
    out.dragging = id && ui->active_id == id;
    return out;
}
