#include "export/collection_command.h"

#include <unistd.h>

#include <cstdlib>

#include "charset/printable_text.h"
#include "collection/collection_catalogue.h"
#include "collection/collection_export.h"
#include "export/export_command.h"
#include "pc/settings.h"

namespace exporter {

namespace {

struct CollectionOptions {
    CollectionRequest request;
    std::string nameOfEntry;
    bool nameOf = false, list = false;
};

void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

std::string Usage() {
    return "usage: brevinor-export [OPTION]... --collection DIR -o SITE   "
           "(--help tells more)\n";
}

bool ParseOptions(const std::vector<std::string>& arguments, CollectionOptions& options,
                  std::string& problem) {
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        auto value = [&](std::string& into) {
            if (at + 1 >= arguments.size()) {
                problem = "option " + argument + " needs a value";
                return false;
            }
            into = arguments[++at];
            return true;
        };
        std::string text;
        if (argument == "--collection") {
            if (!value(options.request.collection)) return false;
        } else if (argument == "-o" || argument == "--output") {
            if (!value(options.request.site)) return false;
        } else if (argument == "--name-of") {
            if (!value(options.request.collection) || !value(options.nameOfEntry)) {
                problem = "--name-of takes DIR and ENTRY";
                return false;
            }
            options.nameOf = true;
        } else if (argument == "--list") {
            if (!value(options.request.collection)) return false;
            options.list = true;
        } else if (argument == "--catalogue-only") {
            options.request.catalogueOnly = true;
        } else if (argument == "--mono") {
            options.request.mono = true;
        } else if (argument == "--pagefind" || argument.compare(0, 11, "--pagefind=") == 0) {
            if (argument == "--pagefind") {
                if (!value(options.request.pagefind)) return false;
            } else {
                options.request.pagefind = argument.substr(11);
            }
            if (options.request.pagefind.empty()) {
                problem = "--pagefind names the pagefind program";
                return false;
            }
        } else if (argument == "-j" || argument == "--jobs" || argument.compare(0, 2, "-j") == 0 ||
                   argument.compare(0, 7, "--jobs=") == 0) {
            if (argument == "-j" || argument == "--jobs") {
                if (!value(text)) return false;
            } else {
                text = argument.substr(argument[1] == 'j' ? 2 : 7);
            }
            char* end = nullptr;
            long jobs = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end || jobs < 1 || jobs > 1024) {
                problem = "-j takes a number of workers from 1 to 1024";
                return false;
            }
            options.request.jobs = static_cast<int>(jobs);
        } else if (argument == "--codepage" || argument.compare(0, 11, "--codepage=") == 0) {
            if (argument == "--codepage") {
                if (!value(text)) return false;
            } else {
                text = argument.substr(11);
            }
            if (!pc::ParseCodePageNumber(text, options.request.codePage)) {
                problem = "--codepage takes the number of a code page, such as 850";
                return false;
            }
        } else {
            problem = "unknown option for a collection " + pc::Printable(argument, false);
            return false;
        }
    }
    if (options.request.collection.empty()) {
        problem = "--collection DIR names the collection's folder";
        return false;
    }
    if (!options.nameOf && !options.list && options.request.site.empty()) {
        problem = "-o SITE names where the collection's site goes";
        return false;
    }
    while (options.request.collection.size() > 1 && options.request.collection.back() == '/')
        options.request.collection.pop_back();
    while (options.request.site.size() > 1 && options.request.site.back() == '/') options.request.site.pop_back();
    return true;
}

// The one line a collection ends with, and on a terminal each failure after it.
void WriteSummary(const CollectionResult& result, std::FILE* err) {
    Write(err, "brevinor-export: " + std::to_string(result.disks) + " disks (" +
                   std::to_string(result.exported) + " exported, " +
                   std::to_string(result.disks - result.exported) + " unchanged), " +
                   std::to_string(result.pages) + " pages, " + std::to_string(result.skipped) +
                   " skipped, " + std::to_string(result.failed) + " failed, site " +
                   SizeText(result.siteBytes) +
                   // The one line says that search is off too, and why.
                   (result.searchOff.empty()
                        ? ""
                        : "; search is off: " + pc::Printable(result.searchOff, false)) +
                   "\n");
    // On a terminal the failures follow, each with its reason; elsewhere the
    // one line alone (skipped.html lists them).
    if (!isatty(fileno(err))) return;
    for (const CatalogueOther& failure : result.failures)
        Write(err, "brevinor-export: " + pc::Printable(failure.from, false) + ": " +
                       pc::Printable(failure.reason, false) + "\n");
}

}  // namespace

bool AsksForCollection(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
        if (argument == "--") return false;
        if (argument == "--collection" || argument == "--catalogue-only" ||
            argument == "--name-of" || argument == "--list")
            return true;
    }
    return false;
}

int RunCollectionCommand(const std::vector<std::string>& arguments, std::FILE* out,
                         std::FILE* err) {
    CollectionOptions options;
    std::string problem;
    if (!ParseOptions(arguments, options, problem)) {
        Write(err, "brevinor-export: " + problem + "\n" + Usage());
        return kExportUsageExitStatus;
    }
    auto fail = [&](int status) {
        Write(err, "brevinor-export: " + pc::Printable(problem, false) + "\n");
        return status;
    };
    const CollectionRequest& request = options.request;
    if (options.nameOf) {
        std::string name;
        bool notAnEntry = false;
        if (!NameOfEntry(request.collection, options.nameOfEntry, name, notAnEntry, problem))
            return fail(notAnEntry ? kExportMissingExitStatus : kExportNoDiskExitStatus);
        Write(out, name + "\n");
        return 0;
    }
    if (options.list) {
        std::vector<ListedDisk> disks;
        if (!ListDisks(request.collection, request.codePage, disks, problem))
            return fail(kExportNoDiskExitStatus);
        for (const ListedDisk& disk : disks) Write(out, disk.name + "\t" + disk.path + "\n");
        return 0;
    }
    std::fflush(out);
    CollectionResult result = ExportCollection(request, err);
    problem = result.problem;
    if (result.error == CollectionError::Shelf) return fail(kExportNoDiskExitStatus);
    if (result.error == CollectionError::Site) return fail(kExportCannotWriteExitStatus);
    WriteSummary(result, err);
    return result.failed ? kExportMissingExitStatus : 0;
}

}  // namespace exporter
