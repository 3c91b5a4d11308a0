// The Linux process entry: the platform first, then the interface thread's
// whole life. The exit code is main_init's.
#include "app/main_init.h"
#include "platform/os.h"

int main() {
    os_init();
    return main_init();
}
