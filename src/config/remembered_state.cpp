#include "config/remembered_state.h"

#include "config/config_folders.h"
#include "config/portable.h"
#include "config/settings.h"
#include "core/fit.h"
#include "core/text.h"

RememberedStart remembered_start;

// Little-endian by hand, whatever the machine.
static i32 read_le32(const u8 *p) {
    return (i32)((u32)p[0] | (u32)p[1] << 8 | (u32)p[2] << 16 | (u32)p[3] << 24);
}

static void write_le32(u8 *p, u32 v) {
    p[0] = (u8)v;
    p[1] = (u8)(v >> 8);
    p[2] = (u8)(v >> 16);
    p[3] = (u8)(v >> 24);
}

void apply_remembered_state(const u8 *bytes, u64 size, SearchToggles *toggles) {
    u8 record[REMEMBERED_STATE_SIZE] = {};
    if (size) memcpy(record, bytes, size < sizeof(record) ? size : sizeof(record));
    if ((u32)read_le32(record) == REMEMBERED_STATE_VERSION) {
        remembered_start.x = read_le32(record + 4);
        remembered_start.y = read_le32(record + 8);
        i32 w = read_le32(record + 12), h = read_le32(record + 16);
        remembered_start.width = w < 500 ? 500 : w;
        remembered_start.height = h < 500 ? 500 : h;
        u32 modes = (u32)read_le32(record + 20);
        toggles->case_sensitive = (modes & 0xFFu) != 0;
        remembered_start.ignore = (u8)(modes >> 8);
        remembered_start.pattern = (u8)(modes >> 16);
        remembered_start.word = (u8)(modes >> 24);
        u32 pane = (u32)read_le32(record + 24);
        remembered_start.preview = (u8)pane;
        remembered_start.preview_share = (u16)(pane >> 16);
        // Fields a later version keeps after ours, written back as they are.
        u64 later = size > REMEMBERED_STATE_SIZE ? size - REMEMBERED_STATE_SIZE : 0;
        if (later > sizeof remembered_start.later) later = sizeof remembered_start.later;
        remembered_start.later_len = (u32)later;
        if (later) memcpy(remembered_start.later, bytes + REMEMBERED_STATE_SIZE, later);
    }
    remembered_start.loaded = true;
}

bool fit_start_placement(const Monitor *m) {
    if (!m || m->work_width <= 0 || m->work_height <= 0) return false;
    i64 x = remembered_start.x, y = remembered_start.y, w = remembered_start.width, h = remembered_start.height;
    bool default_x = x == 0x7FFFFFFF || x == WINDOW_POS_DEFAULT;
    bool default_y = y == 0x7FFFFFFF || y == WINDOW_POS_DEFAULT;
    i64 fx = default_x ? m->work_x : x, fy = default_y ? m->work_y : y;
    fit_rect(&fx, &fy, &w, &h, m->work_x, m->work_y, m->work_width, m->work_height);
    if (!default_x) x = fx;
    if (!default_y) y = fy;
    const RememberedStart &r = remembered_start;
    bool changed = x != r.x || y != r.y || w != r.width || h != r.height;
    remembered_start.x = (i32)x;
    remembered_start.y = (i32)y;
    remembered_start.width = (i32)w;
    remembered_start.height = (i32)h;
    return changed;
}

static Str state_path(void) {
    Str parts[] = {config_folders().state, STR_LIT("remember.state"), Str{0, nullptr}};
    return join_texts(parts);
}

void load_remembered_state_from(Str path, SearchToggles *modes) {
    if (portable || !path.data) return;
    FileContents file = os_read_entire_file(path);
    if (!file.data) return;
    apply_remembered_state(file.data, file.size, modes);
    os_free_file_contents(&file);
}

void load_remembered_state(SearchToggles *modes) {
    load_remembered_state_from(state_path(), modes);
}

void encode_remembered_state(Window *window, const SearchToggles &modes, const Settings &settings,
                             const RememberedPane &pane, u8 out[REMEMBERED_STATE_SIZE]) {
    bool case_on = modes.case_sensitive;
    write_le32(out, REMEMBERED_STATE_VERSION);
    write_le32(out + 4, (u32)window->client_x);
    write_le32(out + 8, (u32)window->client_y);
    write_le32(out + 12, (u32)window->client_width);
    write_le32(out + 16, (u32)window->client_height);
    // Off is written as unset while the setting says off too, so such a file
    // is byte for byte what earlier versions wrote.
    u32 ignore = modes.respect_ignore ? REMEMBERED_IGNORE_ON
                 : settings.respect_ignore_files     ? REMEMBERED_IGNORE_OFF
                                                     : REMEMBERED_IGNORE_UNSET;
    u32 pattern = modes.query_is_pattern ? REMEMBERED_PATTERN_ON
                  : settings.regex_queries              ? REMEMBERED_PATTERN_OFF
                                                        : REMEMBERED_PATTERN_UNSET;
    u32 word = modes.whole_word ? REMEMBERED_WORD_ON
               : settings.whole_word           ? REMEMBERED_WORD_OFF
                                               : REMEMBERED_WORD_UNSET;
    write_le32(out + 20, (case_on ? 1u : 0u) | ignore << 8 | pattern << 16 | word << 24);
    u32 share = pane.share > 0 && pane.share < 0x10000 ? (u32)pane.share : 0;
    write_le32(out + 24, (pane.shown ? REMEMBERED_PREVIEW_SHOWN : REMEMBERED_PREVIEW_HIDDEN) | share << 16);
    write_le32(out + 28, 0);
}

u32 remembered_state_file_bytes(Window *window, const SearchToggles &modes, const Settings &settings,
                                const RememberedPane &pane, u8 out[REMEMBERED_STATE_MAX]) {
    encode_remembered_state(window, modes, settings, pane, out);
    u32 later = remembered_start.later_len;
    if (later > sizeof remembered_start.later) later = sizeof remembered_start.later;
    if (later) memcpy(out + REMEMBERED_STATE_SIZE, remembered_start.later, later);
    return REMEMBERED_STATE_SIZE + later;
}

void save_remembered_state_to(Str path, Window *window, const SearchToggles &modes, const Settings &settings,
                              const RememberedPane &pane) {
    if (portable || !window || !path.data) return;
    u8 bytes[REMEMBERED_STATE_MAX];
    u32 len = remembered_state_file_bytes(window, modes, settings, pane, bytes);
    os_write_file(path, bytes, len);  // a failure waits for the next trigger
}

void save_remembered_state(Window *window, const SearchToggles &modes, const Settings &settings,
                           const RememberedPane &pane) {
    if (portable || !prepare_state_folder()) return;
    save_remembered_state_to(state_path(), window, modes, settings, pane);
}
