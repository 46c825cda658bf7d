// brevinor-shot [OPTION]... [DISK]: pictures of the program's screens.
#include <cstdio>
#include <new>

#include "shot/shot_command.h"

// Out of memory where no part of the program could say so: one line, status 70,
// never an abort.
int main(int argc, char** argv) {
    try {
        return shot::RunShotCommand({argv + 1, argv + argc}, stdout, stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("brevinor-shot: out of memory\n", stderr);
        return 70;
    }
}
