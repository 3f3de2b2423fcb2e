/* Preloaded into Remover by install-and-remove.sh: deleting a file of the
 * name MORVANE_HOLD_UNLINK (in any folder) waits until the file MORVANE_HOLD_UNTIL exists, so
 * that the test sees the screen while the deleting runs. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

int unlink(const char* path)
{
    static int (*real)(const char*);
    if (!real)
        real = (int (*)(const char*))dlsym(RTLD_NEXT, "unlink");
    const char* hold = getenv("MORVANE_HOLD_UNLINK");
    const char* until = getenv("MORVANE_HOLD_UNTIL");
    const char* slash = strrchr(path, '/');
    if (hold && until && strcmp(slash ? slash + 1 : path, hold) == 0) {
        for (int waited = 0; access(until, F_OK) != 0 && waited < 3000; ++waited)
            usleep(10000);
    }
    return real(path);
}
