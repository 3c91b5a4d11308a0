// Starting other programs and asking the shell to open a path on Win32.
#include "platform/win32/win32_internal.h"

#include <shellapi.h>

#include "core/path_text.h"

bool os_run_command(Str command_line) {
    if (command_line.len == 0 || command_line.len > 0x7FFFFFFF) return false;
    int units = MultiByteToWideChar(CP_UTF8, 0, command_line.data, (int)command_line.len, nullptr, 0);
    if (units <= 0) return false;
    // CreateProcessW may write into the command line, so it gets its own copy.
    wchar_t *wide = (wchar_t *)os_alloc(((u64)units + 1) * sizeof(wchar_t));
    if (!wide) return false;
    MultiByteToWideChar(CP_UTF8, 0, command_line.data, (int)command_line.len, wide, units);
    wide[units] = 0;
    STARTUPINFOW startup;
    memset(&startup, 0, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process;
    memset(&process, 0, sizeof(process));
    // The program comes from the command line's first token, found the way
    // the system finds any command; nothing is inherited or waited for.
    bool started = CreateProcessW(nullptr, wide, nullptr, nullptr, FALSE, NORMAL_PRIORITY_CLASS | CREATE_NO_WINDOW,
                                  nullptr, nullptr, &startup, &process);
    if (started) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    os_free(wide);
    return started;
}

OsStartReport os_open_path(Str path) {
    OsStartReport report{OS_START_FAILED, 0, 0};
    wchar_t wide[WIN32_PATH_UNITS + 1];
    // The shell quotes the path it hands explorer, and "C:\\x\\" would end
    // in an escaped quote: explorer would be asked for C:\\x".
    if (!win32_wide_path(path_trim_slashes_to_root(path, PATH_WINDOWS), wide)) return report;
    // The shell and the file browser expect backslashes in what they open.
    for (wchar_t *c = wide; *c; c++)
        if (*c == L'/') *c = L'\\';
    SHELLEXECUTEINFOW info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    // No message box about a missing file or a type without a program,
    // which would also block the interface: the caller is told instead.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = wide;
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info)) {
        report.status = OS_START_RUNNING;
        return report;
    }
    DWORD error = GetLastError();
    INT_PTR code = (INT_PTR)info.hInstApp;
    if (error == ERROR_NO_ASSOCIATION || code == SE_ERR_NOASSOC || code == SE_ERR_ASSOCINCOMPLETE)
        report.status = OS_START_NO_PROGRAM;
    else if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || code == SE_ERR_FNF ||
             code == SE_ERR_PNF)
        report.status = OS_START_NOT_FOUND;
    return report;
}

void os_shell_open(Str path) { os_open_path(path); }

// The shell's answer is final: Windows never leaves a watch open.
bool os_start_watch_poll(u64 *watch, OsStartReport *report) {
    (void)report;
    *watch = 0;
    return false;
}

void os_start_watch_close(u64 *watch) { *watch = 0; }

u64 os_process_id(void) { return GetCurrentProcessId(); }

bool os_process_running(u64 pid) {
    if (pid == 0 || pid > 0xFFFFFFFFu) return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, (DWORD)pid);
    // Denied: it runs, but is not ours to look at.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    DWORD code = 0;
    bool running = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return running;
}
