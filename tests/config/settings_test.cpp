#include <gtest/gtest.h>

#include <limits.h>

#include <random>
#include <string>
#include <vector>

#include "commands/click_command.h"
#include "config/portable.h"
#include "config/settings.h"
#include "core/dpi.h"
#include "core/text.h"
#include "test_support.h"

namespace {

// The value these tests read into, as start-up reads into the interface's.
Settings settings;

const Str folder = STR_LIT("/opt/trwx/");

// Reads a whole settings text and applies the defaults, as start-up does.
void read_all(const std::string &text) {
    read_settings_text(&settings, to_str(text), folder);
    apply_settings_defaults(&settings, folder);
}

struct Metrics {
    i32 font_size, line_height, text_y_offset;
};

}  // namespace

TEST(Settings, EmptyAndMissingFileGiveTheDefaults) {
    read_all("");
    EXPECT_EQ(settings.font_size, 14);
    EXPECT_EQ(settings.line_height, 15);
    EXPECT_EQ(settings.text_y_offset, 12);
    EXPECT_EQ(settings.max_file_size, 10000000);
    EXPECT_TRUE(settings.remember_last_path);
    EXPECT_TRUE(settings.remember_last_query);
    EXPECT_FALSE(settings.show_full_paths);
    EXPECT_TRUE(str_equal(settings.left_click_cmd, default_left_click_here()));
    EXPECT_TRUE(str_equal(settings.right_click_cmd, default_right_click_cmd));
    EXPECT_EQ(from_str(strbuf_str(&settings.font_file_path)), "/opt/trwx/source_code_pro.otf");

    // A missing file changes nothing that was there; the defaults then fill in.
    TempDir d;
    read_all("font_size 30\nshow_full_paths yes");
    read_settings_file(&settings, to_str(d.path()));
    apply_settings_defaults(&settings, to_str(d.path()));
    EXPECT_EQ(settings.font_size, 30);
    EXPECT_TRUE(settings.show_full_paths);
    EXPECT_EQ(from_str(strbuf_str(&settings.font_file_path)), d.path() + "source_code_pro.otf");
    restore_default_settings(&settings);
}

