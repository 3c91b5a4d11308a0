// The running executable's folder and file name, both cut from the one full
// path the backend reads (backend_exe_path). Filled on first use, during
// start-up, and kept for the run.
#include "core/path_text.h"
#include "platform/backend.h"

Str os_exe_folder(void) {
    static Str folder;
    static bool done;
    if (done) return folder;
    done = true;
    Str full = backend_exe_path();
    char *buf = (char *)os_alloc(full.len + 3);
    if (!buf) return folder;
    if (full.len) memcpy(buf, full.data, full.len);
    folder = Str{cut_to_folder(buf, full.len), buf};
    return folder;
}

// A view into the kept path, which stays for the whole run.
Str os_exe_name(void) { return path_file_name(backend_exe_path()); }
