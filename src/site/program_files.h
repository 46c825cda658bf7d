#pragma once
// The program itself in a disk's site: the build of brevinor for a web browser
// (`make web`) copied into the site's program folder, the disk as the program
// reads it beside it, and kProgramPage, the program's page, which fetches that
// copy into the program's file system and starts the program on it at once.
#include <string>
#include <vector>

#include "output/site_folder.h"

namespace exporter {

// The copy of the disk, and the list of it the page reads (its files, the disk
// to open among them, the code page and the display).
constexpr const char* kProgramDiskFolder = "disk";
constexpr const char* kProgramDiskList = "disk.json";
// The files without which the folder is no build of the program.
constexpr const char* kProgramNeeds[] = {"brevinor.js", "brevinor.wasm", "index.html"};

// A file of the site, its name from the site's folder, and its bytes.
struct SiteFile {
    std::string name;
    std::string bytes;
};

// The folder of the program's files: the one named (--program-files), else the
// one BREVINOR_PROGRAM names, else the build's (which it links beside its
// programs as web-program), else the installed one. "" where none holds the
// program (kProgramNeeds), with why.
std::string FindProgramFiles(const std::string& named, std::string& why);

// The program's files for the site: every regular file of the folder (none
// hidden), under kProgramFolder, and kProgramPage made of its index.html. False,
// with the problem, where one cannot be read or the page cannot be made.
bool ReadProgramFiles(const std::string& folder, std::vector<SiteFile>& files,
                      std::string& problem);

// The disk as brevinor takes it (a folder: its files, below it too; an archive or
// an image, with what follows its "//": the file), copied under kProgramFolder's
// kProgramDiskFolder, and the list the page reads. A file the page cannot name
// (hidden, or not printable ASCII), or a link, is left out, and so is the
// folder leaveOut (the site's, where it lies in the disk's folder). False, with
// the problem, where the disk cannot be read or passes the limits of a disk.
bool ReadDiskCopy(const std::string& disk, const std::string& leaveOut, int codePage, bool mono,
                  std::vector<SiteFile>& files, std::string& problem);

}  // namespace exporter