TEST(Settings, MetricsTable) {
    struct Case {
        const char *text;
        Metrics want;
    } cases[] = {
        {"font_size 20", {20, 20, 0}},
        {"line_height 1.5\nfont_size 20", {20, 20, 0}},  // computed as 0, then defaulted
        {"font_size 20\nline_height 1.5", {20, 30, 0}},
        {"font_size 14\nline_height 1.1\ntext_y_offset 0.86", {14, 15, 12}},
        {"font_size 1_6", {16, 16, 0}},
        {"font_size -5", {14, 15, 12}},
        {"font_size 0\nline_height 2", {14, 15, 12}},
        {"font_size 20\nline_height -1", {20, 20, 0}},
        {"font_size 20\ntext_y_offset -0.5", {20, 20, -10}},
        {"font_size 12px", {12, 12, 0}},
        {"font_size x12", {14, 15, 12}},
        {"font_size    \n\n   20\nline_height 2", {20, 40, 0}},  // a key alone takes the next line
        {"line_height 2\nfont_size", {14, 15, 12}},              // empty value at the very end
        {"font_size 10\nfont_size 18", {18, 18, 0}},               // the last one counts
        {"# font_size 30\nfont_size 12", {12, 12, 0}},
        {"   \t# font_size 30\n#\nfont_size 11 # not a comment", {11, 11, 0}},
        {"FONT_SIZE 30", {14, 15, 12}},  // keys are case-sensitive
        {"font_size\t20\r\nline_height\t1.5\r\ntext_y_offset 0.5\r\n", {20, 30, 10}},
        // Absurd metrics are cut to what can still be used and scaled for any DPI.
        {"font_size 99999999999999999999", {72, 72, 0}},
        {"font_size 2147483647", {72, 72, 0}},
        {"font_size 257\nline_height 1.5", {72, 108, 0}},
        {"font_size 20\nline_height 999999999999999999999999999999999999", {20, 1024, 0}},
        {"font_size 14\ntext_y_offset 99999999", {14, 14, 1024}},
        {"font_size 14\ntext_y_offset -99999999", {14, 14, -1024}},
        {"font_size 200\nline_height 1.2\ntext_y_offset 0.8", {72, 86, 57}},
        {"font_size -99999999999999999999", {14, 15, 12}},
        {"font_size\x01 20\nfont_size\x7f 20", {14, 15, 12}},  // control bytes belong to the key
    };
    for (const Case &c : cases) {
        read_all(c.text);
        EXPECT_EQ(settings.font_size, c.want.font_size) << c.text;
        EXPECT_EQ(settings.line_height, c.want.line_height) << c.text;
        EXPECT_EQ(settings.text_y_offset, c.want.text_y_offset) << c.text;
    }
    // A long enough fraction multiplies out to infinity: clamped, not undefined.
    std::string huge = "font_size 20\nline_height " + std::string(400, '9');
    read_all(huge);
    EXPECT_EQ(settings.line_height, 1024);
    // The largest values scale for a high DPI without overflowing.
    read_all("font_size 2147483647\nline_height 2147483647\ntext_y_offset 99999999");
    for (i32 dpi : {96, 480, 960}) {
        EXPECT_EQ(dpi_scale(settings.font_size, dpi), (i32)(((i64)settings.font_size * dpi + 48) / 96)) << dpi;
        EXPECT_EQ(dpi_scale(settings.line_height, dpi), (i32)(((i64)settings.line_height * dpi + 48) / 96)) << dpi;
        EXPECT_EQ(dpi_scale(settings.text_y_offset, dpi), (i32)(((i64)settings.text_y_offset * dpi + 48) / 96))
            << dpi;
    }
    restore_default_settings(&settings);
}

// font_size stays within 6 to 72 pixels at 96 DPI, and the window's DPI
// scales what is kept; the fractions after it multiply the kept size.
TEST(Settings, FontSizeRange) {
    struct Case {
        const char *text;
        i32 size, line_height;
        i32 at_144, at_192;  // font_size_px at 144 and 192 DPI
    } cases[] = {
        {"font_size 1", 6, 6, 9, 12},
        {"font_size 5", 6, 6, 9, 12},
        {"font_size 6", 6, 6, 9, 12},
        {"font_size 7", 7, 7, 11, 14},
        {"font_size 14", 14, 14, 21, 28},
        {"font_size 72", 72, 72, 108, 144},
        {"font_size 73", 72, 72, 108, 144},
        {"font_size 1000", 72, 72, 108, 144},
        {"font_size 3\nline_height 2", 6, 12, 9, 12},
        {"font_size 100\nline_height 1.5", 72, 108, 108, 144},
        // Not given: the built-in metrics, not the range's low end.
        {"font_size 0", 14, 15, 21, 28},
        {"font_size -3", 14, 15, 21, 28},
    };
    for (const Case &c : cases) {
        read_all(c.text);
        EXPECT_EQ(settings.font_size, c.size) << c.text;
        EXPECT_EQ(settings.line_height, c.line_height) << c.text;
        EXPECT_EQ(dpi_scale(settings.font_size, 144), c.at_144) << c.text;
        EXPECT_EQ(dpi_scale(settings.font_size, 192), c.at_192) << c.text;
    }
    restore_default_settings(&settings);
}

