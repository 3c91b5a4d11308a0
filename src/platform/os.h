// Every operating-system service the program uses, behind the os_ prefix.
// Implemented once per platform: posix/ (files, threads, processes on Linux),
// x11/ (window, input, clipboard on Linux) and win32/ (all of it on Windows).
// A backend's os_<section>.cpp implements the section of this file of that
// name, the same name on each side; x11_* and win32_* files are a backend's
// own parts.
// Nothing outside src/platform includes a system header. Text crosses this
// layer as UTF-8 with slashes; failures come back as values.
#pragma once

#include "core/base.h"

// ---- Memory -------------------------------------------------------------
void *os_alloc(u64 n);
void *os_alloc_zeroed(u64 n);
void *os_realloc(void *p, u64 n);
void os_free(void *p);
void *os_reserve(u64 n);           // address space only; null on failure
bool os_commit(void *p, u64 n);    // true when the range is now read-write
u64 os_page_size(void);
u64 os_physical_memory(void);      // bytes
// The heap of os_alloc while a search's helpers allocate and free many
// small blocks at once: os_heap_prepare_for_threads (once, before helpers
// start) lets it grow in large steps rather than one system call per page,
// and os_heap_trim (after a search) hands its free pages back.
void os_heap_prepare_for_threads(void);
void os_heap_trim(void);

// Hands the pages of a committed range back to the system; the range stays
// reserved and reads as zero (or must be committed again) afterwards.
bool os_decommit(void *p, u64 n);

// ---- Watching folders ---------------------------------------------------
// Changes to the entries of watched folders (made, removed, renamed, written)
// gathered by the system and read without waiting. On Linux each folder is
// watched on its own, each with one of the system's limited watches; on
// Windows the root's whole tree is watched from the start and
// os_watch_folder has nothing to add. One thread uses a watch at a time.
struct OsWatch;
// Null when the system gives no watch of root.
OsWatch *os_watch_open(Str root);
void os_watch_close(OsWatch *watch);
enum OsWatchAdd : u8 {
    WATCH_ADDED,
    WATCH_LIMIT,   // the system's watches are used up: no folder more is watched
    WATCH_FAILED,  // this folder could not be watched (gone, not a folder, no access)
};
// folder ends with one slash.
OsWatchAdd os_watch_folder(OsWatch *watch, Str folder);
enum OsWatchChange : u8 {
    WATCH_CHANGED,  // the entry was made, written or renamed to this name
    WATCH_REMOVED,  // removed, or renamed away
    WATCH_LOST,     // changes were lost (too many at once): anything may have changed
};
// Called for each change seen since the last read: the folder (one trailing
// slash) and the entry's name, valid during the call; is_folder when the
// system says the entry is a folder. WATCH_LOST comes with empty texts.
typedef void (*WatchChangeFn)(void *context, Str folder, Str name, bool is_folder, OsWatchChange change);
// Reports what waits, without waiting; returns how many changes it reported.
u64 os_watch_read(OsWatch *watch, WatchChangeFn fn, void *context);

// ---- Files and folders --------------------------------------------------
// A whole file followed by at least 64 zero bytes that size does not count.
struct FileContents {
    u64 size;
    u8 *data;
};
enum { FILE_PADDING = 64 };

FileContents os_read_entire_file(Str path);
void os_free_file_contents(FileContents *contents);

// A read buffer reused from file to file, so that a walk over many files
// allocates (and faults in) its memory once. Holds the last file read,
// followed by at least FILE_PADDING zero bytes; cap only grows until freed.
struct FileBuffer {
    u64 size;
    u8 *data;
    u64 cap;
};
// Reads the whole file into buffer, growing it when needed. expected_size is
// what the listing reported, or FILE_SIZE_UNKNOWN: the system is asked for
// the size only when more bytes arrive than expected (or than the buffer
// holds), so one open, one read and one close serve most files, and a file
// that has grown is still read whole. False, with size 0, when the file
// cannot be opened or read, is larger than size_limit (0: no limit), or
// gives more bytes than expected without being a regular file; the buffer
// is kept. Never waits for a FIFO's writer.
bool os_read_file_into(Str path, u64 expected_size, u64 size_limit, FileBuffer *buffer);
void os_free_file_buffer(FileBuffer *buffer);

