// Click-command splitting and expansion over any template, file name, folder
// and hit numbers. The check is structural: the arguments are exactly the
// template's own arguments, each with its placeholders filled in, so no
// name or folder, whatever bytes it holds, can add, remove or reach into an
// argument other than its placeholder's.
#include <fuzzer/FuzzedDataProvider.h>
#include <string.h>

#include <string>
#include <vector>

#include "commands/click_command.h"
#include "core/command_args.h"
#include "fuzz_support.h"

static std::vector<std::string> to_strings(DynArray *args) {
    std::vector<std::string> out;
    for (i64 i = 0; i < args->count; i++) {
        StrBuf *b = (StrBuf *)array_at(args, sizeof(StrBuf), i);
        out.push_back(std::string(b->data ? b->data : "", b->len));
    }
    return out;
}

// The expansion written out plainly: placeholders tried in the program's
// order at each "{", the value never looked into again.
static std::string expand_reference(const std::string &arg, const std::string &folder, const std::string &name,
                                    const SearchHit &hit) {
    static const char *const names[] = {"{trwx_row}",         "{trwx_column}",      "{trwx_byte}",
                                        "{trwx_file_name}",   "{trwx_file_folder}", "{trwx_file_folder_bs}",
                                        "{trwx_char_column}", "{trwx_utf16_column}"};
    std::string out;
    size_t i = 0;
    while (i < arg.size()) {
        int kind = -1;
        if (arg[i] == '{')
            for (int k = 0; k < 8 && kind < 0; k++)
                if (arg.compare(i, strlen(names[k]), names[k]) == 0) kind = k;
        if (kind < 0) {
            out += arg[i++];
            continue;
        }
        std::string value;
        if (kind == 0) value = std::to_string(hit.line);
        else if (kind == 1) value = std::to_string(hit.column);
        else if (kind == 2) value = std::to_string(hit.byte_offset);
        else if (kind >= 6) value = std::to_string(hit.column);  // no columns given: the byte column
        else {
            value = kind == 3 ? name : folder;
            if (out.empty() && !value.empty() && value[0] == '-') value = "./" + value;
            if (kind == 5)
                for (char &c : value)
                    if (c == '/') c = '\\';
        }
        out += value;
        i += strlen(names[kind]);
        // A folder ends with its separator: the same separator written
        // right after its placeholder is not doubled.
        char separator = kind == 5 ? '\\' : '/';
        if ((kind == 4 || kind == 5) && !value.empty() && value.back() == separator && i < arg.size() &&
            arg[i] == separator)
            i++;
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    fuzz_program_init();
    FuzzedDataProvider in(data, size);
    SearchHit hit{};
    hit.line = in.ConsumeIntegral<i32>();
    hit.column = in.ConsumeIntegral<i32>();
    hit.byte_offset = in.ConsumeIntegral<i32>();
    std::string folder = in.ConsumeRandomLengthString(64);
    std::string name = in.ConsumeRandomLengthString(64);
    std::string templ = in.ConsumeRemainingBytesAsString();
    SearchFile file{Str{folder.size(), folder.data()}, Str{name.size(), name.data()}};

    DynArray split = array_make(sizeof(StrBuf), 4);
    split_command_line(Str{templ.size(), templ.data()}, &split);
    std::vector<std::string> template_args = to_strings(&split);
    free_command_args(&split);

    DynArray args = array_make(sizeof(StrBuf), 4);
    click_command_args(Str{templ.size(), templ.data()}, &file, &hit, &args);
    std::vector<std::string> got = to_strings(&args);
    free_command_args(&args);

    fuzz_check(got.size() == template_args.size(), "the values changed the number of arguments");
    for (size_t a = 0; a < got.size(); a++)
        fuzz_check(got[a] == expand_reference(template_args[a], folder, name, hit),
                   "an argument is not its own template argument filled in");

    // Splitting keeps every byte that is not a separator or a quote.
    size_t kept = 0;
    for (const std::string &a : template_args) kept += a.size();
    size_t plain = 0;
    bool quoted = false;
    for (char c : templ) {
        if (c == '"') quoted = !quoted;
        else if (quoted || !(c == ' ' || c == '\t' || c == '\n' || c == '\r')) plain++;
    }
    fuzz_check(kept == plain, "splitting lost or invented bytes");
    return 0;
}