namespace {
// Every value the reader and the defaults step decide, as text, so two
// readings can be compared whole.
std::string settings_values(void) {
    const Settings &s = settings;
    return std::to_string(s.font_size) + " " + std::to_string(s.line_height) + " " + std::to_string(s.text_y_offset) +
           " " + std::to_string(s.show_full_paths) + std::to_string(s.remember_last_path) +
           std::to_string(s.remember_last_query) + " " + std::to_string(s.max_file_size) + " " +
           std::to_string(s.search_threads) + " " + std::to_string(s.max_hits) + " " +
           std::to_string((int)s.binary_files) + " " + std::to_string(s.respect_ignore_files) +
           std::to_string(s.regex_queries) + std::to_string(s.whole_word) + " " + std::to_string(s.tab_width) + " [" + from_str(s.left_click_cmd) + "] [" +
           from_str(s.right_click_cmd) + "] " + from_str(strbuf_str(&s.font_file_path)) + " " +
           std::to_string(s.font_loaded);
}
}  // namespace

// The settings.txt written into a folder that has none: only comments and
// commented keys, every key of the table in its order, each under its
// description, and it reads back to the built-in values both as written and
// with every key's "#" removed (each shown value is the built-in one). It
// names every placeholder, and its lines end as the platform's editors
// write them. A file that is there is left alone.
TEST(Settings, TheWrittenDefaultFileReadsBackToTheDefaults) {
    TempDir d;
    Str exe = os_exe_folder();
    read_settings_text(&settings, Str{0, nullptr}, exe);
    apply_settings_defaults(&settings, exe);
    std::string defaults = settings_values();

    ASSERT_TRUE(write_default_settings_if_missing(to_str(d.path()), &settings));
    std::string text = read_file_text(d.path() + "settings.txt");
#ifdef _WIN32
    const std::string eol = "\r\n";
#else
    const std::string eol = "\n";
#endif
    std::vector<std::string> keys;
    std::string uncommented, previous;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "the last line ends too";
        ASSERT_GE(end + 1, at + eol.size());
        EXPECT_EQ(text.substr(end + 1 - eol.size(), eol.size()), eol) << "line end at " << end;
        std::string line = text.substr(at, end + 1 - eol.size() - at);
        at = end + 1;
        EXPECT_TRUE(line.empty() || line[0] == '#') << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
        if (line.size() > 1 && line[0] == '#' && line[1] >= 'a' && line[1] <= 'z') {
            std::string key = line.substr(1, line.find(' ') - 1);
            keys.push_back(key);
            uncommented += line.substr(1) + "\n";
            SettingKey k = setting_key_of(to_str(key));
            ASSERT_LT(k, SETTING_COUNT) << key;
            EXPECT_EQ(previous, "# " + from_str(setting_table[k].description)) << key;
        }
        previous = line;
    }
    std::vector<std::string> want;
    for (const SettingInfo &info : setting_table) want.push_back(from_str(info.key));
    EXPECT_EQ(keys, want);
    for (Str p : click_placeholders) EXPECT_NE(text.find(from_str(p)), std::string::npos) << from_str(p);

    read_settings_file(&settings, to_str(d.path()));
    apply_settings_defaults(&settings, exe);
    EXPECT_EQ(settings_values(), defaults) << text;

    read_settings_text(&settings, to_str(uncommented), to_str(d.path()));
    apply_settings_defaults(&settings, exe);
    EXPECT_EQ(settings_values(), defaults) << uncommented;
    EXPECT_TRUE(settings.left_click_given);  // the command came from the file

    d.write("settings.txt", "font_size 20\n");
    EXPECT_TRUE(write_default_settings_if_missing(to_str(d.path()), &settings));
    EXPECT_EQ(read_file_text(d.path() + "settings.txt"), "font_size 20\n");
    EXPECT_FALSE(write_default_settings_if_missing(to_str(d.path() + "missing/"), &settings));
    settings.font_loaded = false;
    restore_default_settings(&settings);
}

