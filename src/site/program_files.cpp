#include "site/program_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/sample_disk.h"
#include "disks/disk_reading.h"
#include "output/whole_file.h"

namespace exporter {

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether the folder holds a build of the program.
bool HoldsProgram(const std::string& folder) {
    struct stat info;
    for (const char* name : kProgramNeeds)
        if (stat((folder + "/" + name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return true;
}

std::string Missing(const std::string& folder) {
    return folder + " holds no build of the program (brevinor.js, brevinor.wasm, index.html)";
}

// A name the page can fetch and the program's file system can hold as it is:
// printable ASCII, nothing hidden.
bool NameForPage(const std::string& name) {
    if (name.empty() || name[0] == '.') return false;
    for (char c : name)
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~')
            return false;
    return true;
}

// The names of the regular files and folders in the folder, sorted; anything
// else left out, and links too unless followed (follow).
bool ListFolder(const std::string& folder, bool follow, std::vector<std::string>& files,
                std::vector<std::string>& folders, std::string& problem) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        problem = "cannot read " + folder + ": " + std::strerror(errno);
        return false;
    }
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat info;
        const std::string path = folder + "/" + name;
        if (!NameForPage(name) ||
            (follow ? stat(path.c_str(), &info) : lstat(path.c_str(), &info)) != 0)
            continue;
        if (S_ISREG(info.st_mode)) files.push_back(name);
        if (S_ISDIR(info.st_mode)) folders.push_back(name);
    }
    closedir(dir);
    std::sort(files.begin(), files.end());
    std::sort(folders.begin(), folders.end());
    return true;
}

// The folder a disk's copy leaves out, by its device and inode.
struct LeftOut {
    dev_t device = 0;
    ino_t inode = 0;
    bool any = false;
    bool Is(const std::string& path) const {
        struct stat info;
        return any && lstat(path.c_str(), &info) == 0 && info.st_dev == device &&
               info.st_ino == inode;
    }
};

// A folder disk's files, below it too, as "path/name" from its top, within the
// limits of a disk.
bool CopyFolder(const std::string& top, const std::string& below, const LeftOut& leaveOut,
                std::vector<SiteFile>& files, pc::DiskBudget& budget, std::string& problem) {
    const std::string folder = below.empty() ? top : top + "/" + below;
    std::vector<std::string> names, folders;
    if (!ListFolder(folder, false, names, folders, problem)) return false;
    for (const std::string& name : names) {
        const std::string path = below.empty() ? name : below + "/" + name;
        SiteFile file{std::string(kProgramFolder) + "/" + kProgramDiskFolder + "/" + path, ""};
        if (budget.files == 0 || !ReadWholeFile(folder + "/" + name, file.bytes, budget.bytes)) {
            problem = budget.files == 0 ? top + " holds more files than a disk may"
                                        : "cannot read " + folder + "/" + name +
                                              " (or it passes the 64 MiB a disk may hold)";
            return false;
        }
        budget.Take(file.bytes.size(), 1);
        files.push_back(std::move(file));
    }
    for (const std::string& name : folders) {
        if (leaveOut.Is(folder + "/" + name)) continue;
        if (!CopyFolder(top, below.empty() ? name : below + "/" + name, leaveOut, files, budget,
                        problem))
            return false;
    }
    return true;
}

// A string of JSON, a control character as \u00XX.
std::string JsonString(const std::string& text) {
    std::string json = "\"";
    for (char c : text) {
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
            json += escape;
            continue;
        }
        if (c == '"' || c == '\\') json += '\\';
        json += c;
    }
    return json + "\"";
}

// The real path of a file the user named, a link followed; the path itself
// where it has none.
std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string found = real;
    std::free(real);
    return found;
}

}  // namespace

