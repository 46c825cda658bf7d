#include "check/check_command.h"

#include <sys/stat.h>

#include <set>

#include "check/disk_check.h"

namespace {

constexpr const char* kUsage =
    "usage: brevinor-check [DIR]  (the disk's folder; default: the current one)";

int UsageError(std::ostream& err, const std::string& problem) {
    err << "brevinor-check: " << problem << "\n" << kUsage << "\n";
    return kUsageError;
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The folder without the slashes at its end, which the file names add again.
std::string WithoutEndSlashes(std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

// A finding's file as the user can open it from where the command was run.
std::string AsGiven(const std::string& folder, const std::string& file) {
    if (folder == "." || file.empty() || file[0] == '/') return file;
    return folder == "/" ? "/" + file : folder + "/" + file;
}

std::string Counted(size_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

int RunCheckCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err) {
    std::vector<std::string> folders;
    bool options = true;
    for (const std::string& argument : arguments) {
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            out << kUsage << "\n";
            return kDiskClean;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            return UsageError(err, "unknown option " + Printable(argument, false));
        } else {
            folders.push_back(argument);
        }
    }
    if (folders.size() > 1) return UsageError(err, "one folder at most");
    std::string folder = WithoutEndSlashes(folders.empty() ? "." : folders.front());
    if (folder.empty() || !IsFolder(folder))
        return UsageError(err, Printable(folder, false) + ": not a folder");

    std::vector<Finding> findings = CheckDisk(folder);
    std::set<std::string> files;
    for (Finding finding : findings) {
        finding.file = AsGiven(folder, finding.file);
        files.insert(finding.file);
        out << FormatFinding(finding) << "\n";
    }
    out.flush();
    if (findings.empty()) {
        err << "no problems\n";
        return kDiskClean;
    }
    err << Counted(findings.size(), "problem", "problems") << " in "
        << Counted(files.size(), "file", "files") << "\n";
    return kDiskHasProblems;
}
