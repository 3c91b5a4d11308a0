// Whether a file handed to another program could be run instead of shown,
// and how a click then shows it. Pure decisions, with the platform as a
// parameter so that both platforms' rules are tested on either; any thread.
#pragma once

#include "core/base.h"

enum ClickPlatform : u8 { CLICK_POSIX, CLICK_WINDOWS };
#ifdef _WIN32
constexpr ClickPlatform click_platform_here = CLICK_WINDOWS;
#else
constexpr ClickPlatform click_platform_here = CLICK_POSIX;
#endif

// What is known of the file: its name, whether it has an execute bit
// (POSIX), and its first bytes (FILE_HEAD_BYTES at most; empty when it
// could not be read).
enum { FILE_HEAD_BYTES = 512 };
struct FileFacts {
    Str name;
    bool execute_bit;
    Str head;
};

// A name that Windows (or Wine, through the Linux desktop) starts as a
// program or script: .exe .com .bat .cmd .ps1 .vbs .js .wsf .msi .lnk .scr
// .jar and a few more of the kind, in any case.
bool is_windows_program_name(Str name);

// True when a program that opens files by their type could run this one:
// on POSIX an execute bit, a desktop entry (by name or by its first line),
// a Windows program name or a Windows or ELF program's opening bytes; on
// Windows a program or script name.
bool file_could_run(ClickPlatform platform, const FileFacts *file);

// How a file is shown when the click's own program cannot be started, or
// when that program is the desktop's opener and the file could run.
enum ShowWay : u8 {
    SHOW_WITH_OPENER,  // the desktop's opener (xdg-open) opens the file
    SHOW_IN_FOLDER,    // the file manager shows its folder
    SHOW_IN_NOTEPAD,   // notepad.exe opens it as text
};
// Fallback for a program that could not be started: Windows always uses
// Notepad (never the shell's "open", which runs .bat and .exe files); POSIX
// uses the opener unless the file could run, then its folder.
ShowWay fallback_show_way(ClickPlatform platform, const FileFacts *file);

// True when the program named first in a click command is the desktop's
// opener for files (xdg-open and its kin on POSIX; explorer on Windows),
// which would run a file it is handed that could run. program is the
// command's first argument, folder included or not.
bool is_desktop_opener(ClickPlatform platform, Str program);

// Whether a click command, split into its program and arguments, hands
// files to the shell's opener: the openers above, and on Windows also
// "cmd /c start", "start", powershell's Start-Process (or its aliases) and
// "rundll32 url.dll,FileProtocolHandler". True with *first set to the
// first argument that may name such a file (every one from there on may;
// explorer's "/select," ones only show it); false for any other command.
bool command_hands_to_opener(ClickPlatform platform, const Str *args, u32 count, u32 *first);