// 0 success, 1 cannot create or open, 3 write failed. The file is replaced
// in one step (a temporary file beside it moved over it), so a reader always
// finds either the old or the new bytes.
i32 os_write_file(Str path, const void *data, u32 len);
// Removes one file; false when it is not there or cannot be removed.
bool os_delete_file(Str path);

// Reports each entry of a folder except "." and "..". folder ends with
// exactly one slash; texts are valid only during the call. Return false to
// end the listing.
typedef bool (*FolderEntryFn)(void *context, Str folder, Str name, u64 size, bool is_folder);
struct FolderEntryCallback {
    FolderEntryFn fn;
    void *context;
};
void os_list_folder(Str folder, FolderEntryCallback callback);
// The order in which every listing reports a folder's entries, for two
// names: negative when a comes first, 0 for the same name.
int os_name_order(Str a, Str b);
// The same listing with only the folders reported (links to folders
// included), in the same order; files cost nothing, not even their size.
void os_list_subfolders(Str folder, FolderEntryCallback callback);
// The same listing with files that are plainly regular reported with size
// FILE_SIZE_UNKNOWN instead of being sized one by one; links are followed
// and sized as before. For readers that learn the size by reading.
enum : u64 { FILE_SIZE_UNKNOWN = ~(u64)0 };
void os_list_folder_unsized(Str folder, FolderEntryCallback callback);

// Reports each drive root ("C:/"); on POSIX the one root "/".
typedef bool (*DriveFn)(void *context, Str drive);
struct DriveCallback {
    DriveFn fn;
    void *context;
};
void os_list_drives(DriveCallback callback);

bool os_path_exists(Str path);
// True when a regular file has any execute bit (always false on Windows).
bool os_file_has_execute_bit(Str path);
// Reads up to cap bytes from the start of a regular file into out; the
// count read, 0 when it cannot be read. Never waits for a FIFO's writer.
u64 os_read_file_head(Str path, void *out, u64 cap);
// True when the path names a folder (a link to one counts).
bool os_folder_exists(Str path);
// True when the path names a folder (links followed).
bool os_path_is_folder(Str path);
// The path as the file system spells it, into out, so that a folder typed
// in another case is shown, saved and handed on as it is on disk: on
// Windows each part that exists takes its stored name and a drive letter
// its capital ("c:/SRC/proj/" gives "C:/src/Proj/"), the parts from the
// first one that does not exist (or holds "*" or "?") stay as typed;
// elsewhere, where names that differ by case are different names, the path
// itself. Slashes in and out, as inside the program. False, out unchanged,
// only when out could not grow.
struct StrBuf;
bool os_path_on_disk(Str path, StrBuf *out);

// What a listing learned about the folder it opened: its identity (device
// and inode; volume serial and file index on Windows), when known, and
// whether it lies on a pseudo file system (proc, sysfs, cgroup and the like).
struct FolderIdentity {
    u64 volume;
    u64 index;
    bool known;
    bool pseudo;
};
// Lists like os_list_folder_unsized and fills identity before the first
// entry. With skip_pseudo, a folder on a pseudo file system is not listed.
// parent, when known, is the identity of the folder it was listed from: a
// folder on the parent's volume lies on the parent's file system, so its
// kind is only asked of the system where a walk crosses into another mount.
void os_list_folder_identified(Str folder, bool skip_pseudo, const FolderIdentity *parent, FolderIdentity *identity,
                               FolderEntryCallback callback);

