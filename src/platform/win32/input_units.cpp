// Surrogate joining and the double-click test of the window procedure.
#include "platform/win32/input_units.h"

bool surrogate_join(SurrogateJoiner *joiner, u32 unit, u32 *code_point) {
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        joiner->high = (u16)unit;  // a high one still waiting is dropped
        return false;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        u32 high = joiner->high;
        joiner->high = 0;
        if (!high) return false;
        *code_point = 0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00);
        return true;
    }
    joiner->high = 0;
    *code_point = unit;
    return true;
}

bool double_click_test(ClickMemory *memory, u32 t, i32 x, i32 y, u32 double_click_ms, i32 max_dx, i32 max_dy) {
    i32 dx = x > memory->x ? x - memory->x : memory->x - x;
    i32 dy = y > memory->y ? y - memory->y : memory->y - y;
    // Unsigned difference: the message clock wraps after 49.7 days.
    if (memory->time != 0 && t - memory->time < double_click_ms && dx < max_dx && dy < max_dy) {
        memory->time = 0;  // a third press starts a new pair
        return true;
    }
    memory->time = t ? t : 1;
    memory->x = x;
    memory->y = y;
    return false;
}
