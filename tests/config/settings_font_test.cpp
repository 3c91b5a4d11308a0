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
