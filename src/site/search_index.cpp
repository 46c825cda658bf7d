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

namespace {

// One bundle of pagefind's, made in the work folder: where it is and its files.
struct Bundle {
    std::string path, folder;
    std::vector<std::string> files;
};

// Runs pagefind over the pages of the site in folder that pages names, its
// bundle into bundle: false where it fails or makes nothing (problem says why).
bool RunPagefind(const std::string& folder, const std::string& pages, const std::string& pagefind,
                 const std::string& work, Bundle& bundle, std::string& problem) {
    const std::string log = work + "/said";
    int said = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (said < 0) {
        problem = "cannot make a file for what pagefind says: " + std::string(std::strerror(errno));
        return false;
    }
    pc::ChildOptions options;
    options.output = said;
    options.error = said;
    options.folder = work;
    options.deadlineMilliseconds = kPagefindMinutes * 60 * 1000;
    pc::ChildProcess child =
        pc::SpawnProgram({FromAnywhere(pagefind), "--site", FromAnywhere(folder), "--glob", pages,
                          "--output-path", bundle.path, "--quiet"},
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
        return false;
    }
    treeFiles = &bundle.files;
    treeRoot = bundle.path.size() + 1;
    nftw(bundle.path.c_str(), NoteFile, 16, FTW_PHYS);
    treeFiles = nullptr;
    // Pagefind's own search interfaces (pagefind-ui.js and the like, some
    // 430 kB) are not the box's: the index and the script that reads it alone.
    bundle.files.erase(std::remove_if(bundle.files.begin(), bundle.files.end(),
                                      [](const std::string& file) {
                                          return file.find('/') == std::string::npos &&
                                                 (file.find("-ui.") != std::string::npos ||
                                                  file == "pagefind-highlight.js");
                                      }),
                       bundle.files.end());
    std::sort(bundle.files.begin(), bundle.files.end());
    if (bundle.files.empty()) {
        problem = pagefind + " made no index";
        return false;
    }
    return true;
}

// The script that names the shares after the first, from the first's folder.
std::string PartsScript(const std::vector<SearchPart>& parts) {
    std::string list;
    for (size_t n = 1; n < parts.size(); ++n)
        list += std::string(n > 1 ? ", " : "") + "\"" +
                parts[n].folder.substr(std::strlen(kSearchFolder) + 1) + "/\"";
    return "window.brevinorSearchParts = [" + list + "];\n";
}

// One run of pagefind: the glob of the pages it reads, the folder of the site
// its bundle goes into.
struct PagefindRun {
    std::string pages, folder;
};

// Runs pagefind for each run in turn, then writes every bundle (and the list of
// shares, where there is one) into the site through output.
SearchIndex WriteBundles(SiteFolder& output, const std::string& folder,
                         const std::vector<PagefindRun>& runs, const std::string& partsScript,
                         const std::string& pagefind, std::string& problem) {
    std::string work = folder + "/" + kSearchWorkPrefix + "XXXXXX";
    if (!mkdtemp(work.data())) {
        problem = "cannot make a folder for the index: " + std::string(std::strerror(errno));
        return SearchIndex::Off;
    }
    work = FromAnywhere(work);
    std::vector<Bundle> bundles;
    for (size_t n = 0; n < runs.size(); ++n) {
        bundles.push_back({work + "/bundle-" + std::to_string(n + 1), runs[n].folder, {}});
        if (!RunPagefind(folder, runs[n].pages, pagefind, work, bundles.back(), problem)) {
            RemoveTree(work);
            return SearchIndex::Off;
        }
    }
    std::string foreign;
    std::vector<std::string> names;
    for (const Bundle& bundle : bundles)
        for (const std::string& file : bundle.files) names.push_back(bundle.folder + "/" + file);
    if (!partsScript.empty())
        names.push_back(std::string(kSearchFolder) + "/" + kSearchPartsScript);
    for (const std::string& name : names)
        if (!output.Forced() && output.Foreign(name))
            foreign += (foreign.empty() ? "" : ", ") + name;
    if (!foreign.empty()) {
        problem = folder + " holds what the export did not write: " + foreign +
                  " (--force replaces them)";
        RemoveTree(work);
        return SearchIndex::Refused;
    }
    for (const Bundle& bundle : bundles)
        for (const std::string& file : bundle.files) {
            std::string bytes;
            if (!ReadWholeFile(bundle.path + "/" + file, bytes)) {
                problem = "cannot read the index's " + file;
                RemoveTree(work);
                return SearchIndex::Refused;
            }
            if (!output.Write(bundle.folder + "/" + file, bytes, problem)) {
                RemoveTree(work);
                return SearchIndex::Refused;
            }
        }
    RemoveTree(work);
    if (!partsScript.empty() &&
        !output.Write(std::string(kSearchFolder) + "/" + kSearchPartsScript, partsScript, problem))
        return SearchIndex::Refused;
    return SearchIndex::Written;
}

// Whether a file of a disk's site is one of its text pages.
bool IsTextPage(const char* name) {
    const size_t length = std::strlen(name);
    return length > 5 && !std::strcmp(name + length - 5, ".html") &&
           (!std::strcmp(name, "index.html") || !std::strncmp(name, "text-", 5));
}

}  // namespace

