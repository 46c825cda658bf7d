// brevinor-shot [OPTION]... [DISK]: pictures of the program's screens.
#include "pc/child_process.h"
#include "pc/command_options.h"
#include "shot/shot_command.h"

int main(int argc, char** argv) {
    pc::EndChildrenWithUs();
    return pc::RunCommandMain("brevinor-shot", shot::RunShotCommand, argc, argv);
}