std::string FindProgramFiles(const std::string& named, std::string& why) {
    if (!named.empty()) {
        if (HoldsProgram(named)) return named;
        why = "--program-files: " + Missing(named);
        return "";
    }
    const char* chosen = std::getenv("BREVINOR_PROGRAM");
    if (chosen && *chosen) {
        if (HoldsProgram(chosen)) return chosen;
        why = "BREVINOR_PROGRAM: " + Missing(chosen);
        return "";
    }
    // A build's own first: a program run from its build takes the program built
    // beside it, not an older one installed.
    const std::string beside = ProgramFolder();
    if (!beside.empty() && HoldsProgram(beside + "/web-program")) return beside + "/web-program";
    if (HoldsProgram(BREVINOR_PROGRAM_FILES)) return BREVINOR_PROGRAM_FILES;
    why =
        std::string("the program for a web browser is neither built (make web) nor installed in ") +
        BREVINOR_PROGRAM_FILES + " (--program-files DIR or BREVINOR_PROGRAM names one)";
    return "";
}

bool ReadProgramFiles(const std::string& folder, std::vector<SiteFile>& files,
                      std::string& problem) {
    // The install's files may be links (a packager's), and are followed.
    std::vector<std::string> names, folders;
    if (!ListFolder(folder, true, names, folders, problem)) return false;
    std::string index;
    for (const std::string& name : names) {
        SiteFile file{std::string(kProgramFolder) + "/" + name, ""};
        if (!ReadWholeFile(RealPath(folder + "/" + name), file.bytes)) {
            problem = "cannot read " + folder + "/" + name;
            return false;
        }
        if (name == "index.html") index = file.bytes;
        files.push_back(std::move(file));
    }
    // The program's page is its own page from the site's top: its files are
    // found in the program's folder, and it names the disk to open at once.
    const size_t head = index.find("<head>"), body = index.find("<body>");
    if (head == std::string::npos || body == std::string::npos) {
        problem = folder + "/index.html is not the program's page";
        return false;
    }
    std::string page = index;
    page.replace(body, 6, std::string("<body data-disk=\"") + kProgramDiskList + "\">");
    page.insert(head + 6, std::string("\n<base href=\"") + kProgramFolder + "/\">");
    files.push_back({kProgramPage, page});
    return true;
}

bool ReadDiskCopy(const std::string& disk, const std::string& leaveOut, int codePage, bool mono,
                  std::vector<SiteFile>& files, std::string& problem) {
    const std::string shown = disk.empty() ? "." : disk;
    const size_t mark = disk.find("//");
    std::string open;  // the disk from the copy's folder: "" for the folder itself
    pc::DiskBudget budget;
    const size_t first = files.size();
    if (IsFolder(shown)) {
        LeftOut site;
        struct stat info;
        if (stat(leaveOut.c_str(), &info) == 0) site = {info.st_dev, info.st_ino, true};
        if (!CopyFolder(shown, "", site, files, budget, problem)) return false;
    } else {
        const std::string outer = mark == std::string::npos ? disk : disk.substr(0, mark);
        std::string name =
            outer.substr(outer.rfind('/') == std::string::npos ? 0 : outer.rfind('/') + 1);
        if (!NameForPage(name)) name = "disk";
        SiteFile file{std::string(kProgramFolder) + "/" + kProgramDiskFolder + "/" + name, ""};
        if (!ReadWholeFile(RealPath(outer), file.bytes)) {
            problem = "cannot read " + outer + " for the program (or it passes 64 MiB)";
            return false;
        }
        open = name + (mark == std::string::npos ? "" : disk.substr(mark));
        files.push_back(std::move(file));
    }
    const size_t prefix = std::strlen(kProgramFolder) + std::strlen(kProgramDiskFolder) + 2;
    std::string list;
    for (size_t index = first; index < files.size(); ++index)
        list +=
            std::string(list.empty() ? "" : ",\n  ") + JsonString(files[index].name.substr(prefix));
    files.push_back({std::string(kProgramFolder) + "/" + kProgramDiskList,
                     "{\n\"folder\": " + JsonString(std::string(kProgramDiskFolder) + "/") +
                         ",\n\"open\": " + JsonString(open) + ",\n\"codePage\": " +
                         std::to_string(codePage) + ",\n\"mono\": " + (mono ? "true" : "false") +
                         ",\n\"files\": [\n  " + list + "\n]\n}\n"});
    return true;
}

}  // namespace exporter
