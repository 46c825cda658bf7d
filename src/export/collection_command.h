#pragma once
// brevinor-export --collection DIR -o SITE, --name-of DIR ENTRY and --list DIR:
// the command line of a collection over the collection's calls.
#include <cstdio>
#include <string>
#include <vector>

namespace exporter {

// Whether the arguments ask for a collection (--collection, --catalogue-only,
// --name-of or --list before any "--").
bool AsksForCollection(const std::vector<std::string>& arguments);

// 0 when every disk was exported (entries that hold none are skipped), 1 where
// one failed, 2 for a bad command line, 66 for a DIR that cannot be read, 73
// for a SITE that cannot be written.
int RunCollectionCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace exporter
