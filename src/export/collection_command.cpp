#include "export/collection_command.h"

#include <unistd.h>

#include <algorithm>

#include "charset/printable_text.h"
#include "collection/collection_catalogue.h"
#include "collection/collection_export.h"
#include "export/export_command.h"

namespace exporter {

namespace {

void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

// DIR and SITE without the '/' they may end with, as the collection names them.
std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The one line a collection ends with, and on a terminal each failure after it.
void WriteSummary(const CollectionResult& result, std::FILE* err) {
    // The disks on the catalogue this run did not export: never fewer than none.
    const size_t unchanged = result.disks - std::min(result.disks, result.exported);
    Write(err, "brevinor-export: " + std::to_string(result.disks) + " disks (" +
                   std::to_string(result.exported) + " exported, " + std::to_string(unchanged) +
                   " unchanged), " + std::to_string(result.pages) + " pages, " +
                   std::to_string(result.skipped) + " skipped, " + std::to_string(result.failed) +
                   " failed, " + std::to_string(result.troubled) + " with problems, site " +
                   SizeText(result.siteBytes) +
                   // The one line says that search is off too, and why.
                   (result.searchOff.empty()
                        ? ""
                        : "; search is off: " + pc::PrintableUtf8(result.searchOff)) +
                   "\n");
    // On a terminal the failures follow, each with its reason, then each
    // problem of a disk exported with problems; elsewhere the one line alone
    // (skipped.html lists them).
    if (!isatty(fileno(err))) return;
    for (const CatalogueOther& failure : result.failures)
        Write(err, "brevinor-export: " + pc::PrintableUtf8(failure.from) + ": " +
                       pc::PrintableUtf8(failure.reason) + "\n");
    for (const CatalogueDisk& disk : result.troubles)
        for (const std::string& problem : disk.problems)
            Write(err, "brevinor-export: " + pc::PrintableUtf8(disk.from) + ": " +
                           pc::PrintableUtf8(problem) + "\n");
}

// A path as a line of --list holds it: a backslash, a tab and a line break
// written as \\, \t, \n and \r, any other control byte as \xNN, so that
// the line is one disk's and the path is read back byte for byte.
std::string ListedPath(const std::string& path) {
    std::string listed;
    for (char c : path) {
        switch (c) {
        case '\\': listed += "\\\\"; break;
        case '\t': listed += "\\t"; break;
        case '\n': listed += "\\n"; break;
        case '\r': listed += "\\r"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
                listed += escape;
            } else {
                listed += c;
            }
        }
    }
    return listed;
}

}  // namespace

int RunCollectionCommand(const ExportCommandLine& line, std::FILE* out, std::FILE* err) {
    const CollectionRequest request{.collection = WithoutTrailingSlashes(line.collection),
                                    .site = WithoutTrailingSlashes(line.folder),
                                    .pagefind = line.pagefind,
                                    .catalogueOnly = line.catalogueOnly,
                                    .force = line.force,
                                    .eachCopy = line.eachCopy,
                                    .mono = line.mono,
                                    .program = line.program,
                                    .programFiles = line.programFiles,
                                    .codePage = line.codePage,
                                    .jobs = line.jobs,
                                    .mostSiteBytes = line.mostSiteBytes};
    std::string problem;
    auto fail = [&](int status) {
        Write(err, "brevinor-export: " + pc::Printable(problem, false) + "\n");
        return status;
    };
    if (line.mode == ExportMode::NameOf) {
        std::string name;
        bool notAnEntry = false;
        if (!NameOfEntry(request.collection, line.entry, name, notAnEntry, problem))
            return fail(notAnEntry ? kExportMissingExitStatus : kExportNoDiskExitStatus);
        Write(out, name + "\n");
        return 0;
    }
    if (line.mode == ExportMode::List) {
        std::vector<ListedDisk> disks;
        const ListError listed = ListDisks(request.collection, request.codePage, disks, problem);
        if (listed == ListError::CodePages) return fail(kExportUsageExitStatus);
        if (listed != ListError::None) return fail(kExportNoDiskExitStatus);
        for (const ListedDisk& disk : disks)
            Write(out, line.null ? disk.name + '\0' + disk.path + '\0'
                                 : disk.name + "\t" + ListedPath(disk.path) + "\n");
        return 0;
    }
    std::fflush(out);
    CollectionResult result = ExportCollection(request, err);
    problem = result.problem;
    if (result.error == CollectionError::Shelf) return fail(kExportNoDiskExitStatus);
    if (result.error == CollectionError::SiteIsShelf || result.error == CollectionError::CodePages)
        return fail(kExportUsageExitStatus);
    if (result.error == CollectionError::Site) return fail(kExportCannotWriteExitStatus);
    if (result.error == CollectionError::Busy) return fail(kExportBusyExitStatus);
    if (result.error == CollectionError::NoProgram) return fail(kExportNoProgramExitStatus);
    WriteSummary(result, err);
    return result.failed || result.troubled ? kExportMissingExitStatus : 0;
}

}  // namespace exporter