// ---- The running program ------------------------------------------------
Str os_exe_folder(void);   // ends with exactly one slash
Str os_exe_name(void);     // file name without folder
Str os_command_line(void); // the whole command line, program included
u64 os_process_id(void);
// True while a process with this id runs (one of another user's counts).
bool os_process_running(u64 pid);
// The user's home folder with slashes and exactly one trailing slash, read
// once; empty when the system does not say. (The folder the program was
// started in is os_current_folder.)
Str os_home_folder(void);

// The environment variable's value in UTF-8, into out (replaced); false
// when it is not set.
struct StrBuf;
bool os_get_environment(const char *name, StrBuf *out);

// ---- Threads, the lock, time --------------------------------------------
struct OsThread;
typedef void (*OsThreadRoutine)(OsThread *thread);
struct OsThread {
    OsThreadRoutine routine;
    u64 argument;
    u64 handle;
};
OsThread *os_start_thread(OsThreadRoutine routine, u64 argument);

// Storage for one recursive mutual-exclusion lock, initialised in place.
struct OsLock {
    alignas(16) u8 storage[64];
};
void os_lock_init(OsLock *lock);
void os_lock_enter(OsLock *lock);
void os_lock_leave(OsLock *lock);
// A condition variable used with an OsLock that the waiter holds exactly
// once. Waits may end early; callers test their condition again.
struct OsCond {
    alignas(16) u8 storage[64];
};
void os_cond_init(OsCond *cond);
// False when the wait ended because ms passed; true when it was woken (or
// ended early for no reason).
bool os_cond_wait_ms(OsCond *cond, OsLock *lock, u32 ms);
void os_cond_broadcast(OsCond *cond);
// Wakes one waiter, if any.
void os_cond_signal(OsCond *cond);

void os_sleep_ms(u32 ms);
// An auto-reset event: os_event_signal wakes the thread that waits on it at
// once, or, when none waits, lets the next wait return at once; each wait
// that returns true consumes the signal. Storage initialised in place.
struct OsEvent {
    alignas(16) u8 storage[128];
};
void os_event_init(OsEvent *event);
void os_event_signal(OsEvent *event);
// Waits until the event is signalled or ms milliseconds have passed; true
// when it was signalled.
bool os_event_wait_ms(OsEvent *event, u32 ms);
u64 os_now_ticks(void);
u64 os_ticks_to_us(u64 ticks);
// Processors the system lets this process run on (at least 1).
u32 os_cpu_count(void);

// ---- Other programs -----------------------------------------------------
// Detached, never waited for; false when the program could not be started
// (not found, not a program), so the caller can fall back to the desktop.
bool os_run_command(Str command_line);
void os_shell_open(Str path);           // the desktop opens the path
// How a start went, for programs whose quick end says whether they did
// their work (the desktop's opener).
enum OsStartStatus : u8 {
    OS_START_RUNNING,      // started; still running when the wait ended (or no word came)
    OS_START_EXITED,       // started and ended within the wait, with exit_code
    OS_START_NOT_FOUND,    // no such program (POSIX: xdg-open is not installed)
    OS_START_NO_PROGRAM,   // Windows: the shell has no program for the path's type
    OS_START_FAILED,       // could not be started, or the shell failed for another reason
};
struct OsStartReport {
    OsStartStatus status;
    i32 exit_code;  // for OS_START_EXITED
    // For OS_START_RUNNING: nonzero while a watcher still watches the
    // program; os_start_watch_poll gives its later word. Zero: final.
    u64 watch = 0;
};
// How long the watcher of a started opener waits for its end: xdg-open on a
// plain desktop takes up to a second to fail. A program still running then
// counts as started.
enum { OS_OPEN_WATCH_MS = 5000 };
// The desktop opens the path and says whether it could, without waiting:
// POSIX runs xdg-open detached with a watcher on it (os_run_argv_watch, for
// OS_OPEN_WATCH_MS); Windows asks the shell ("open", no message boxes),
// whose answer is final. Windows runs a file of a program type, so the
// clicks never hand it one.
OsStartReport os_open_path(Str path);
// The watcher's word, without waiting: true when it came (report filled,
// *watch closed and set to 0; a watcher that ended without a word reports
// OS_START_RUNNING), false while it still watches or *watch is 0.
bool os_start_watch_poll(u64 *watch, OsStartReport *report);
// Stops listening for a watcher's word (the program runs on untouched).
void os_start_watch_close(u64 *watch);
// POSIX only (click commands there): starts args[0], searched in PATH when it
// holds no slash, with args[1..count) as its arguments, directly and without
// a shell; detached, never waited for, no zombie left. False when the
// program is not found or cannot be started. Windows starts command lines.
bool os_run_argv(const Str *args, u32 count);
// POSIX only: os_run_argv with a watcher (a detached process) that waits up
// to watch_ms for the program's end; the caller waits for nothing, the
// returned report's watch brings the watcher's word later.
OsStartReport os_run_argv_watch(const Str *args, u32 count, u32 watch_ms);

