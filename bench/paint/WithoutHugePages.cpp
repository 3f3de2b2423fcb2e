// without-huge-pages COMMAND [ARG...]: runs COMMAND with transparent huge
// pages turned off for it and every process it starts, whatever it asks
// for with madvise; so small that timing it beside COMMAND alone is fair.
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COMMAND [ARG...]\n", argv[0]);
        return 2;
    }
    if (prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
        std::perror("without-huge-pages: prctl");
        return 1;
    }
    execvp(argv[1], argv + 1);
    std::perror("without-huge-pages");
    return 127;
}
