// The saved-list reader over any file: the first byte picks the list and the
// remember flags, the rest is the file. Every entry is clean (no line break,
// no backslash but in a glob, paths end with a slash) and the list written
// out reads back as the same list.
#include <string.h>

#include <string>
#include <vector>

#include "config/saved_lists.h"
#include "config/settings.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "ui/ui_state.h"

static std::vector<std::string> entries(const DynArray *list) {
    std::vector<std::string> out;
    for (i64 i = 0; i < list->count; i++) {
        const SavedItem *item = (const SavedItem *)array_at(list, sizeof(SavedItem), i);
        out.push_back(std::string(item->text.data, item->text.len));
    }
    return out;
}

// Builds the list's file text and reads it back into the list.
// The settings each input is read with.
static Settings settings;

static void rewrite(DynArray *list) {
    StrBuf written{};
    build_saved_list_text(list, &written);
    std::vector<char> again(written.data ? written.data : (char *)"",
                            (written.data ? written.data : (char *)"") + written.len);
    os_free(written.data);
    clear_saved_list(list);
    read_saved_list_text(list, again.data(), again.size(), settings);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    if (size == 0) return 0;
    DynArray *list = (data[0] & 4)   ? &ui->saved_lists.globs
                     : (data[0] & 1) ? &ui->saved_lists.paths
                                     : &ui->saved_lists.queries;
    bool paths = list == &ui->saved_lists.paths, globs = list == &ui->saved_lists.globs;
    TextField *field = paths ? &ui->path_field : globs ? &ui->globs_field : &ui->query_field;
    settings.remember_last_path = settings.remember_last_query = (data[0] & 2) != 0;
    std::vector<char> text(data + 1, data + size);
    clear_saved_list(list);
    strbuf_set(field, STR_LIT("sentinel"));
    read_saved_list_text(list, text.data(), text.size(), settings);

    std::vector<std::string> first = entries(list);
    for (const std::string &e : first) {
        fuzz_check(!e.empty(), "empty entry");
        fuzz_check(e.find('\n') == std::string::npos, "entry holds a line feed");
        if (!globs) fuzz_check(e.find('\\') == std::string::npos, "entry holds a backslash");
        if (paths) fuzz_check(e.back() == '/', "path entry without its slash");
    }
    fuzz_check(field->len == 0 || field->data[field->len] == 0, "field not terminated");

    // Written and read again: the same entries, however often. (The field
    // line is left out: the path clean-up drops trailing spaces before
    // trailing slashes, so a hand-edited "a /" loses one layer per rewrite.)
    rewrite(list);
    fuzz_check(entries(list) == first, "entries change when written and read again");
    rewrite(list);
    fuzz_check(entries(list) == first, "entries change when written and read twice");
    clear_saved_list(list);
    return 0;
}
