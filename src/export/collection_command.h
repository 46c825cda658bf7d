#pragma once
// brevinor-export --collection DIR -o SITE, --name-of DIR ENTRY and --list DIR:
// the command line of a collection over the collection's calls.
#include <cstdio>

#include "export/export_options.h"

namespace exporter {

// The run of a command line read in mode --collection, --name-of or --list.
// 0 when every disk was exported (entries that hold none are skipped), 1 where
// one failed, 2 for a bad command line, 66 for a DIR that cannot be read, 73
// for a SITE that cannot be written.
int RunCollectionCommand(const ExportCommandLine& line, std::FILE* out, std::FILE* err);

}  // namespace exporter
