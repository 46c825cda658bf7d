// brevinor: takes no command-line arguments; the platform's settings come from
// the BREVINOR_* variables of the environment.
#include "app/program.h"
#include "platform/terminal.h"

int main() { return pc::RunOnTerminal(pc::SettingsFromEnvironment(), RunProgram); }
