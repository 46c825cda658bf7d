// brevinor [OPTION]... [DISK]: the command line chooses the PC (its disk, its
// display, its code page); the program itself takes no arguments.
#include "app/command_line.h"
#include "pc/command_options.h"

int main(int argc, char** argv) {
    return pc::RunCommandMain("brevinor", RunBrevinorCommand, argc, argv);
}
