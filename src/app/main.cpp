// brevinor [OPTION]... [DISK]: the command line chooses the PC (its disk, its
// display, its code page); the program itself takes no arguments.
#include <cstdio>

#include "app/command_line.h"

int main(int argc, char** argv) {
    return RunBrevinorCommand({argv + 1, argv + argc}, stdout, stderr);
}