// Each key of the table read with its built-in value gives what a fresh
// Settings holds, and a value other than the built-in one reaches the
// reader under the table's name (a key the reader did not know would leave
// the value unchanged).
TEST(Settings, EveryKeyOfTheTableIsRead) {
    const Settings fresh;
    std::string all;
    for (const SettingInfo &info : setting_table) {
        EXPECT_FALSE(info.description.len == 0) << from_str(info.key);
        EXPECT_EQ(from_str(info.description).find('\n'), std::string::npos) << from_str(info.key);
        all += from_str(info.key) + " " + from_str(info.default_text) + "\n";
    }
    read_settings_text(&settings, to_str(all), folder);
    apply_settings_defaults(&settings, folder);
    EXPECT_EQ(settings.font_size, fresh.font_size);
    EXPECT_EQ(settings.line_height, fresh.line_height);
    EXPECT_EQ(settings.text_y_offset, fresh.text_y_offset);
    EXPECT_EQ(settings.text_y_offset_from_font, fresh.text_y_offset_from_font);
    EXPECT_EQ(settings.show_full_paths, fresh.show_full_paths);
    EXPECT_EQ(settings.remember_last_path, fresh.remember_last_path);
    EXPECT_EQ(settings.remember_last_query, fresh.remember_last_query);
    EXPECT_EQ(settings.max_file_size, fresh.max_file_size);
    EXPECT_EQ(settings.search_threads, fresh.search_threads);
    EXPECT_EQ(settings.max_hits, fresh.max_hits);
    EXPECT_EQ(settings.binary_files, fresh.binary_files);
    EXPECT_EQ(settings.respect_ignore_files, fresh.respect_ignore_files);
    EXPECT_EQ(settings.regex_queries, fresh.regex_queries);
    EXPECT_EQ(settings.whole_word, fresh.whole_word);
    EXPECT_EQ(settings.tab_width, fresh.tab_width);
    EXPECT_EQ(from_str(settings.left_click_cmd), from_str(default_left_click_cmd));
    EXPECT_EQ(from_str(settings.right_click_cmd), from_str(default_right_click_cmd));
    EXPECT_EQ(from_str(strbuf_str(&settings.font_file_path)), "/opt/trwx/source_code_pro.otf");

    // The commands are views into the text: it outlives the checks.
    const std::string other = "font_size 20\nline_height 2\ntext_y_offset 0.5\nshow_full_paths yes\n"
                              "remember_last_path no\nremember_last_query no\nmax_file_size 3K\nsearch_threads 3\n"
                              "max_hits 7\nbinary_files skip\nrespect_ignore_files yes\nregex yes\nwhole_word yes\n"
                              "tab_width 8\nleft_click_cmd a\nright_click_cmd b\nfont_file /no/such.ttf\n";
    read_all(other);
    EXPECT_EQ(settings.font_size, 20);
    EXPECT_EQ(settings.line_height, 40);
    EXPECT_EQ(settings.text_y_offset, 10);
    EXPECT_TRUE(settings.show_full_paths);
    EXPECT_FALSE(settings.remember_last_path);
    EXPECT_FALSE(settings.remember_last_query);
    EXPECT_EQ(settings.max_file_size, 3000);
    EXPECT_EQ(settings.search_threads, 3);
    EXPECT_EQ(settings.max_hits, 7);
    EXPECT_EQ(settings.binary_files, BINARY_SKIP);
    EXPECT_TRUE(settings.respect_ignore_files);
    EXPECT_TRUE(settings.regex_queries);
    EXPECT_TRUE(settings.whole_word);
    EXPECT_EQ(settings.tab_width, 8);
    EXPECT_EQ(from_str(settings.left_click_cmd), "a");
    EXPECT_EQ(from_str(settings.right_click_cmd), "b");
    EXPECT_EQ(from_str(strbuf_str(&settings.font_file_failed)), "/no/such.ttf");
    EXPECT_EQ(setting_key_of(STR_LIT("Regex")), SETTING_COUNT);
    EXPECT_EQ(setting_key_of(STR_LIT("regex ")), SETTING_COUNT);
    settings.font_loaded = false;
    restore_default_settings(&settings);
}

