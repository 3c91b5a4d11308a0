#include "config/config_folders.h"

#include "config/portable.h"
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

Str settings_home_folder(void) {
    // A portable copy makes no folder and has no settings of its own.
    if (portable) return os_exe_folder();
    const ConfigFolders &f = config_folders();
    if (!f.beside_executable_settings) os_make_folders(f.settings);
    return f.settings;
}

void set_config_folders(ConfigFolders f) {
    folders = f;
    folders_known = true;
    state_folder_made = false;
}
