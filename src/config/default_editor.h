// The Windows left-click command when settings.txt names none: Sublime Text
// at its standard path when it is there, else the first editor found at its
// standard install path, else Notepad. Pure choice over an existence test
// that callers pass in (tests fake the install paths); any thread.
#pragma once

#include "core/buffers.h"

// The folders the install paths hang off, with slashes or backslashes,
// each ending with a separator or empty when the system names none.
struct EditorFolders {
    Str local_app_data;     // %LOCALAPPDATA%: VS Code's per-user install
    Str program_files;      // %ProgramFiles%
    Str program_files_x86;  // %ProgramFiles(x86)%
};
struct FileExistsTest {
    bool (*exists)(void *context, Str path);
    void *context;
};

// The template for the first editor found, written into out (replaced).
// The editors' own column units are used: VS Code UTF-16 units, Notepad++
// and Sublime Text characters.
void choose_default_left_click(const EditorFolders *folders, FileExistsTest test, StrBuf *out);
