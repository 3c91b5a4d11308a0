// A stand-in for os_move_window, which the event callback calls, so that the
// library links while the X11 window is still to land. Weak: the real
// definition replaces it wherever it is linked. To be deleted as soon as
// os_move_window exists on every platform.
#include "platform/os.h"

#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((weak)) void os_move_window(Window *, i64, i64, i64, i64, bool) {}
#endif
