#include "site/disk_export.h"

#include <malloc.h>

#include "charset/code_page.h"
#include "charset/printable_text.h"
#include "output/site_folder.h"
#include "pc/settings.h"
#include "site/printer_pages.h"
#include "site/search_index.h"
#include "web/search_box.h"
#include "web/site_assets.h"

namespace exporter {

namespace {

// How many of the files it would replace a refusal names.
constexpr int kForeignNamesShown = 5;
// What the C library may keep of freed memory for the pages to come.
constexpr int kKeptMemoryBytes = 32 << 20;

// A name as a page's text: UTF-8 as it stands, a control character a space.
std::string TitleOfName(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = ' ';
    return name;
}

// The disk's name among others: the last part of what the user named.
std::string DiskNameOf(std::string disk) {
    while (disk.size() > 1 && disk.back() == '/') disk.pop_back();
    if (disk.find('/') != std::string::npos && disk.size() > 1)
        disk = disk.substr(disk.rfind('/') + 1);
    return TitleOfName(disk);
}

DiskExportResult Failed(DiskExportError error, const std::string& problem,
                        pc::DiskOpenError diskError = pc::DiskOpenError::None) {
    DiskExportResult result;
    result.error = error;
    result.diskError = diskError;
    result.problem = pc::Printable(problem, false);
    return result;
}

// The names of the site's files that hold what the export did not write, a few
// of them named: "" where there is none.
std::string ForeignNames(const SiteFolder& output, const std::vector<std::string>& names) {
    std::string foreign;
    int count = 0;
    for (const std::string& name : names)
        if (output.Foreign(name) && ++count <= kForeignNamesShown)
            foreign += (foreign.empty() ? "" : ", ") + name;
    if (count > kForeignNamesShown)
        foreign += " and " + std::to_string(count - kForeignNamesShown) + " more";
    return foreign;
}

}  // namespace

DiskExportResult ExportDisk(const DiskExportRequest& request) {
    Export site;
    site.settings = pc::SettingsFromEnvironment(request.mono ? pc::DisplayChoice::Monochrome
                                                             : pc::DisplayChoice::Colour);
    if (request.codePage) site.settings.codePage = request.codePage;
    for (std::string& destination : site.settings.printerDestinations) destination = "/dev/null";
    std::string problem;
    if (!pc::LoadCodePage(site.settings.codePage, problem))
        return Failed(DiskExportError::CodePage, problem);
    pc::DiskOpenError why;
    if (!pc::OpenDisk(request.disk, site.settings, problem, &why))
        return Failed(DiskExportError::Disk, problem, why);
    SiteFolder output;
    if (!output.Open(request.folder, request.force, problem))
        return Failed(DiskExportError::Folder, problem);
    // What a run killed while pagefind ran left, searched this time or not.
    RemoveSearchLeftovers(request.folder);
    // The search, where there is a pagefind to index the pages with. A disk
    // of a collection is searched by the collection's one index, in the folder
    // above its own: its pages get the box, the collection the index.
    DiskExportResult result;
    std::string pagefind = request.inCollection ? "" : FindPagefind(request.pagefind, result.searchOff);
    site.search = request.inCollection || !pagefind.empty();
    site.searchScript = kSearchScript;
    site.searchBundle = std::string(request.inCollection ? "../" : "") + kSearchFolder + "/";
    site.disk = site.diskTitle = DiskNameOf(request.disk);

    // One page is made at a time, and each takes again the megabytes the one
    // before gave back: the C library keeps them for it rather than hand them to
    // the system and fault them in anew for every page.
    mallopt(M_MMAP_THRESHOLD, kKeptMemoryBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptMemoryBytes);
    WalkSite(site);
    std::vector<std::string> names = {kStyleSheet, kScript, kRecordName};
    if (site.search) names.push_back(kSearchScript);
    for (const Page& page : site.pages) names.push_back(page.fileName);
    if (!request.force) {
        std::string foreign = ForeignNames(output, names);
        if (!foreign.empty())
            return Failed(DiskExportError::Foreign, request.folder +
                                                        " holds what the export did not write: " +
                                                        foreign + " (--force replaces them)");
    }
    bool written =
        output.Write(kStyleSheet,
                     StyleSheet() + PrinterStyle() + (site.search ? SearchStyle() : ""), problem) &&
        output.Write(kScript, Script(), problem) &&
        (!site.search || output.Write(kSearchScript, SearchScript(), problem));
    // Each page written as it is made: one page in memory at a time.
    for (size_t index = 0; written && index < site.pages.size(); ++index) {
        written = output.Write(site.pages[index].fileName,
                               MakePage(site, static_cast<int>(index)), problem);
        if (written) ++result.pagesWritten;
    }
    if (!written) return Failed(DiskExportError::Folder, problem);
    if (!pagefind.empty()) {
        SearchIndex index = WriteSearchIndex(output, request.folder, pagefind, problem);
        if (index == SearchIndex::Refused) return Failed(DiskExportError::Foreign, problem);
        if (index == SearchIndex::Off) result.searchOff = problem;
    }
    if (!output.Finish(problem)) return Failed(DiskExportError::Folder, problem);
    result.searchOff = pc::Printable(result.searchOff, false);
    result.failures = std::move(site.failures);
    return result;
}

}  // namespace exporter
