#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/settings.h"
#include "render/font.h"
#include "test_support.h"

// The value these tests read into, as start-up reads into the interface's.
static Settings settings;

// The font chain as start-up runs it: the configured file, the default font
// beside the executable, then a system monospace font, else no font at all.
TEST(SettingsFont, ConfiguredThenDefaultThenSystemFont) {
    TempDir d;
    std::string exe_font = from_str(os_exe_folder()) + "source_code_pro.otf";
    ASSERT_TRUE(std::filesystem::exists(exe_font)) << "the build copies the default font";

    d.write("settings.txt", "font_file " + exe_font + "\n");
    read_settings_file(&settings, to_str(d.path()));
    apply_settings_defaults(&settings, to_str(d.path()));
    EXPECT_TRUE(settings.font_loaded);
    EXPECT_NE(the_font.file_data, nullptr);
    EXPECT_EQ(from_str(strbuf_str(&settings.font_file_path)), exe_font);
    EXPECT_EQ(settings.font_file_failed.len, 0u);
    restore_default_settings(&settings);

    // A damaged configured font and no default font beside the (test's)
    // executable folder: the system's monospace font, when it has one.
    d.write("broken.otf", "OTTO not a font at all");
    d.write("settings.txt", "font_file broken.otf\n");
    read_settings_file(&settings, to_str(d.path()));
    apply_settings_defaults(&settings, to_str(d.path()));
    EXPECT_FALSE(settings.font_loaded);
    bool system_font = false;
    for (const char *const *p = system_monospace_fonts; *p; p++) system_font |= std::filesystem::exists(*p);
    EXPECT_EQ(the_font.file_data != nullptr, system_font);
    restore_default_settings(&settings);
}

// A font_file that cannot be used is kept by name for the status text: one
// that is not a font, one that is missing, an empty value; a later font_file
// that loads, or a text without one, leaves nothing to report.
TEST(SettingsFont, AFontFileThatCannotBeUsedIsRecorded) {
    TempDir d;
    std::string exe_font = from_str(os_exe_folder()) + "source_code_pro.otf";
    d.write("broken.otf", "OTTO not a font at all");
    struct Case {
        std::string text, failed;
    } cases[] = {
        {"font_file broken.otf\n", d.path() + "broken.otf"},
        {"font_file \"gone.ttf\"\n", d.path() + "gone.ttf"},
        {"font_file\n", "\"\""},
        {"font_file broken.otf\nfont_file " + exe_font + "\n", ""},
        {"font_file " + exe_font + "\nfont_file broken.otf\n", d.path() + "broken.otf"},
        {"font_size 20\n", ""},
    };
    for (const Case &c : cases) {
        d.write("settings.txt", c.text);
        read_settings_file(&settings, to_str(d.path()));
        apply_settings_defaults(&settings, os_exe_folder());
        EXPECT_EQ(from_str(strbuf_str(&settings.font_file_failed)), c.failed) << c.text;
        // The fallback draws meanwhile.
        EXPECT_NE(the_font.file_data, nullptr) << c.text;
    }
    // The next reader starts as if no font had been asked for yet.
    settings.font_loaded = false;
    restore_default_settings(&settings);
}
