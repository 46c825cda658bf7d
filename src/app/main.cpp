// brevinor [OPTION]... [DISK]: the command line chooses the PC (its disk, its
// display, its code page); the program itself takes no arguments.
#include <cstdio>
#include <new>

#include "app/command_line.h"

// Out of memory where no part of the program could say so: one line, status 70,
// never an abort.
int main(int argc, char** argv) {
    try {
        return RunBrevinorCommand({argv + 1, argv + argc}, stdout, stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("brevinor: out of memory\n", stderr);
        return 70;
    }
}
