#include "export/export_command.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "charset/code_page.h"
#include "charset/printable_text.h"
#include "disks/disk_open.h"
#include "export/site_assets.h"
#include "export/site_pages.h"
#include "pc/settings.h"

namespace exporter {

namespace {

// What the last export wrote, one name a line: the next one removes those.
constexpr const char* kManifest = ".brevinor-export";

void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

bool WriteFile(const std::string& path, const std::string& bytes, std::string& problem) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        problem = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

// Removes what the last export into the folder wrote, by its list: plain names only.
void RemoveLastExport(const std::string& folder) {
    std::ifstream manifest(folder + "/" + kManifest);
    std::string name;
    while (std::getline(manifest, name))
        if (!name.empty() && name.find('/') == std::string::npos && name[0] != '.')
            std::remove((folder + "/" + name).c_str());
}

std::string HelpText() {
    return "usage: brevinor-export [OPTION]... DISK -o FOLDER\n"
           "Writes the disk as a static web site: a page for each menu and text the\n"
           "program can reach from its opening text, index.html (the opening text),\n"
           "brevinor.css and brevinor.js. Running it again over FOLDER replaces what it\n"
           "wrote there before and nothing else.\n"
           "\n"
           "Options:\n"
           "  -o FOLDER          where the site goes (made if missing)\n"
           "      --mono         the screens of a monochrome display\n"
           "      --codepage N   the disk's bytes in DOS code page N\n"
           "  -h, --help         show this help and exit\n"
           "  -V, --version      show the version and exit\n"
           "\n"
           "A target that does not open gets a page saying why; the export then lists\n"
           "them on standard error and exits 1. Bad input exits 2 (command line), 66 (a\n"
           "DISK that does not open) or 73 (FOLDER not written).\n";
}

}  // namespace

int RunExportCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    std::string folder, disk, problem;
    bool haveDisk = false, mono = false;
    int codePage = 0;
    auto usage = [&](const std::string& why) {
        Write(err, "brevinor-export: " + why +
                       "\nusage: brevinor-export [OPTION]... DISK -o FOLDER   (--help tells more)\n");
        return kExportUsageExitStatus;
    };
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        if (argument == "-h" || argument == "--help") {
            Write(out, HelpText());
            return 0;
        } else if (argument == "-V" || argument == "--version") {
            Write(out, std::string("brevinor-export ") + BREVINOR_VERSION + "\n");
            return 0;
        } else if (argument == "-o" || argument == "--output" || argument == "--codepage") {
            if (at + 1 >= arguments.size()) return usage("option " + argument + " needs a value");
            if (argument == "--codepage") {
                if (!pc::ParseCodePageNumber(arguments[++at], codePage))
                    return usage("--codepage takes the number of a code page, such as 850");
            } else {
                folder = arguments[++at];
            }
        } else if (argument == "--mono") {
            mono = true;
        } else if (argument.size() > 1 && argument[0] == '-') {
            return usage("unknown option " + pc::Printable(argument, false));
        } else if (haveDisk) {
            return usage("one DISK at most");
        } else {
            disk = argument;
            haveDisk = true;
        }
    }
    if (!haveDisk) return usage("name the DISK to export");
    if (folder.empty()) return usage("-o FOLDER names where the site goes");

    Export site;
    site.settings = pc::SettingsFromEnvironment(mono ? pc::DisplayChoice::Monochrome
                                                     : pc::DisplayChoice::Colour);
    if (codePage) site.settings.codePage = codePage;
    for (std::string& destination : site.settings.printerDestinations) destination = "/dev/null";
    auto fail = [&](int status) {
        Write(err, "brevinor-export: " + pc::Printable(problem, false) + "\n");
        return status;
    };
    if (!pc::LoadCodePage(site.settings.codePage, problem)) return fail(kExportUsageExitStatus);
    if (!pc::OpenDisk(disk, site.settings, problem)) return fail(kExportNoDiskExitStatus);
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        problem = "cannot make " + folder + ": " + std::strerror(errno);
        return fail(kExportCannotWriteExitStatus);
    }

    std::vector<std::string> pages = MakeSite(site);

    RemoveLastExport(folder);
    std::string manifest;
    auto put = [&](const std::string& name, const std::string& bytes) {
        manifest += name + "\n";
        return WriteFile(folder + "/" + name, bytes, problem);
    };
    bool written = put(kStyleSheet, StyleSheet()) && put(kScript, Script());
    for (size_t index = 0; written && index < site.pages.size(); ++index)
        written = put(site.pages[index].fileName, pages[index]);
    if (written) written = WriteFile(folder + "/" + kManifest, manifest, problem);
    if (!written) return fail(kExportCannotWriteExitStatus);
    for (const std::string& failure : site.failures) Write(err, "brevinor-export: " + failure + "\n");
    return site.failures.empty() ? 0 : kExportMissingExitStatus;
}

}  // namespace exporter
