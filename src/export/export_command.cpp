#include "export/export_command.h"

#include "charset/printable_text.h"
#include "export/collection_command.h"
#include "pc/settings.h"
#include "site/disk_export.h"

namespace exporter {

namespace {


void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

std::string HelpText() {
    return "usage: brevinor-export [OPTION]... DISK -o FOLDER\n"
           "   or: brevinor-export [OPTION]... --collection DIR -o SITE [-j N] [--catalogue-only]\n"
           "   or: brevinor-export --name-of DIR ENTRY | --list DIR\n"
           "Writes the disk as a static web site: a page for each menu and text the\n"
           "program can reach from its opening text, the printer menu of each text\n"
           "(print-PAGE), index.html (the opening text), brevinor.css and brevinor.js.\n"
           "With Pagefind (the npm package pagefind) the texts can be searched: the\n"
           "export runs pagefind over FOLDER once the pages are written, its index goes\n"
           "into FOLDER/pagefind/ and every page gets a search box (\"/\" focuses it)\n"
           "whose results open a text at the row where the words stand. Without it the\n"
           "export says once that search is off and the pages have no box.\n"
           "Running it again over FOLDER replaces what it wrote there before and\n"
           "nothing else; it refuses (exit 73) to replace a file it did not write, or\n"
           "anything but a file, unless --force is given.\n"
           "\n"
           "DISK is as brevinor takes it: a folder, an archive or a FAT disk image;\n"
           "set.zip//DISK2 names one disk of several inside an archive or image.\n"
           "\n"
           "Options:\n"
           "  -o FOLDER          where the site goes (made if missing)\n"
           "      --mono         the screens of a monochrome display\n"
           "      --codepage N, --codepage=N\n"
           "                     the disk's bytes in code page N, as brevinor takes it\n"
           "      --force        replace what FOLDER holds under the site's names, even\n"
           "                     files, links or FIFOs the export did not write\n"
           "      --pagefind PATH, --pagefind=PATH\n"
           "                     the pagefind program to index the texts with; else the\n"
           "                     one BREVINOR_PAGEFIND names, else pagefind on PATH\n"
           "      --in-collection\n"
           "                     a disk of a collection (SITE/NAME): its pages search\n"
           "                     the collection's index (SITE/pagefind), made by the\n"
           "                     collection's --catalogue-only run, and it makes none\n"
           "      --collection DIR\n"
           "                     every disk under DIR (a folder, an archive or a FAT image;\n"
           "                     folders that are no disk are walked in turn) its own site in\n"
           "                     SITE/NAME, and a catalogue of them: SITE/index.html, with the\n"
           "                     entries that hold no disk or fail in SITE/skipped.html. Run\n"
           "                     again, it exports only the disks whose bytes changed and\n"
           "                     takes away the sites of disks that are gone\n"
           "  -j N, --jobs=N     N worker processes for a collection (default: the cores)\n"
           "      --catalogue-only\n"
           "                     with --collection: export no disk, write the catalogue of\n"
           "                     the sites already in SITE (each made by\n"
           "                     brevinor-export DISK -o SITE/NAME)\n"
           "      --name-of DIR ENTRY\n"
           "                     print the NAME the collection DIR gives ENTRY: its path in\n"
           "                     DIR in lower case, '/' as '-', other characters but\n"
           "                     letters, digits, '-', '_' and '.' as '_'; names that come\n"
           "                     out the same get '-' and 8 hex digits of a hash of the path\n"
           "      --list DIR     print NAME, a tab and the path of each disk of DIR, a line\n"
           "                     each: what brevinor-export PATH -o SITE/NAME exports\n"
           "  -h, --help         show this help and exit\n"
           "  -V, --version      show the version and exit\n"
           "  --                 end of the options\n"
           "\n"
           "A target that does not open, one outside the disk or one whose page would\n"
           "weigh more than 2 MB gets a page saying why; the export then lists them on\n"
           "standard error.\n"
           "\n"
           "Exit status:\n"
           "  0   every page was exported\n"
           "  1   some targets got a page saying why they were not (listed); for a\n"
           "      collection, a disk failed (listed, and in SITE/skipped.html)\n"
           "  2   a bad command line or code page\n"
           "  66  the DISK cannot be opened (for want of memory too), or DIR read\n"
           "  70  memory ran out once the disk was open\n"
           "  73  FOLDER not written, or holding what the export did not write under\n"
           "      the site's names, without --force\n";
}

// The exit status of an export: its error's, else whether every target opened.
int ExitStatusOf(const DiskExportResult& result) {
    switch (result.error) {
    case DiskExportError::None: return result.failures.empty() ? 0 : kExportMissingExitStatus;
    case DiskExportError::CodePage: return kExportUsageExitStatus;
    case DiskExportError::Disk: return kExportNoDiskExitStatus;
    case DiskExportError::Folder:
    case DiskExportError::Foreign: return kExportCannotWriteExitStatus;
    }
    return kExportCannotWriteExitStatus;
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    if (AsksForCollection(arguments)) return RunCollectionCommand(arguments, out, err);
    DiskExportRequest request;
    bool haveDisk = false;
    auto usage = [&](const std::string& why) {
        Write(err,
              "brevinor-export: " + why +
                  "\nusage: brevinor-export [OPTION]... DISK -o FOLDER   (--help tells more)\n");
        return kExportUsageExitStatus;
    };
    bool options = true;  // until "--": after it every argument is the DISK
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (!options || argument.empty() || argument[0] != '-' || argument == "-") {
            if (haveDisk) return usage("one DISK at most");
            request.disk = argument;
            haveDisk = true;
        } else if (argument == "--") {
            options = false;
        } else if (argument.compare(0, 11, "--codepage=") == 0) {
            if (!pc::ParseCodePageNumber(argument.substr(11), request.codePage))
                return usage("--codepage takes the number of a code page, such as 850");
        } else if (argument.compare(0, 11, "--pagefind=") == 0) {
            request.pagefind = argument.substr(11);
            if (request.pagefind.empty()) return usage("--pagefind names the pagefind program");
        } else if (argument == "-h" || argument == "--help") {
            Write(out, HelpText());
            return 0;
        } else if (argument == "-V" || argument == "--version") {
            Write(out, std::string("brevinor-export ") + BREVINOR_VERSION + "\n");
            return 0;
        } else if (argument == "-o" || argument == "--output" || argument == "--codepage" ||
                   argument == "--pagefind") {
            if (at + 1 >= arguments.size()) return usage("option " + argument + " needs a value");
            if (argument == "--pagefind") {
                request.pagefind = arguments[++at];
                if (request.pagefind.empty()) return usage("--pagefind names the pagefind program");
            } else if (argument == "--codepage") {
                if (!pc::ParseCodePageNumber(arguments[++at], request.codePage))
                    return usage("--codepage takes the number of a code page, such as 850");
            } else {
                request.folder = arguments[++at];
            }
        } else if (argument == "--mono") {
            request.mono = true;
        } else if (argument == "--force") {
            request.force = true;
        } else if (argument == "--in-collection") {
            request.inCollection = true;
        } else {
            return usage("unknown option " + pc::Printable(argument, false));
        }
    }
    if (!haveDisk) return usage("name the DISK to export");
    if (request.folder.empty()) return usage("-o FOLDER names where the site goes");

    DiskExportResult result = ExportDisk(request);
    if (result.error != DiskExportError::None) {
        Write(err, "brevinor-export: " + result.problem + "\n");
        return ExitStatusOf(result);
    }
    if (!result.searchOff.empty())
        Write(err, "brevinor-export: search is off: " + result.searchOff + "\n");
    for (const TargetFailure& failure : result.failures)
        Write(err, "brevinor-export: " + failure.target + ": " + failure.reason + "\n");
    return ExitStatusOf(result);
}

}  // namespace exporter