// The built-in right click names the file once, with one separator between
// its folder and its name (the folder value ends with one already).
TEST(Settings, TheDefaultClicksJoinFolderAndNameOnce) {
    SearchFile file{};
    file.folder = STR_LIT("C:/proj/");
    file.name = STR_LIT("run.bat");
    SearchHit hit{};
    for (Str cmd : {default_left_click_cmd, default_right_click_cmd}) {
        StrBuf buf{};
        strbuf_set(&buf, cmd);
        expand_click_command(&buf, &file, &hit, false);
        std::string out = from_str(strbuf_str(&buf));
        EXPECT_EQ(out.find("\\\\"), std::string::npos) << out;
        EXPECT_EQ(out.find("//"), std::string::npos) << out;
        os_free(buf.data);
    }
#ifdef _WIN32
    StrBuf buf{};
    strbuf_set(&buf, default_right_click_cmd);
    expand_click_command(&buf, &file, &hit, false);
    EXPECT_EQ(from_str(strbuf_str(&buf)), "explorer /select,\"C:\\proj\\run.bat\"");
    os_free(buf.data);
#endif
}

namespace {
std::string source_file(const char *relative) { return read_file_text(std::string(TRAWLIX_SOURCE_DIR "/") + relative); }
}  // namespace

// The documents list every key of the table: README's settings table has a
// row for each (and none for a key the program does not read), readme.txt's
// sample settings.txt a commented line, the manual page an entry.
TEST(Settings, TheDocumentsListEveryKey) {
    std::string readme = source_file("README.md"), readme_txt = source_file("packaging/windows/readme.txt"),
                manual = source_file("packaging/linux/trawlix.1");
    ASSERT_FALSE(readme.empty());
    ASSERT_FALSE(readme_txt.empty());
    ASSERT_FALSE(manual.empty());
    for (const SettingInfo &info : setting_table) {
        std::string key = from_str(info.key);
        EXPECT_NE(readme.find("\n| `" + key + "` |"), std::string::npos) << "README.md: " << key;
        EXPECT_NE(readme_txt.find("\n#" + key + " "), std::string::npos) << "readme.txt: " << key;
        EXPECT_NE(manual.find("\n.TP\n.B " + key + "\n"), std::string::npos) << "trawlix.1: " << key;
    }
    for (size_t at = readme.find("\n| `"); at != std::string::npos; at = readme.find("\n| `", at + 1)) {
        size_t end = readme.find('`', at + 4);
        std::string name = readme.substr(at + 4, end - at - 4);
        if (name.rfind("{trwx_", 0) == 0) continue;  // the placeholders' table
        EXPECT_LT(setting_key_of(to_str(name)), SETTING_COUNT) << "README.md names " << name;
    }
}

// The preview pane's tab stops: 1 to 16 columns; anything else is the default 4.
TEST(Settings, TabWidthTable) {
    struct Case {
        const char *text;
        i32 want;
    } cases[] = {
        {"", 4}, {"tab_width 8\n", 8}, {"tab_width 1\n", 1}, {"tab_width 16\n", 16}, {"tab_width 17\n", 4},
        {"tab_width 0\n", 4}, {"tab_width -2\n", 4}, {"tab_width eight\n", 4}, {"tab_width 2\ntab_width 3\n", 3},
    };
    for (const Case &c : cases) {
        read_all(c.text);
        EXPECT_EQ(settings.tab_width, c.want) << c.text;
    }
    restore_default_settings(&settings);
}

