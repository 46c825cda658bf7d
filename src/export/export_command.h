#pragma once
// brevinor-export [OPTION]... DISK -o FOLDER: walks the disk as the program can
// be walked (the opening text, the main menu and every target after them) on the
// headless PC and writes a page of HTML for each menu and text, index.html (the
// opening text), a style sheet and a small script into FOLDER.
#include <cstdio>
#include <string>
#include <vector>

namespace exporter {

constexpr int kExportUsageExitStatus = 2;         // a bad command line
constexpr int kExportMissingExitStatus = 1;       // a target that does not open
constexpr int kExportTooBigExitStatus = 65;       // the site would weigh more than it may
constexpr int kExportNoDiskExitStatus = 66;       // the DISK cannot be opened
constexpr int kExportNoProgramExitStatus = 69;    // --program, and its files are not found
constexpr int kExportCannotWriteExitStatus = 73;  // FOLDER or a page cannot be written
constexpr int kExportBusyExitStatus = 75;         // another export is writing FOLDER or SITE

// The command as main runs it: 0 when every page is the screen it stands for,
// 1 where a target does not open (its page says why and err lists each one),
// 2 for a bad command line, 65 for a site that would weigh more than it may, 66
// for a DISK that does not open, 73 where FOLDER or a file in it cannot be
// written, 75 where another export is writing it.
int RunExportCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace exporter