// ---- Diagnostics --------------------------------------------------------
void os_write_stdout(const char *data, u64 len);
// Where standard output is a pipe, asks for its buffer to hold bytes bytes,
// so a writer of much output and its reader wait on each other less often.
// False where the pipe keeps its size (or there is none).
bool os_stdout_widen_pipe(u64 bytes);

// ---- Window, monitors, input ---------------------------------------------
// 32-bit words 0xAARRGGBB row after row, owned and sized by the window.
struct PixelBuffer {
    i64 width;
    i64 height;
    u32 *pixels;
    u64 capacity;  // bytes; a power of two, only grows
};

struct Monitor {
    i64 work_x, work_y, work_width, work_height;
    i64 x, y;
    i64 width, height;
    i32 dpi;
    f32 scale;
    i32 refresh_rate;
    Str name;
    u32 flags;  // MONITOR_PRIMARY
    u64 handle;
};
enum { MONITOR_PRIMARY = 1 };

struct Window {
    i64 client_x, client_y, client_width, client_height;
    i64 x, y, width, height;
    i32 dpi;
    f32 scale;
    PixelBuffer pixel_buffer;
    u16 flags;        // WINDOW_ALIVE, WINDOW_FOCUSED, WINDOW_HAS_BUFFER
    u8 mouse_flags;   // bit 0: pointer inside, leaving tracked
    u64 handle;       // the system's window
    u64 device_context;
    u32 style, ex_style;
    void *native;     // the backend's own record
};
enum { WINDOW_ALIVE = 1, WINDOW_FOCUSED = 2, WINDOW_HAS_BUFFER = 16 };
enum { WINDOW_FLAG_SOFTWARE_BUFFER = 1 };
static const i32 WINDOW_POS_DEFAULT = (i32)0x80000000;

