#include "config/default_editor.h"

#include "core/text.h"
#include "platform/os.h"

namespace {

enum EditorKind { SUBLIME, VS_CODE, NOTEPAD_PLUS_PLUS };

struct Candidate {
    EditorKind kind;
    i32 folder;  // 0 none (the path is whole), 1 local app data, 2 program files, 3 program files (x86)
    const char *path;
};

// In the order they are tried: the Sublime Text path of the built-in default
// names, VS Code for the user and for all users, Notepad++, then Sublime
// Text in the system's own program folders.
const Candidate candidates[] = {
    {SUBLIME, 0, "C:/Program Files/Sublime Text/sublime_text.exe"},
    {VS_CODE, 1, "Programs\\Microsoft VS Code\\Code.exe"},
    {VS_CODE, 2, "Microsoft VS Code\\Code.exe"},
    {VS_CODE, 3, "Microsoft VS Code\\Code.exe"},
    {NOTEPAD_PLUS_PLUS, 2, "Notepad++\\notepad++.exe"},
    {NOTEPAD_PLUS_PLUS, 3, "Notepad++\\notepad++.exe"},
    {SUBLIME, 2, "Sublime Text\\sublime_text.exe"},
    {SUBLIME, 2, "Sublime Text 3\\sublime_text.exe"},
    {SUBLIME, 3, "Sublime Text 3\\sublime_text.exe"},
};

void append(StrBuf *b, Str s) { strbuf_append(b, s.len, s.data); }
void append(StrBuf *b, const char *s) { strbuf_append(b, strlen(s), s); }

}  // namespace

void choose_default_left_click(const EditorFolders *folders, FileExistsTest test, StrBuf *out) {
    StrBuf path{};
    for (const Candidate &c : candidates) {
        Str base = c.folder == 1   ? folders->local_app_data
                   : c.folder == 2 ? folders->program_files
                   : c.folder == 3 ? folders->program_files_x86
                                   : Str{0, nullptr};
        if (c.folder != 0 && base.len == 0) continue;
        strbuf_set(&path, base);
        append(&path, c.path);
        if (!path.data || !test.exists(test.context, strbuf_str(&path))) continue;
        strbuf_set(out, STR_LIT("\""));
        append(out, strbuf_str(&path));
        switch (c.kind) {
        case SUBLIME: append(out, "\" \"{trwx_file_folder}{trwx_file_name}\":{trwx_row}:{trwx_char_column}"); break;
        case VS_CODE: append(out, "\" -g \"{trwx_file_folder}{trwx_file_name}:{trwx_row}:{trwx_utf16_column}\""); break;
        case NOTEPAD_PLUS_PLUS:
            append(out, "\" -n{trwx_row} -c{trwx_char_column} \"{trwx_file_folder_bs}{trwx_file_name}\"");
            break;
        }
        os_free(path.data);
        return;
    }
    os_free(path.data);
    // On every Windows; it opens the file at its start.
    strbuf_set(out, STR_LIT("notepad.exe \"{trwx_file_folder_bs}{trwx_file_name}\""));
}
