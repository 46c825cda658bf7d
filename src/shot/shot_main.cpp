// brevinor-shot [OPTION]... [DISK]: pictures of the program's screens.
#include "pc/command_options.h"
#include "shot/shot_command.h"

int main(int argc, char** argv) {
    return pc::RunCommandMain("brevinor-shot", shot::RunShotCommand, argc, argv);
}