enum {
    EVENT_POINTER = 1,
    EVENT_MOUSE_BUTTON = 2,
    EVENT_WHEEL = 3,
    EVENT_KEY = 4,
    EVENT_CHARACTER = 5,
    EVENT_MOVED = 6,
    EVENT_RESIZED = 7,
    EVENT_FOCUS = 9,
    EVENT_FILES_DROPPED = 10,
    EVENT_CLOSED = 11,
    EVENT_PAINT = 12,
    EVENT_DPI_CHANGED = 13,
};
enum { ACTION_RELEASED = 1, ACTION_PRESSED = 2, ACTION_REPEATED = 3 };
enum { KEY_MOUSE_LEFT = 260, KEY_MOUSE_MIDDLE = 261, KEY_MOUSE_RIGHT = 262 };
// Key codes of EVENT_KEY: the Windows virtual-key numbers, which both
// backends report. Letters and digits are their upper-case ASCII codes.
enum {
    KEY_BACKSPACE = 8, KEY_TAB = 9, KEY_ENTER = 13, KEY_SHIFT = 16, KEY_CONTROL = 17, KEY_ALT = 18,
    // X11's AltGr (ISO Level 3 shift), Windows' right-Alt code; Windows
    // itself reports AltGr as Ctrl with Alt.
    KEY_ALT_GRAPH = 165,
    KEY_PAUSE = 19, KEY_CAPS_LOCK = 20, KEY_ESCAPE = 27, KEY_SPACE = 32, KEY_PAGE_UP = 33, KEY_PAGE_DOWN = 34,
    KEY_END = 35, KEY_HOME = 36, KEY_ARROW_LEFT = 37, KEY_ARROW_UP = 38, KEY_ARROW_RIGHT = 39,
    KEY_ARROW_DOWN = 40, KEY_PRINT = 44, KEY_INSERT = 45, KEY_DELETE = 46,
    KEY_A = 'A', KEY_C = 'C', KEY_V = 'V', KEY_X = 'X', KEY_Y = 'Y', KEY_Z = 'Z',
    KEY_SUPER_LEFT = 91, KEY_SUPER_RIGHT = 92, KEY_MENU = 93, KEY_NUMPAD_0 = 0x60,
    KEY_NUMPAD_MULTIPLY = 106, KEY_NUMPAD_ADD = 107, KEY_NUMPAD_SEPARATOR = 108, KEY_NUMPAD_SUBTRACT = 109,
    KEY_NUMPAD_DECIMAL = 110, KEY_NUMPAD_DIVIDE = 111, KEY_F1 = 0x70, KEY_F5 = 0x74, KEY_NUM_LOCK = 144, KEY_SCROLL_LOCK = 145,
    KEY_OEM_SEMICOLON = 186, KEY_OEM_PLUS = 187, KEY_OEM_COMMA = 188, KEY_OEM_MINUS = 189, KEY_OEM_PERIOD = 190,
    KEY_OEM_SLASH = 191, KEY_OEM_GRAVE = 192, KEY_OEM_BRACKET_OPEN = 219, KEY_OEM_BACKSLASH = 220,
    KEY_OEM_BRACKET_CLOSE = 221, KEY_OEM_QUOTE = 222, KEY_CLEAR = 12,
};
enum { POINTER_ENTERED = 1, POINTER_LEFT = 2 };

// Zeroed before it is filled; fields an event kind does not use stay 0.
struct InputEvent {
    u8 type;
    Window *window;
    u8 action;
    u16 key;
    i64 x, y;            // screen pixels (client pixels for a drop)
    bool double_click;
    u8 pointer_flags;
    i32 wheel;
    u32 character;       // one code point (surrogate pairs joined on Windows)
    i64 width, height;
    u8 focused;
    const char *paths;   // NUL-separated, ended by an empty string
    u32 path_count;
    u32 old_dpi, new_dpi;
};
typedef void (*InputEventCallback)(InputEvent *event);

void os_init(void);
Monitor *os_primary_monitor(void);
Monitor *os_monitor_at(i32 x, i32 y);
Window *os_create_window(i32 x, i32 y, i32 width, i32 height, u32 clear_colour, Str title, u32 flags);
// The title bar's and the task bar's text (UTF-8); a window of no system
// (a test's) is left alone.
void os_set_window_title(Window *window, Str title);
// The window's icon for the desktop's task bar and switcher, as X11's
// _NET_WM_ICON lays it out: for each size its width, its height, then its
// 0xAARRGGBB pixels (not premultiplied) row after row; count words in all.
// Windows takes the icon from the executable's resources: a no-op there.
void os_set_window_icon(Window *window, const u32 *icons, u64 count);
void os_fit_window_to_monitor(Window *window, bool client_area);
void os_move_window(Window *window, i64 x, i64 y, i64 width, i64 height, bool client_area);
void os_set_cursor(i32 index);  // 1 arrow ... 12 size NE-SW
void os_set_event_callback(InputEventCallback callback);
i32 os_pump_messages(void);
void os_present_window(Window *window);  // one copy of the buffer to the screen

