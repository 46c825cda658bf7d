// brevinor-export [OPTION]... DISK -o FOLDER: a disk as a static web site.
#include "export/export_command.h"
#include "pc/child_process.h"
#include "pc/command_options.h"

int main(int argc, char** argv) {
    pc::EndChildrenWithUs();
    return pc::RunCommandMain("brevinor-export", exporter::RunExportCommand, argc, argv);
}
