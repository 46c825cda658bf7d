#include "site/disk_export.h"

#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include "charset/code_page.h"
#include "charset/printable_text.h"
#include "output/site_folder.h"
#include "output/site_lock.h"
#include "output/whole_file.h"
#include "pc/settings.h"
#include "site/printer_pages.h"
#include "site/program_files.h"
#include "site/search_index.h"
#include "web/search_box.h"
#include "web/site_assets.h"

namespace exporter {

namespace {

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

// The lines of the site's list of problems: "" where it has none.
std::string ProblemsText(const Export& site) {
    std::string text;
    for (const std::vector<TargetFailure>* list : {&site.failures, &site.cutTexts})
        for (const TargetFailure& problem : *list) {
            std::string line = problem.target + ": " + problem.reason;
            for (char& c : line)
                if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = ' ';
            text += line + "\n";
        }
    return text;
}

// "256 MiB": a limit as the user gave it, near enough.
std::string SizeWords(uint64_t bytes) {
    if (bytes % (1 << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes % (1 << 10) == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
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
    // The program and its copy of the disk are read before anything is written.
    std::vector<SiteFile> programFiles;
    if (request.program) {
        const std::string folder = FindProgramFiles(request.programFiles, problem);
        if (folder.empty()) return Failed(DiskExportError::NoProgram, problem);
        if (!ReadProgramFiles(folder, programFiles, problem))
            return Failed(DiskExportError::NoProgram, problem);
        const std::string& leaveOut = request.leaveOut.empty() ? request.folder : request.leaveOut;
        if (!ReadDiskCopy(request.disk, leaveOut, site.settings.codePage, request.mono,
                          programFiles, problem))
            return Failed(DiskExportError::Disk, problem, pc::DiskOpenError::Unreadable);
    }
    SiteFolder output;
    bool opened = request.ownFolder ? output.OpenAt(AT_FDCWD, request.folder, FolderOpening::Made,
                                                    request.force, request.folder, problem)
                                    : output.Open(request.folder, request.force, problem);
    if (!opened) return Failed(DiskExportError::Folder, problem);
    // One export at a time writes the folder: a second one over it is refused.
    SiteLock lock;
    bool busy = false;
    if (!request.ownFolder && !lock.Take(output.Fd(), request.folder, problem, busy))
        return Failed(busy ? DiskExportError::Busy : DiskExportError::Folder, problem);
    // What a run killed while pagefind ran left, searched this time or not.
    RemoveSearchLeftovers(request.folder);
    // The search, where there is a pagefind to index the pages with. A disk
    // of a collection is searched by the collection's one index, in the folder
    // above its own: its pages get the box, the collection the index.
    DiskExportResult result;
    std::string pagefind =
        request.inCollection ? "" : FindPagefind(request.pagefind, result.searchOff);
    site.search = request.inCollection || !pagefind.empty();
    site.searchScript = kSearchScript;
    site.searchBundle = std::string(request.inCollection ? "../" : "") + kSearchFolder + "/";
    site.disk = site.diskTitle = DiskNameOf(request.disk);
    site.inCollection = request.inCollection;
    site.program = request.program;

    // One page is made at a time, and each takes again the megabytes the one
    // before gave back: the C library keeps them for it rather than hand them to
    // the system and fault them in anew for every page.
    mallopt(M_MMAP_THRESHOLD, kKeptMemoryBytes);
    mallopt(M_TRIM_THRESHOLD, kKeptMemoryBytes);
    WalkSite(site);
    std::vector<std::string> names = {kStyleSheet, kScript, kIcon, kRecordName, kProblemsName};
    if (site.search) names.push_back(kSearchScript);
    for (const Page& page : site.pages) names.push_back(page.fileName);
    for (const SiteFile& file : programFiles) names.push_back(file.name);
    if (!request.force) {
        std::string foreign = output.ForeignAmong(names);
        if (!foreign.empty())
            return Failed(DiskExportError::Foreign,
                          request.folder + " holds what the export did not write: " + foreign +
                              " (--force replaces them)");
    }
    // Every file counted as it is written; the one that would take the site
    // past what it may weigh stops the export at once.
    uint64_t siteBytes = 0;
    bool tooBig = false;
    auto write = [&](const std::string& name, const std::string& bytes) {
        siteBytes += bytes.size();
        tooBig = siteBytes > request.mostSiteBytes;
        return !tooBig && output.Write(name, bytes, problem);
    };
    bool written =
        write(kStyleSheet, StyleSheet() + PrinterStyle() + (site.search ? SearchStyle() : "")) &&
        write(kScript, Script()) && write(kIcon, Icon()) &&
        (!site.search || write(kSearchScript, SearchScript()));
    for (size_t index = 0; written && index < programFiles.size(); ++index)
        written = write(programFiles[index].name, programFiles[index].bytes);
    // Each page written as it is made: one page in memory at a time.
    for (size_t index = 0; written && index < site.pages.size(); ++index) {
        written = write(site.pages[index].fileName, MakePage(site, static_cast<int>(index)));
        if (!written) break;
        ++result.pagesWritten;
        if (request.pageWritten) request.pageWritten(result.pagesWritten);
    }
    if (tooBig) {
        output.Abandon();
        return Failed(DiskExportError::TooBig,
                      "its site would weigh more than " + SizeWords(request.mostSiteBytes) +
                          " (--max-site-size) after " + std::to_string(result.pagesWritten) +
                          " of its " + std::to_string(site.pages.size()) + " pages: not exported");
    }
    std::string problems = ProblemsText(site);
    if (written && !problems.empty()) written = output.Write(kProblemsName, problems, problem);
    if (!written) return Failed(DiskExportError::Folder, problem);
    if (!pagefind.empty()) {
        SearchIndex index =
            WriteSearchIndex(output, request.folder, kTextPagesGlob, pagefind, problem);
        if (index == SearchIndex::Refused) return Failed(DiskExportError::Foreign, problem);
        if (index == SearchIndex::Off) result.searchOff = problem;
    }
    if (!output.Finish(problem)) return Failed(DiskExportError::Folder, problem);
    result.searchOff = pc::Printable(result.searchOff, false);
    result.failures = std::move(site.failures);
    result.cutTexts = std::move(site.cutTexts);
    return result;
}

std::vector<std::string> ReadSiteProblems(int folderFd, const std::string& folder) {
    std::vector<std::string> problems;
    std::string text;
    const int site = OpenFolderAt(folderFd, folder, FolderOpening::Existing);
    if (site < 0) return problems;
    const bool read = ReadWholeFileAt(site, kProblemsName, text);
    close(site);
    if (!read) return problems;
    for (size_t start = 0, end; start < text.size(); start = end + 1) {
        end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) problems.push_back(text.substr(start, end - start));
    }
    return problems;
}

}  // namespace exporter
