// Where the program's own files live. A copy whose folder holds settings.txt
// or can be written (a build tree, an unpacked zip) keeps everything beside
// the executable; an installed copy (a folder it cannot write, or a bin/
// beside share/trawlix/) reads settings.txt from the user's configuration
// folder and keeps its lists and remember.state in the user's state folder,
// made on the first save. Decided once, on first use, by the
// interface thread during start-up; read-only afterwards.
#pragma once

#include "core/base.h"

struct Settings;

struct ConfigFolders {
    Str settings;  // holds settings.txt; ends with "/"
    Str state;     // holds saved_paths.txt, saved_queries.txt, saved_globs.txt, remember.state
    bool beside_executable_settings, beside_executable_state;
};

// The rule, apart from the system: settings stay beside the executable when
// its folder holds settings.txt or is writable; the saved files when it is
// writable. A user folder that the system does not name (empty) keeps that
// kind of file beside the executable too.
ConfigFolders choose_config_folders(Str exe_folder, bool exe_has_settings, bool exe_writable, Str user_config,
                                    Str user_state);

// True for an installed layout: exe_folder is a bin/ folder with
// ../share/trawlix/ beside it, as `cmake --install` and the package lay it
// out. Such a copy uses the user's folders even where it may write
// (~/.local/bin, or /usr/bin for root).
bool is_installed_layout(Str exe_folder);

// The running program's folders (computed on the first call).
const ConfigFolders &config_folders(void);
// Makes the state folder when it is the user's and does not exist yet;
// true when it exists. Savers call it before each write (cheap once made).
bool prepare_state_folder(void);
// The folder to show the user as the home of settings.txt, made when it is
// the user's and missing, with a commented settings.txt written into it when
// it holds none, so the file browser never opens an empty folder; the
// executable's folder in portable mode, which makes and writes nothing.
// settings: the ones read at start-up, whose font the written file names.
Str settings_home_folder(const Settings *settings);

// A save killed halfway (kill -9, a crash) leaves its temporary file beside
// the state file it was writing: ".saved_paths.txt.<pid>.<n>.tmp" (POSIX)
// or "saved_paths.txt.tmp<pid>" (Windows), for the two lists and
// remember.state. The process id of such a name, or 0 for any other name.
u64 left_temporary_pid(Str name);
// Removes the temporaries in folder whose process no longer runs (a live
// one may still be saving); start-up calls it for the state folder before
// anything is saved, so one with this process's own id goes too.
void remove_left_temporaries_in(Str folder);
void remove_left_temporaries(void);

// Tests point the program's files at folders of their own.
void set_config_folders(ConfigFolders folders);
