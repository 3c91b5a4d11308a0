// The command-line reader over any line: the fields are either left alone
// or set from the line (the query is the rest of the line after a dash, the
// folder a part of it, made absolute against the current folder).
#include <string.h>

#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/arena.h"
#include "core/text.h"
#include "fuzz_support.h"
#include "platform/os.h"
#include "search/shared.h"
#include "ui/ui_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    std::vector<char> line(data, data + size);
    strbuf_set(&ui->path_field, STR_LIT("path-sentinel"));
    strbuf_set(&ui->query_field, STR_LIT("query-sentinel"));
    arena_reset(&frame_arena);
    read_command_line(Str{line.size(), line.data()});
    std::string input(line.begin(), line.end());
    std::string query(ui->query_field.data, ui->query_field.len);
    std::string path(ui->path_field.data, ui->path_field.len);
    fuzz_check(ui->query_field.data[ui->query_field.len] == 0 && ui->path_field.data[ui->path_field.len] == 0,
               "field not terminated");
    if (query != "query-sentinel") {
        fuzz_check(query.size() < input.size(), "query longer than the line");
        bool found = false;
        for (size_t at = 1; !found && at + query.size() <= input.size(); at++) {
            size_t end = at + query.size();
            found = input[at - 1] == '-' && input.compare(at, query.size(), query) == 0 &&
                    (end == input.size() || input[end] == '"');
        }
        fuzz_check(found, "query neither the rest of the line after a dash nor a quoted dash argument");
    }
    fuzz_check(!path.empty(), "path field emptied");
    // A relative folder is joined to the current one and its "." and ".."
    // parts resolved, so it never grows past both together.
    fuzz_check(path.size() <= input.size() + 1 + os_current_folder().len || path == "path-sentinel",
               "path longer than the line and the current folder");
    return 0;
}
