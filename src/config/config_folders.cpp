#include "config/config_folders.h"

#include "config/portable.h"
#include "config/settings.h"
#include "core/text.h"
#include "platform/os.h"

static ConfigFolders folders;
static bool folders_known;
static bool state_folder_made;

ConfigFolders choose_config_folders(Str exe_folder, bool exe_has_settings, bool exe_writable, Str user_config,
                                    Str user_state) {
    ConfigFolders f{};
    f.beside_executable_settings = exe_has_settings || exe_writable || user_config.len == 0;
    f.beside_executable_state = exe_writable || user_state.len == 0;
    f.settings = f.beside_executable_settings ? exe_folder : user_config;
    f.state = f.beside_executable_state ? exe_folder : user_state;
    return f;
}

bool is_installed_layout(Str exe_folder) {
    Str bin = STR_LIT("/bin/");
    if (exe_folder.len < bin.len || !str_equal(Str{bin.len, exe_folder.data + exe_folder.len - bin.len}, bin))
        return false;
    Str parts[] = {exe_folder, STR_LIT("../share/trawlix/"), Str{0, nullptr}};
    Str share = join_texts(parts);
    return share.data && os_path_exists(share);
}

const ConfigFolders &config_folders(void) {
    if (folders_known) return folders;
    folders_known = true;
    Str exe = os_exe_folder();
    Str parts[] = {exe, STR_LIT("settings.txt"), Str{0, nullptr}};
    Str settings_path = join_texts(parts);
    bool has_settings = settings_path.data && os_path_exists(settings_path);
    bool writable = !is_installed_layout(exe) && os_folder_is_writable(exe);
    folders = choose_config_folders(exe, has_settings, writable, os_user_config_folder(), os_user_state_folder());
    return folders;
}

bool prepare_state_folder(void) {
    const ConfigFolders &f = config_folders();
    if (f.beside_executable_state || state_folder_made) return true;
    state_folder_made = os_make_folders(f.state);
    return state_folder_made;
}

Str settings_home_folder(const Settings *settings) {
    // A portable copy makes no folder and has no settings of its own.
    if (portable) return os_exe_folder();
    const ConfigFolders &f = config_folders();
    if (!f.beside_executable_settings) os_make_folders(f.settings);
    // The folder that opens is never empty: a commented settings.txt shows
    // every key and its built-in value.
    write_default_settings_if_missing(f.settings, settings);
    return f.settings;
}

void set_config_folders(ConfigFolders f) {
    folders = f;
    folders_known = true;
    state_folder_made = false;
}

// The state files a save may leave a temporary of.
static const Str state_file_names[] = {STR_LIT("saved_paths.txt"), STR_LIT("saved_queries.txt"),
                                       STR_LIT("saved_globs.txt"), STR_LIT("remember.state")};

static bool starts_with(Str s, Str prefix) {
    return s.len >= prefix.len && (prefix.len == 0 || memcmp(s.data, prefix.data, prefix.len) == 0);
}

// Reads a run of decimal digits at s[*at]; 0 when there is none or it is
// too long for a process id.
static u64 read_digits(Str s, u64 *at) {
    u64 v = 0, start = *at;
    while (*at < s.len && s.data[*at] >= '0' && s.data[*at] <= '9' && *at - start < 10)
        v = v * 10 + (u64)(s.data[(*at)++] - '0');
    if (*at == start || (*at < s.len && s.data[*at] >= '0' && s.data[*at] <= '9')) return 0;
    return v;
}

u64 left_temporary_pid(Str name) {
    for (Str target : state_file_names) {
        // ".<target>.<pid>.<n>.tmp"
        if (name.len > target.len + 1 && name.data[0] == '.' &&
            starts_with(Str{name.len - 1, name.data + 1}, target) && name.data[target.len + 1] == '.') {
            u64 at = target.len + 2;
            u64 pid = read_digits(name, &at);
            if (!pid || at >= name.len || name.data[at++] != '.') continue;
            u64 counter_at = at;
            read_digits(name, &at);
            if (at == counter_at) continue;
            if (str_equal(Str{name.len - at, name.data + at}, STR_LIT(".tmp"))) return pid;
        }
        // "<target>.tmp<pid>"
        Str tail = STR_LIT(".tmp");
        if (starts_with(name, target) && starts_with(Str{name.len - target.len, name.data + target.len}, tail)) {
            u64 at = target.len + tail.len;
            u64 pid = read_digits(name, &at);
            if (pid && at == name.len) return pid;
        }
    }
    return 0;
}

static bool remove_if_left(void *context, Str folder, Str name, u64 size, bool is_folder) {
    (void)context;
    (void)size;
    if (is_folder) return true;
    u64 pid = left_temporary_pid(name);
    // Called before this process saves anything: a temporary with its own
    // id is an earlier process's that had the same id (common in
    // containers), never one of its own.
    if (!pid || (pid != os_process_id() && os_process_running(pid))) return true;
    Str parts[] = {folder, name, Str{0, nullptr}};
    Str path = join_texts(parts);
    if (path.data) os_delete_file(path);
    return true;
}

void remove_left_temporaries_in(Str folder) {
    if (portable || !folder.len) return;
    os_list_folder_unsized(folder, FolderEntryCallback{remove_if_left, nullptr});
}

void remove_left_temporaries(void) {
    remove_left_temporaries_in(config_folders().state);
}
