// The settings reader over any text: every value stays usable, the two
// commands are views into the text (or the built-in ones), and no byte
// outside the text is read (it is copied to a block of exactly its size).
#include <string.h>

#include <vector>

#include "config/settings.h"
#include "fuzz_support.h"
#include "platform/os.h"

// The value each input is read into.
static Settings settings;

static bool inside(Str view, const char *base, size_t size) {
    return view.len == 0 || (view.data >= base && view.data + view.len <= base + size);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    std::vector<char> text(data, data + size);
    const char *base = text.data();
    Str exe_folder = STR_LIT("/nonexistent-trawlix-fuzz/");
    read_settings_text(&settings, Str{size, base}, exe_folder);
    Str left = settings.left_click_cmd, right = settings.right_click_cmd;
    fuzz_check(inside(left, base, size) || left.data == default_left_click_cmd.data,
               "left_click_cmd points outside the text");
    fuzz_check(inside(right, base, size) || right.data == default_right_click_cmd.data,
               "right_click_cmd points outside the text");
    // The defaults step without its font fallback (that reads system files).
    settings.font_loaded = true;
    apply_settings_defaults(&settings, exe_folder);
    fuzz_check(settings.font_size >= 1 && settings.line_height >= 1, "metrics not usable after the defaults");
    fuzz_check(settings.max_file_size >= 0, "negative size limit after the defaults");

    // Each value rule over the whole text.
    Str all{size, base};
    (void)parse_settings_int(all);
    (void)parse_settings_bool(all);
    (void)parse_max_file_size(all);
    (void)parse_settings_fraction(all, 14);
    (void)parse_settings_fraction(all, INT32_MAX);

    // The same bytes as a file read from disk: a byte-order mark skipped or
    // UTF-16 converted, the text always inside the (possibly new) block.
    FileContents file{size, (u8 *)os_alloc(size + FILE_PADDING)};
    if (file.data) {
        if (size) memcpy(file.data, data, size);
        memset(file.data + size, 0, FILE_PADDING);
        Str converted;
        if (settings_bytes_to_utf8(&file, &converted)) {
            fuzz_check(inside(converted, (const char *)file.data, file.size), "converted text outside its block");
            fuzz_check(file.data[file.size] == 0, "converted text lost its padding");
            read_settings_text(&settings, converted, exe_folder);
        }
        restore_default_settings(&settings);
        os_free_file_contents(&file);
    }
    return 0;
}
