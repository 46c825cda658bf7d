// brevinor-export [OPTION]... DISK -o FOLDER: a disk as a static web site.
#include <cstdio>
#include <new>

#include "export/export_command.h"

// Out of memory where no part of the program could say so: one line, status 70,
// never an abort.
int main(int argc, char** argv) {
    try {
        return exporter::RunExportCommand({argv + 1, argv + argc}, stdout, stderr);
    } catch (const std::bad_alloc&) {
        std::fputs("brevinor-export: out of memory\n", stderr);
        return 70;
    }
}
