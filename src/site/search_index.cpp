#include "site/search_index.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "output/whole_file.h"
#include "pc/child_process.h"
#include "web/search_box.h"

namespace exporter {

namespace {

// The files of a folder tree, not following links: their paths under it.
std::vector<std::string>* treeFiles = nullptr;
size_t treeRoot = 0;
int NoteFile(const char* path, const struct stat* info, int type, struct FTW*) {
    if (type == FTW_F && S_ISREG(info->st_mode)) treeFiles->push_back(path + treeRoot);
    return 0;
}
int RemoveOne(const char* path, const struct stat*, int type, struct FTW*) {
    if (type == FTW_DP)
        rmdir(path);
    else
        unlink(path);
    return 0;
}
void RemoveTree(const std::string& path) {
    nftw(path.c_str(), RemoveOne, 16, FTW_DEPTH | FTW_PHYS);
}

// How long pagefind may take over a site before it is stopped and the site
// goes without its search.
constexpr int kPagefindMinutes = 10;

// A path as seen from any folder (pagefind runs in a folder of its own); a
// bare name is one in our folder, as a path names it.
std::string FromAnywhere(const std::string& path) {
    if (path.empty() || path[0] == '/') return path;
    char* here = getcwd(nullptr, 0);
    if (!here) return path;
    std::string whole = std::string(here) + "/" + path;
    std::free(here);
    return whole;
}

// The first line of what pagefind said, for the reason search is off.
std::string FirstLine(const std::string& path) {
    std::string bytes, line;
    if (!ReadWholeFile(path, bytes)) return "";
    std::istringstream lines(bytes);
    while (std::getline(lines, line))
        if (line.find_first_not_of(" \t\r") != std::string::npos) break;
    std::string shown;
    for (char c : line)
        if (static_cast<unsigned char>(c) >= ' ' && c != 0x7F && shown.size() < 200) shown += c;
    return shown;
}

}  // namespace

std::string FindPagefind(const std::string& named, std::string& why) {
    if (!named.empty()) {
        if (!pc::FindProgram(FromAnywhere(named)).empty()) return named;
        why = "--pagefind names no program: " + named;
        return "";
    }
    const char* chosen = std::getenv("BREVINOR_PAGEFIND");
    if (chosen && *chosen) {
        if (!pc::FindProgram(FromAnywhere(chosen)).empty()) return chosen;
        why = std::string("BREVINOR_PAGEFIND names no program: ") + chosen;
        return "";
    }
    std::string found = pc::FindProgram("pagefind");
    if (!found.empty()) return found;
    why = "no pagefind on PATH (--pagefind PATH or BREVINOR_PAGEFIND names one)";
    return "";
}

void RemoveSearchLeftovers(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> left;
    const size_t prefix = std::strlen(kSearchWorkPrefix);
    while (dirent* entry = readdir(dir))
        if (!std::strncmp(entry->d_name, kSearchWorkPrefix, prefix)) left.push_back(entry->d_name);
    closedir(dir);
    for (const std::string& name : left) {
        struct stat info;
        const std::string path = folder + "/" + name;
        if (lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) RemoveTree(path);
    }
}

bool KeepSearchIndex(SiteFolder& output, bool pagesChanged) {
    return !pagesChanged && !output.Forced() && output.KeepFolder(kSearchFolder);
}

SearchIndex WriteSearchIndex(SiteFolder& output, const std::string& folder,
                             const std::string& pages, const std::string& pagefind,
                             std::string& problem) {
    std::string work = folder + "/" + kSearchWorkPrefix + "XXXXXX";
    if (!mkdtemp(work.data())) {
        problem = "cannot make a folder for the index: " + std::string(std::strerror(errno));
        return SearchIndex::Off;
    }
    work = FromAnywhere(work);
    std::string bundle = work + "/bundle", log = work + "/said";
    int said = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (said < 0) {
        problem = "cannot make a file for what pagefind says: " + std::string(std::strerror(errno));
        RemoveTree(work);
        return SearchIndex::Off;
    }
    pc::ChildOptions options;
    options.output = said;
    options.error = said;
    options.folder = work;
    options.deadlineMilliseconds = kPagefindMinutes * 60 * 1000;
    pc::ChildProcess child =
        pc::SpawnProgram({FromAnywhere(pagefind), "--site", FromAnywhere(folder), "--glob", pages,
                          "--output-path", bundle, "--quiet"},
                         options);
    close(said);
    const pc::ChildEnd end = child.Wait();
    if (end != pc::ChildEnd{pc::ChildEndKind::Exited, 0}) {
        std::string first = end.kind == pc::ChildEndKind::NotStarted ? "" : FirstLine(log);
        switch (end.kind) {
        case pc::ChildEndKind::NotStarted:
            problem = "cannot run " + pagefind + ": " + std::strerror(end.number);
            break;
        case pc::ChildEndKind::Exited:
            problem = pagefind + " failed (exit " + std::to_string(end.number) + ")";
            break;
        case pc::ChildEndKind::Signalled:
            problem = pagefind + " ended by signal " + std::to_string(end.number);
            break;
        case pc::ChildEndKind::KilledAtDeadline:
            problem = pagefind + " took longer than " + std::to_string(kPagefindMinutes) +
                      " minutes, and was stopped";
            break;
        }
        if (!first.empty()) problem += ": " + first;
        RemoveTree(work);
        return SearchIndex::Off;
    }
    std::vector<std::string> files;
    treeFiles = &files;
    treeRoot = bundle.size() + 1;
    nftw(bundle.c_str(), NoteFile, 16, FTW_PHYS);
    treeFiles = nullptr;
    // Pagefind's own search interfaces (pagefind-ui.js and the like, some
    // 430 kB) are not the box's: the index and the script that reads it alone.
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const std::string& file) {
                                   return file.find('/') == std::string::npos &&
                                          (file.find("-ui.") != std::string::npos ||
                                           file == "pagefind-highlight.js");
                               }),
                files.end());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        problem = pagefind + " made no index";
        RemoveTree(work);
        return SearchIndex::Off;
    }
    std::string foreign;
    for (const std::string& file : files)
        if (!output.Forced() && output.Foreign(std::string(kSearchFolder) + "/" + file))
            foreign += (foreign.empty() ? "" : ", ") + std::string(kSearchFolder) + "/" + file;
    if (!foreign.empty()) {
        problem = folder + " holds what the export did not write: " + foreign +
                  " (--force replaces them)";
        RemoveTree(work);
        return SearchIndex::Refused;
    }
    for (const std::string& file : files) {
        std::string bytes;
        if (!ReadWholeFile(bundle + "/" + file, bytes)) {
            problem = "cannot read the index's " + file;
            RemoveTree(work);
            return SearchIndex::Refused;
        }
        if (!output.Write(std::string(kSearchFolder) + "/" + file, bytes, problem)) {
            RemoveTree(work);
            return SearchIndex::Refused;
        }
    }
    RemoveTree(work);
    return SearchIndex::Written;
}

}  // namespace exporter