std::vector<SearchPart> SplitSearch(const std::string& folder,
                                    const std::vector<std::string>& sites) {
    std::vector<SearchPart> parts;
    // A smaller share, for trying the split on a small shelf.
    int mostPages = kMostPagesAPart;
    if (const char* chosen = std::getenv("BREVINOR_SEARCH_PART_PAGES"))
        if (std::atoi(chosen) > 0) mostPages = std::min(std::atoi(chosen), kMostPagesAPart);
    int pages = 0;
    long long bytes = 0;
    size_t globBytes = 0;
    for (const std::string& site : sites) {
        int sitePages = 0;
        long long siteBytes = 0;
        const std::string path = folder + "/" + site;
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                struct stat info;
                if (IsTextPage(entry->d_name) &&
                    fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISREG(info.st_mode)) {
                    ++sitePages;
                    siteBytes += info.st_size;
                }
            }
            closedir(dir);
        }
        if (parts.empty() ||
            (!parts.back().sites.empty() &&
             (pages + sitePages > mostPages || bytes + siteBytes > kMostBytesAPart ||
              globBytes + site.size() + 1 > kMostGlobBytes))) {
            const int number = static_cast<int>(parts.size()) + 1;
            parts.push_back({{},
                             number == 1 ? std::string(kSearchFolder)
                                         : std::string(kSearchFolder) + "/" + kSearchPartPrefix +
                                               std::to_string(number)});
            pages = 0;
            bytes = 0;
            globBytes = 0;
        }
        parts.back().sites.push_back(site);
        pages += sitePages;
        bytes += siteBytes;
        globBytes += site.size() + 1;
    }
    return parts;
}

std::string PartGlob(const SearchPart& part) {
    if (part.sites.size() == 1) return part.sites[0] + "/" + kTextPagesGlob;
    std::string glob = "{";
    for (size_t n = 0; n < part.sites.size(); ++n) glob += (n ? "," : "") + part.sites[n];
    return glob + "}/" + kTextPagesGlob;
}

SearchIndex WriteSearchIndex(SiteFolder& output, const std::string& folder,
                             const std::string& pages, const std::string& pagefind,
                             std::string& problem) {
    return WriteBundles(output, folder, {{pages, kSearchFolder}}, "", pagefind, problem);
}

SearchIndex WriteSearchIndexInParts(SiteFolder& output, const std::string& folder,
                                    const std::vector<SearchPart>& parts,
                                    const std::string& pagefind, std::string& problem) {
    std::vector<PagefindRun> runs;
    for (const SearchPart& part : parts) runs.push_back({PartGlob(part), part.folder});
    // A shelf without a disk: the catalogue's own pages, as pagefind finds them.
    if (runs.empty()) runs.push_back({"**/*.html", kSearchFolder});
    return WriteBundles(output, folder, runs, PartsScript(parts), pagefind, problem);
}

}  // namespace exporter