TEST(Settings, BooleanTable) {
    struct Case {
        const char *value;
        bool want;
    } cases[] = {
        {"1", true},     {"Y", true},    {"y", true},     {"ok", true},    {"OK", true},    {"oK", true},
        {"YES", true},   {"yes", true},  {"yEs", true},   {"True", true},  {"TRUE", true},  {"true", true},
        {"yes!", false}, {"2", false},   {"0", false},    {"n", false},    {"no", false},   {"false", false},
        {"yess", false}, {"tru", false}, {"okay", false}, {"1 ", true},    {"Y\r", true},  {"Y \t", true},
    };
    for (const Case &c : cases) {
        // Through the reader, which trims the value's end.
        read_all(std::string("show_full_paths ") + c.value + "\nremember_last_path " + c.value +
                 "\nremember_last_query " + c.value);
        EXPECT_EQ(settings.show_full_paths, c.want) << c.value;
        EXPECT_EQ(settings.remember_last_path, c.want) << c.value;
        EXPECT_EQ(settings.remember_last_query, c.want) << c.value;
    }
    // The raw rule decides by length: a trailing space makes "1 " two bytes.
    EXPECT_FALSE(parse_settings_bool(STR_LIT("1 ")));
    EXPECT_FALSE(parse_settings_bool(Str{0, nullptr}));
    // An empty value at the very end of the file.
    read_all("show_full_paths yes\nshow_full_paths");
    EXPECT_FALSE(settings.show_full_paths);
    restore_default_settings(&settings);
}

TEST(Settings, MaxFileSizeTable) {
    struct Case {
        const char *value;
        i64 want;
    } cases[] = {
        {"10M", 10000000},
        {"10 MB", 10000000},
        {"10mb", 10000000},
        {"1G 500M", 1500000000},
        {"2M-512K", 1488000},
        {"2M - 512K", 1488000},
        {"10+5", 15},
        {"1G+500M", 1000000000},
        {"1.5M", 5000001},
        {"1T", 1000000000000},
        {"3kB", 3000},
        {"5 k b", 5000},  // the B must follow the unit directly
        {"123", 123},
        {"0", 0},
        {"", 0},
        {"abc", 0},
        {"M10", 0},
        {"-5", -5},
        {"- 3K", -3000},
        {"1_000", 1},  // "_" is the unit of 1; "000" adds nothing
        {"99999999999999999999999", INT64_MAX},
        {"9999999T", INT64_MAX},
        {"9999999T 9999999T", INT64_MAX},
        {"-9999999T -9999999T", INT64_MIN},
    };
    for (const Case &c : cases) EXPECT_EQ(parse_max_file_size(str_cstr(c.value)), c.want) << c.value;

    struct FileCase {
        const char *text;
        i64 want;
    } file_cases[] = {
        {"max_file_size 0", 0},
        {"max_file_size -5", 0},  // negative means no limit
        {"max_file_size 2M-3M", 0},
        {"max_file_size 10 MB\r\n", 10000000},
        {"max_file_size", 0},
    };
    for (const FileCase &c : file_cases) {
        read_all(c.text);
        EXPECT_EQ(settings.max_file_size, c.want) << c.text;
    }
    restore_default_settings(&settings);
}

TEST(Settings, ClickCommandsAreTakenVerbatim) {
    std::string text =
        "left_click_cmd   code -g \"{trwx_file_folder}{trwx_file_name}\":{trwx_row}  \t\r\n"
        "right_click_cmd";
    read_all(text);
    EXPECT_EQ(from_str(settings.left_click_cmd), "code -g \"{trwx_file_folder}{trwx_file_name}\":{trwx_row}");
    EXPECT_EQ(settings.right_click_cmd.len, 0u);  // an empty value runs nothing
    // The values are views into the text, which must outlive them.
    std::string second = "right_click_cmd \"a  b\"\\c #x";
    read_all(second);
    EXPECT_EQ(from_str(settings.right_click_cmd), "\"a  b\"\\c #x");
    EXPECT_TRUE(str_equal(settings.left_click_cmd, default_left_click_here()));
    restore_default_settings(&settings);
}

