// Stand-ins for two platform services the event callback calls, so that the
// library links while the platform's bodies are still to land. Weak: the
// real definitions replace them wherever they are linked. To be deleted as
// soon as os_shell_open and os_move_window exist on every platform.
#include "platform/os.h"

#if defined(__GNUC__) && !defined(_WIN32)
__attribute__((weak)) void os_shell_open(Str) {}
__attribute__((weak)) void os_move_window(Window *, i64, i64, i64, i64, bool) {}
#endif
