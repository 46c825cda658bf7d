#pragma once
// The record an export keeps in a site's folder (.brevinor-export): its first
// line, then a line for each file it wrote, "SIZE HASH NAME". SiteFolder keeps
// it; others read it through this, never by parsing it themselves.
#include <cstdint>
#include <string>
#include <vector>

namespace exporter {

// The export's own record in the folder.
constexpr const char* kRecordName = ".brevinor-export";
// A record is a line a file: more than this is not one the export wrote.
constexpr size_t kMostRecordBytes = 16u << 20;

struct RecordedFile {
    std::string name;  // as written: "menu-brevinor.mnu.html", "pagefind/pagefind.js"
    uint64_t size = 0;
    uint64_t hash = 0;
};

// The lines of a record, in its order (a name may stand twice: one kept while
// an export was cut short). False where the bytes are no record (not its first
// line); lines of another shape are passed over.
bool ParseSiteRecord(const std::string& bytes, std::vector<RecordedFile>& files);
// The record's bytes for these files.
std::string SiteRecordText(const std::vector<RecordedFile>& files);

// What the collection asks of a disk's site: the hash of its record (which
// changes with any file the export wrote) and how many of its pages are menus
// and texts.
struct SiteSummary {
    uint64_t recordHash = 0;
    int menus = 0, texts = 0, pages = 0;
};
// Of the folder name in the folder open as folderFd, never through a link:
// false where it is no folder or holds no record of an export.
bool ReadSiteSummaryAt(int folderFd, const std::string& name, SiteSummary& summary);

}  // namespace exporter