TEST(Settings, DefaultClickCommandsPerPlatform) {
#ifdef _WIN32
    // One separator between folder and name (the folder ends with one), and
    // the column in characters, as Sublime Text counts.
    EXPECT_EQ(from_str(default_left_click_cmd),
              "\"C:/Program Files/Sublime Text/sublime_text.exe\" "
              "\"{trwx_file_folder}{trwx_file_name}\":{trwx_row}:{trwx_char_column}");
    EXPECT_EQ(default_left_click_cmd.len, 115u);
    // explorer /select, finds no file named with a doubled backslash.
    EXPECT_EQ(from_str(default_right_click_cmd), "explorer /select,\"{trwx_file_folder_bs}{trwx_file_name}\"");
    EXPECT_EQ(default_right_click_cmd.len, 56u);
#else
    EXPECT_EQ(from_str(default_left_click_cmd), "xdg-open \"{trwx_file_folder}{trwx_file_name}\"");
    EXPECT_EQ(from_str(default_right_click_cmd), "xdg-open \"{trwx_file_folder}\"");
    EXPECT_TRUE(str_equal(default_left_click_here(), default_left_click_cmd));
#endif
}

TEST(Settings, FontFilePathTable) {
    struct Case {
        const char *value;
        const char *want;
    } cases[] = {
        {"fonts/mono.ttf", "/opt/trwx/fonts/mono.ttf"},
        {"\"fonts/mono.ttf\"", "/opt/trwx/fonts/mono.ttf"},
        {"\"fonts/my mono.ttf\"", "/opt/trwx/fonts/my mono.ttf"},
        {"/usr/share/fonts/mono.ttf", "/usr/share/fonts/mono.ttf"},
        {"\"/usr/share/fonts/mono.ttf\"", "/usr/share/fonts/mono.ttf"},
        {"\"", "/opt/trwx/\""},  // one quote is not a pair
        {"\"\"", ""},
        {"", ""},
        {"fonts\\mono.ttf", "/opt/trwx/fonts\\mono.ttf"},  // backslashes are kept
        {"C:/Fonts/mono.ttf", "C:/Fonts/mono.ttf"},        // a drive is kept everywhere
#ifdef _WIN32
        {"C:\\Fonts\\mono.ttf", "C:\\Fonts\\mono.ttf"},
        {"\\\\server\\share\\mono.ttf", "\\\\server\\share\\mono.ttf"},
        {"fonts:x.ttf", "/opt/trwx/fonts:x.ttf"},  // a colon past a drive letter names no drive
#else
        // Backslashes are names here, so neither is a drive or a share.
        {"C:\\Fonts\\mono.ttf", "/opt/trwx/C:\\Fonts\\mono.ttf"},
        {"\\\\server\\share\\mono.ttf", "/opt/trwx/\\\\server\\share\\mono.ttf"},
        {"fonts:x.ttf", "/opt/trwx/fonts:x.ttf"},
#endif
    };
    for (const Case &c : cases) {
        EXPECT_EQ(from_str(font_file_value_path(str_cstr(c.value), folder)), c.want) << c.value;
        // The reader hands the same path to the font loader at once.
        read_settings_text(&settings, to_str(std::string("font_file ") + c.value + "\n"), folder);
        EXPECT_EQ(from_str(strbuf_str(&settings.font_file_path)), c.want) << c.value;
    }
    // A font that cannot be loaded leaves none, so the defaults step goes on
    // to the default font beside the executable.
    read_all("font_file fonts/missing.ttf");
    EXPECT_FALSE(settings.font_loaded);
    EXPECT_EQ(from_str(strbuf_str(&settings.font_file_path)), "/opt/trwx/source_code_pro.otf");
    restore_default_settings(&settings);
}

