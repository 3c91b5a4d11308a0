#include "commands/file_safety.h"

#include "core/text.h"

// Case-insensitive (ASCII) equality of the name's tail with suffix.
static bool ends_with_folded(Str name, Str suffix) {
    if (name.len < suffix.len) return false;
    const char *tail = name.data + name.len - suffix.len;
    for (u64 i = 0; i < suffix.len; i++)
        if (ascii_fold((u8)tail[i]) != ascii_fold((u8)suffix.data[i])) return false;
    return true;
}

static bool equal_folded(Str a, Str b) { return a.len == b.len && ends_with_folded(a, b); }

// Windows' own list of types it runs (PATHEXT and the shell's) plus the
// shortcut and installer kinds that start a program too.
static const Str windows_program_suffixes[] = {
    STR_LIT(".exe"), STR_LIT(".com"), STR_LIT(".bat"), STR_LIT(".cmd"), STR_LIT(".ps1"), STR_LIT(".vbs"),
    STR_LIT(".js"),  STR_LIT(".wsf"), STR_LIT(".msi"), STR_LIT(".lnk"), STR_LIT(".scr"), STR_LIT(".jar"),
    STR_LIT(".vbe"), STR_LIT(".jse"), STR_LIT(".wsh"), STR_LIT(".hta"), STR_LIT(".pif"), STR_LIT(".cpl"),
    STR_LIT(".msp"), STR_LIT(".url"), STR_LIT(".reg"), STR_LIT(".scf"), STR_LIT(".appref-ms"),
};

bool is_windows_program_name(Str name) {
    // Windows ignores trailing dots and spaces when it opens a name.
    while (name.len > 0 && (name.data[name.len - 1] == '.' || name.data[name.len - 1] == ' ')) name.len--;
    for (Str suffix : windows_program_suffixes)
        if (ends_with_folded(name, suffix)) return true;
    return false;
}

static bool starts_with(Str text, Str prefix) {
    return text.len >= prefix.len && memcmp(text.data, prefix.data, prefix.len) == 0;
}

// The desktop tells a desktop entry by its group header near the start,
// whatever the file's name; a Windows program by "MZ", an ELF one by its
// magic (Wine or the desktop would start them).
static bool head_could_run(Str head) {
    if (starts_with(head, STR_LIT("MZ")) || starts_with(head, STR_LIT("\x7f" "ELF"))) return true;
    static const Str groups[] = {STR_LIT("[Desktop Entry]"), STR_LIT("[KDE Desktop Entry]")};
    for (Str g : groups)
        for (u64 i = 0; i + g.len <= head.len; i++)
            if (memcmp(head.data + i, g.data, g.len) == 0) return true;
    return false;
}

bool file_could_run(ClickPlatform platform, const FileFacts *file) {
    if (is_windows_program_name(file->name)) return true;
    if (platform == CLICK_WINDOWS) return false;
    return file->execute_bit || ends_with_folded(file->name, STR_LIT(".desktop")) || head_could_run(file->head);
}

ShowWay fallback_show_way(ClickPlatform platform, const FileFacts *file) {
    if (platform == CLICK_WINDOWS) return SHOW_IN_NOTEPAD;
    return file_could_run(platform, file) ? SHOW_IN_FOLDER : SHOW_WITH_OPENER;
}

// The name after the last separator of either kind.
static Str program_name(Str program) {
    u64 start = 0;
    for (u64 i = 0; i < program.len; i++)
        if (program.data[i] == '/' || program.data[i] == '\\') start = i + 1;
    return Str{program.len - start, program.data + start};
}

// A Windows program's name, found with or without ".exe", in any case.
static bool is_windows_program(Str name, Str program) {
    if (ends_with_folded(name, STR_LIT(".exe"))) name.len -= 4;
    return equal_folded(name, program);
}

bool is_desktop_opener(ClickPlatform platform, Str program) {
    Str name = program_name(program);
    if (platform == CLICK_WINDOWS) return is_windows_program(name, STR_LIT("explorer"));
    static const Str openers[] = {STR_LIT("xdg-open"), STR_LIT("gio"),        STR_LIT("kde-open"),
                                  STR_LIT("kde-open5"), STR_LIT("kioclient5"), STR_LIT("gnome-open"),
                                  STR_LIT("exo-open"), STR_LIT("mimeopen"),    STR_LIT("gvfs-open")};
    for (Str o : openers)
        if (str_equal(name, o)) return true;
    return false;
}

static bool starts_with_folded(Str text, Str prefix) {
    return text.len >= prefix.len && ends_with_folded(Str{prefix.len, text.data}, prefix);
}

// cmd's own switches before the command it runs: "/c" and "/k" say a
// command follows, the others ("/q", "/d", "/s", "/v:on") only change how.
static bool cmd_runs_start(const Str *args, u32 count, u32 *first) {
    for (u32 a = 1; a < count; a++) {
        Str arg = args[a];
        if (equal_folded(arg, STR_LIT("/c")) || equal_folded(arg, STR_LIT("/k"))) {
            // "start" itself, or written as one quoted argument with what follows.
            if (a + 1 < count && (equal_folded(args[a + 1], STR_LIT("start")) ||
                                  starts_with_folded(args[a + 1], STR_LIT("start ")))) {
                *first = a + 1;
                return true;
            }
            return false;
        }
        if (!arg.len || arg.data[0] != '/') return false;
    }
    return false;
}

bool command_hands_to_opener(ClickPlatform platform, const Str *args, u32 count, u32 *first) {
    *first = 1;
    if (count < 2) return false;
    if (is_desktop_opener(platform, args[0])) return true;
    if (platform != CLICK_WINDOWS) return false;
    Str name = program_name(args[0]);
    // "start" is cmd's, but a command line may name it first all the same.
    if (equal_folded(name, STR_LIT("start"))) return true;
    if (is_windows_program(name, STR_LIT("cmd"))) return cmd_runs_start(args, count, first);
    if (is_windows_program(name, STR_LIT("powershell")) || is_windows_program(name, STR_LIT("pwsh"))) {
        // The cmdlet and its aliases, as an argument of its own or at the
        // start of a -Command text.
        static const Str cmdlets[] = {STR_LIT("start-process"), STR_LIT("start"), STR_LIT("saps"),
                                      STR_LIT("invoke-item"), STR_LIT("ii")};
        for (u32 a = 1; a < count; a++)
            for (Str c : cmdlets) {
                Str arg = args[a];
                if (equal_folded(arg, c) ||
                    (starts_with_folded(arg, c) && arg.len > c.len && arg.data[c.len] == ' ')) {
                    *first = a;
                    return true;
                }
            }
        return false;
    }
    if (is_windows_program(name, STR_LIT("rundll32"))) {
        // The entry points that open a file by its type.
        static const Str entries[] = {STR_LIT("url.dll,FileProtocolHandler"), STR_LIT("url.dll,OpenURL"),
                                      STR_LIT("shell32.dll,ShellExec_RunDLL"), STR_LIT("url.dll,OpenURLA")};
        for (u32 a = 1; a < count; a++)
            for (Str e : entries)
                if (starts_with_folded(args[a], e)) {
                    *first = a;
                    return true;
                }
        return false;
    }
    return false;
}