// ---- Clipboard ----------------------------------------------------------
void os_clipboard_set_text(Str text);
// UTF-8, NUL-terminated, in a heap block the caller frees with os_free;
// length 0 and null data when there is no text.
Str os_clipboard_get_text(void);
// X11's PRIMARY selection, the text last selected, which a middle click
// pastes: offered and read as the clipboard is. Windows has none: setting
// it does nothing and reading it gives no text.
void os_primary_set_text(Str text);
Str os_primary_get_text(void);

// ---- Fonts --------------------------------------------------------------
// Installed font files that may hold a glyph for the code point, best first,
// each as a UTF-8 path with slashes, valid only during the call; return
// false to stop. Linux: the font fontconfig names for the code point, when
// its character set has it. Windows: fonts present on every Windows 10 and
// 11, from the Fonts folder, the same list for every code. The caller loads
// and checks them; nothing here reads a font file.
typedef bool (*FontFileFn)(void *context, Str path);
void os_font_files_for_code_point(u32 code, FontFileFn fn, void *context);

// ---- Waking the interface thread ------------------------------------------
// The main loop's wait: window-system input, a wake from another thread, or
// the end of its time, whichever comes first. os_wake_interface may be
// called from any thread; a wake that finds nobody waiting is kept for the
// next wait, and several make one.
enum { OS_WAIT_INPUT = 1, OS_WAIT_WAKE = 2 };
void os_wake_interface(void);
// Interface thread. Returns OS_WAIT_INPUT when window-system input is
// waiting to be pumped, OS_WAIT_WAKE when a wake arrived (consuming it),
// both or 0 when the time ran out.
u32 os_wait_for_input(u64 timeout_us);

// ---- The user's folders ---------------------------------------------------
// Where an installed program keeps its files, each ending with exactly one
// slash and naming the program's own subfolder: POSIX $XDG_CONFIG_HOME/trawlix/
// (default ~/.config) and $XDG_STATE_HOME/trawlix/ (default ~/.local/state);
// Windows %APPDATA%/Trawlix/ for both. Computed once; empty when the system
// names no such folder. The folders are not created here.
Str os_user_config_folder(void);
Str os_user_state_folder(void);
// True when a new file can be made in the folder now (tried with a probe
// file that is removed at once), whatever the permission bits claim.
bool os_folder_is_writable(Str folder);
// Makes the folder and every missing folder above it; true when it exists
// afterwards.
bool os_make_folders(Str folder);
// The process's current folder with slashes, ending with one slash; empty
// when unknown. Read once.
Str os_current_folder(void);

// ---- Files read in blocks -------------------------------------------------
// A file opened for reading in blocks. Opening never waits for a FIFO's
// writer; other programs may go on reading and writing the file.
struct OsFile {
    u64 handle;
};
bool os_file_open_read(Str path, OsFile *file);
// A folder held open so that the files in it open by their names alone:
// opening by the whole path has the system look up every folder on the way
// again for each file. Where the system offers no such opening (Windows),
// os_folder_open is false and files are opened by path.
struct OsFolder {
    u64 handle;
};
bool os_folder_open(Str path, OsFolder *folder);
void os_folder_close(OsFolder *folder);
// Opens the file at path as os_file_open_read does, by its name (the bytes
// of path from name_at on) in folder, which the bytes before name_at name.
bool os_file_open_read_in(const OsFolder *folder, Str path, u64 name_at, OsFile *file);
// Reads up to n bytes, fewer only at the end of the file; -1 on failure.
i64 os_file_read(OsFile *file, void *into, u64 n);
// Reads up to n bytes from offset without moving where os_file_read goes on.
i64 os_file_read_at(OsFile *file, u64 offset, void *into, u64 n);
// Moves where os_file_read goes on to offset.
bool os_file_seek(OsFile *file, u64 offset);
// Asks the system to start reading the start of the file at path from the
// disk, without waiting, so that a read of it soon after finds it in memory.
// Only a hint:
// nothing is reported, and where the system has no such hint it does nothing.
void os_file_prefetch(Str path);
// The file's size now; false when it is not a regular file.
bool os_file_size(OsFile *file, u64 *size);
void os_file_close(OsFile *file);