TEST(Settings, FileBesideTheExecutableAndPortableMode) {
    TempDir d;
    d.write("settings.txt", "font_size 30\nleft_click_cmd gedit {trwx_file_name}\n");
    load_settings_in(&settings, to_str(d.path()));
    EXPECT_EQ(settings.font_size, 30);
    EXPECT_EQ(settings.line_height, 30);
    EXPECT_EQ(from_str(settings.left_click_cmd), "gedit {trwx_file_name}");
    // Read again: the commands now view the new text, the old block is freed.
    d.write("settings.txt", "font_size 25\n");
    load_settings_in(&settings, to_str(d.path()));
    EXPECT_EQ(settings.font_size, 25);
    EXPECT_TRUE(str_equal(settings.left_click_cmd, default_left_click_here()));

    restore_default_settings(&settings);
    portable = true;
    load_settings_in(&settings, to_str(d.path()));
    portable = false;
    EXPECT_EQ(settings.font_size, 14);
    EXPECT_EQ(settings.line_height, 15);
    EXPECT_EQ(settings.text_y_offset, 12);
    EXPECT_EQ(settings.max_file_size, 10000000);
    // Portable still loads the default font.
    EXPECT_EQ(from_str(strbuf_str(&settings.font_file_path)), d.path() + "source_code_pro.otf");
    restore_default_settings(&settings);
}

TEST(Settings, HostileTextGivesUsableValues) {
    std::mt19937 rng(12345);
    const std::string good =
        "# comment\nfont_file \"fonts/a.ttf\"\nfont_size 16\nline_height 1.2\ntext_y_offset 0.8\n"
        "show_full_paths yes\nmax_file_size 2M 500K\nleft_click_cmd code -g \"{trwx_file_name}\"\n";
    std::vector<std::string> texts;
    for (size_t cut = 0; cut <= good.size(); cut++) texts.push_back(good.substr(0, cut));  // truncated
    for (int i = 0; i < 300; i++) {
        std::string t(rng() % 200, '\0');
        for (char &c : t) c = (char)(rng() % 4 ? rng() % 32 : rng() % 256);  // mostly control bytes
        texts.push_back(t);
        std::string m = good;
        for (int k = 0; k < 5; k++) m[rng() % m.size()] = (char)(rng() % 256);
        texts.push_back(m);
    }
    std::string big;
    while (big.size() < (4u << 20)) big += good + std::string(rng() % 50, (char)(rng() % 256));
    texts.push_back(big);
    for (const std::string &t : texts) {
        read_all(t);
        EXPECT_GE(settings.font_size, 1);
        EXPECT_GE(settings.line_height, 1);
        EXPECT_GE(settings.max_file_size, 0);
        // The commands stay inside the text they were read from.
        if (settings.left_click_cmd.len && !str_equal(settings.left_click_cmd, default_left_click_here())) {
            EXPECT_GE(settings.left_click_cmd.data, t.data());
            EXPECT_LE(settings.left_click_cmd.data + settings.left_click_cmd.len, t.data() + t.size());
        }
    }
    restore_default_settings(&settings);
}

TEST(Settings, BinaryFilesAndTheIgnoreToggleDefault) {
    read_all("");
    EXPECT_EQ(settings.binary_files, BINARY_SUMMARY);
    EXPECT_FALSE(settings.respect_ignore_files);
    struct Case {
        const char *text;
        BinaryFiles binary;
        bool ignore;
    };
    const Case cases[] = {
        {"binary_files text\nrespect_ignore_files 1", BINARY_TEXT, true},
        {"binary_files SKIP\r\nrespect_ignore_files yes", BINARY_SKIP, true},
        {"binary_files summary\nrespect_ignore_files 0", BINARY_SUMMARY, false},
        {"binary_files texts\nrespect_ignore_files", BINARY_SUMMARY, false},  // unknown: the default
        {"binary_files skip\nbinary_files", BINARY_SUMMARY, false},           // the last entry wins
    };
    for (const Case &c : cases) {
        read_all(c.text);
        EXPECT_EQ(settings.binary_files, c.binary) << c.text;
        EXPECT_EQ(settings.respect_ignore_files, c.ignore) << c.text;
    }
}
