// Placeholder until the X11 clipboard lands.
#include "platform/os.h"

void os_clipboard_set_text(Str) {}
Str os_clipboard_get_text(void) { return Str{0, nullptr}; }
