// The Windows process entry: the platform first, then the program's start-up,
// whose result is the exit code.
#include "app/main_init.h"
#include "platform/win32/win32_internal.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    os_init();
    return main_init();
}
