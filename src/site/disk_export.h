#pragma once
// One disk's export as a call: the disk walked as the program can be walked
// (the opening text, the main menu and every target after them) on the
// headless PC, and a page of HTML written for each menu and text, index.html
// (the opening text), a style sheet and a small script, into the site's folder.
// The command and the collection's workers both call it.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "disks/disk_open.h"
#include "site/site_pages.h"

namespace exporter {

// What one disk's site may weigh unless the request says otherwise: the pages,
// the style and the scripts, counted as they are written. The sample disk's
// site weighs 0.6 MB; texts each as long as the viewer holds make about 120 kB
// of pages a text (its page and its printer page), 7 MB for a 1.44 MB floppy
// full of them, 311 MB for a disk at the disk limits (64 MB, 2,600 texts),
// which needs a higher limit; texts whose every character changes colour make
// some 700 kB a text, 290 MB from a zip of 0.7 MB.
constexpr uint64_t kMostSiteBytes = uint64_t{256} << 20;

struct DiskExportRequest {
    std::string disk;    // as brevinor takes it: a folder, an archive, an image, set.zip//DISK1
    std::string folder;  // where the site goes (made if missing)
    bool mono = false;   // the screens of a monochrome display
    int codePage = 0;    // the disk's code page; 0 for the settings'
    bool force = false;  // replace what the folder holds that the export did not write
    bool inCollection = false;  // the pages search the index of the folder above
    bool ownFolder = false;     // folder is a collection's fresh site, under its lock: made
                                // here, never through a link, and no lock of its own
    std::string pagefind;       // the pagefind program named; "" to look for one
    bool program = false;       // the program itself in the site, on the site's copy of the disk
    std::string programFiles;   // the folder of the program's files named; "" to look for one
    std::string leaveOut;       // what the program's copy of a folder disk leaves out, besides
                                // the site's folder (a collection's SITE)
    uint64_t mostSiteBytes = kMostSiteBytes;  // what the site may weigh
    // Told the count of pages written so far as each is written; may be empty.
    std::function<void(int)> pageWritten;
};

// Why an export did not make the site; None where it did, targets that do not
// open or not (their pages say why, failures lists them).
enum class DiskExportError {
    None,
    CodePage,   // the code page is none that iconv knows
    Disk,       // the disk does not open (diskError says why)
    Folder,     // the site's folder, or a file in it, cannot be written
    Foreign,    // the folder holds what the export did not write, without force
    Busy,       // another export holds the folder's lock
    TooBig,     // the site would weigh more than the request allows: what this
                // export and the last wrote is taken away, not left half done
    NoProgram,  // the program is asked for and its files are not found: nothing is written
};

struct DiskExportResult {
    DiskExportError error = DiskExportError::None;
    pc::DiskOpenError diskError = pc::DiskOpenError::None;
    std::string problem;  // the sentence for an error, printable
    int pagesWritten = 0;
    std::vector<TargetFailure> failures;  // the targets whose pages say why they are not
    std::vector<TargetFailure> cutTexts;  // the texts shown cut, as the viewer's store cuts them
    std::string searchOff;                // why the site has no index, where it has none
};

// The site's list of its problems, where it has any: each target that does not
// open and each text shown cut, "target: reason", a line each, as the export
// lists them on standard error. A collection reads it of each disk's site.
constexpr const char* kProblemsName = "brevinor-problems.txt";

[[nodiscard]] DiskExportResult ExportDisk(const DiskExportRequest& request);

// The problems the site in the folder lists (a path from the folder open as
// folderFd, its last part never through a link); none where it lists none.
std::vector<std::string> ReadSiteProblems(int folderFd, const std::string& folder);

}  // namespace exporter
