// brevinor-export [OPTION]... DISK -o FOLDER: a disk as a static web site.
#include <cstdio>

#include "export/export_command.h"

int main(int argc, char** argv) {
    return exporter::RunExportCommand({argv + 1, argv + argc}, stdout, stderr);
}
