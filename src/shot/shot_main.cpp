// brevinor-shot [OPTION]... [DISK]: pictures of the program's screens.
#include <cstdio>

#include "shot/shot_command.h"

int main(int argc, char** argv) {
    return shot::RunShotCommand({argv + 1, argv + argc}, stdout, stderr);
}
