/*
 * Turns an argument list into one check of a disk and an exit status. The arguments are read left
 * to right into a disk name, a code page and a listing switch; help, version and a bad argument
 * end the run at once. Then the disk is opened, the code page is loaded as the font, and the
 * checker runs over the opened settings. That order matters, because the checker quotes texts as
 * the font shows them. Findings go to the output stream, and everything about the run itself goes
 * to the error stream.
 */
#include "check/check_command.h"

#include <set>

#include "charset/code_page.h"
#include "check/disk_check.h"
#include "disks/disk_open.h"
#include "disks/disks_inside.h"
#include "pc/command_options.h"
#include "pc/settings.h"

namespace {

constexpr const char* kUsage =
    "usage: brevinor-check [OPTION]... [DISK]  (a folder, an archive or a FAT disk image; "
    "default: the current folder)";

constexpr const char* kHelp =
    "usage: brevinor-check [OPTION]... [DISK]\n"
    "Checks a brevinor disk as brevinor reads it: from !brevnor.1st, brevinor.mnu\n"
    "and brevinor.lpt through the target of every entry. Prints one line a problem,\n"
    "FILE:LINE: problem (or FILE: problem); on standard error the code page it read\n"
    "the disk in, then a summary.\n"
    "\n"
    "DISK is a folder (the current folder when left out), an archive or a FAT disk\n"
    "image, as brevinor takes it; set.zip//DISK2 names one disk of several inside,\n"
    "and cd.iso//GAMES/SET.ZIP//DISK2 one inside an archive or image inside it (at\n"
    "most 3 deep, the limits of 64 MiB and 16384 files counted over the chain).\n"
    "\n"
    "Options:\n"
    "  -h, --help         show this help and exit\n"
    "  -V, --version      show the version and exit\n"
    "      --list-disks   print the disks inside DISK, one a line, each as named\n"
    "                     after DISK// (nothing for a disk at its top), and exit\n"
    "  --codepage N, --codepage=N\n"
    "                     the code page the disk is shown in, as brevinor takes it\n"
    "                     (default: BREVINOR_CODEPAGE, else 437)\n"
    "  --                 end of the options\n"
    "\n"
    "Exit status:\n"
    "  0   the disk has no problems\n"
    "  1   the disk has problems\n"
    "  2   bad arguments\n"
    "  3   the check itself failed (out of memory)\n"
    "  66  the DISK cannot be opened (named on standard error with the reason)\n";

int UsageError(std::ostream& err, const std::string& problem) {
    err << "brevinor-check: " << problem << "\n" << kUsage << "\n";
    return kUsageError;
}

// The folder without the slashes at its end, which the file names add again.
std::string WithoutEndSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// A finding's file as the user can find it from where the command was run:
// in the folder, or as "old.zip:DISK1/BREVINOR.MNU" in an archive or image.
std::string AsGiven(const pc::MachineSettings& disk, const std::string& file) {
    // A disk held in memory has no folder on the host, so its name and a colon stand in front.
    if (disk.disk.memory) return disk.disk.name + ":" + file;
    const std::string& folder = disk.currentDirectory;
    // In "." the bare name already leads to the file, and an absolute name needs no folder. The
    // root gets its own case because joining with a slash would give "//file".
    if (folder == "." || file.empty() || file[0] == '/') return file;
    return folder == "/" ? "/" + file : folder + "/" + file;
}

std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// --list-disks: the disks inside, for a person or a shell's completion.
int ListDisks(const std::string& name, std::ostream& out, std::ostream& err) {
    std::vector<std::string> disks;
    std::string problem;
    if (!pc::DisksInside(name, disks, problem)) {
        err << "brevinor-check: " << Printable(problem, false) << "\n";
        return kDiskDoesNotOpen;
    }
    // The list is one disk a line: an empty name would print a blank line, and a name with a line
    // feed would read as two disks.
    for (const std::string& disk : disks)
        if (!disk.empty() && disk.find('\n') == std::string::npos) out << disk << "\n";
    return kDiskClean;
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
    std::vector<std::string> folders;
    bool options = true, listDisks = false;
    // The environment's value is the starting point and --codepage overwrites it. A value that is
    // no number is not refused until the disk is open, so --codepage can still replace it and
    // --help or --list-disks work regardless.
    int codePage = pc::SettingsFromEnvironment().codePage;
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // Has to come before the test for unknown options, which would otherwise take --codepage
        // as one of them.
        if (options && pc::IsOption(argument, "--codepage")) {
            std::string value, problem;
            if (!pc::OptionValue(arguments, at, "--codepage", value, problem))
                return UsageError(err, problem);
            if (!pc::ParseCodePageNumber(value, codePage))
                return UsageError(err,
                                  "--codepage takes the number of a code page, such as "
                                  "850, not " +
                                      Quoted(value));
        } else if (options && argument == "--list-disks") {
            listDisks = true;
        } else if (options && argument == "--") {
            // From here on a name such as "-old" is a disk, since each option branch tests this
            // flag first.
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            out << kHelp;
            return kDiskClean;
        } else if (options && (argument == "-V" || argument == "--version")) {
            out << "brevinor-check " << BREVINOR_VERSION << "\n";
            // A lone "-" has size 1, fails this test and is taken as a disk name.
            return kDiskClean;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            return UsageError(err, "unknown option " + Printable(argument, false));
        } else {
            folders.push_back(argument);
        }
    }
    if (folders.size() > 1) return UsageError(err, "one disk at most");
    pc::MachineSettings disk;
    std::string problem;
    // An empty name stands for no argument given, so an argument that is itself empty is refused
    // below rather than silently checking the current folder.
    std::string name = folders.empty() ? "" : WithoutEndSlashes(folders.front());
    if (!folders.empty() && name.empty()) return UsageError(err, "the disk's name is empty");
    if (listDisks) return ListDisks(name.empty() ? "." : name, out, err);
    pc::DiskOpenError why;
    if (!pc::OpenDisk(name, disk, problem, &why)) {
        err << "brevinor-check: " << Printable(problem, false) << "\n";
        return why == pc::DiskOpenError::OutOfMemory ? kCheckFailed : kDiskDoesNotOpen;
    }
    // Comes after the opening, so a disk that does not open ends with 66 even when the
    // environment's code page is bad.
    if (codePage == pc::kCodePageNoNumber)
        return UsageError(err, "BREVINOR_CODEPAGE takes the number of a code page, such as 850");
    if (!pc::LoadCodePage(codePage, problem)) return UsageError(err, Printable(problem, false));
    // The settings handed to the readers carry the same number as the font just loaded.
    disk.codePage = codePage;

    std::vector<Finding> findings = CheckDisk(disk);
    std::set<std::string> files;
    // Each finding is copied because its file is rewritten for the user. The set holds the
    // rewritten names, so three findings in two files end as "3 problems in 2 files".
    for (Finding finding : findings) {
        finding.file = AsGiven(disk, finding.file);
        files.insert(finding.file);
        out << FormatFinding(finding) << "\n";
    }
    // Pushes the findings out before anything is written to the error stream, so that on a shared
    // terminal the summary follows them.
    out.flush();
    // Which font the quoted texts and near misses were read in, then the
    // summary, which stays the last line.
    err << "read in code page " << codePage << "\n";
    if (findings.empty()) {
        err << "no problems\n";
        return kDiskClean;
    }
    err << Counted(findings.size(), "problem", "problems") << " in "
        << Counted(files.size(), "file", "files") << "\n";
    return kDiskHasProblems;
}
