#include "disks/disks_inside.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>

#include "disks/disk_reading.h"
#include "pc/disk_names.h"

namespace pc {

namespace {

// The folders with a disk file, less those inside another of them.
std::vector<std::string> OutermostOf(const std::set<std::string>& tops) {
    std::vector<std::string> disks;
    for (const std::string& top : tops) {
        if (top.empty()) return {""};  // a disk at the top is the whole of it
        bool inside = false;
        for (size_t slash = top.find('/'); slash != std::string::npos && !inside;
             slash = top.find('/', slash + 1))
            inside = tops.count(top.substr(0, slash)) != 0;
        if (!inside) disks.push_back(top);
    }
    return disks;  // a std::set's order: sorted by name
}

// How far a host folder is walked for disks inside it, and how many entries.
constexpr int kFolderMostDepth = 8;

// Adds the folders under `path` ("" for the folder itself, else relative to
// it) that hold a disk file; false, with the reason, where one cannot be read.
bool WalkFolder(const std::string& root, const std::string& path, int depth, size_t& entries,
                std::set<std::string>& tops, std::string& problem) {
    std::string host = path.empty() ? root : root + "/" + path;
    DIR* folder = opendir(host.c_str());
    if (!folder) {
        problem = host + ": " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> inner;
    bool ok = true;
    while (dirent* entry = readdir(folder)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        if (++entries > kDiskMostFiles) break;  // a tree this large is walked no further
        if (IsDiskMarkName(name)) tops.insert(path);
        std::string child = path.empty() ? name : path + "/" + name;
        struct stat info;
        if (depth < kFolderMostDepth && lstat((root + "/" + child).c_str(), &info) == 0 &&
            S_ISDIR(info.st_mode))
            inner.push_back(child);
    }
    closedir(folder);
    if (tops.count(path)) return true;  // what is inside a disk is that disk's
    std::sort(inner.begin(), inner.end());
    for (const std::string& child : inner)
        ok = ok && WalkFolder(root, child, depth + 1, entries, tops, problem);
    return ok;
}

}  // namespace

std::vector<std::string> DisksInside(const MemoryDisk& disk) {
    std::set<std::string> tops;
    for (const MemoryFile& file : disk.files) {
        size_t slash = file.path.rfind('/');
        std::string_view last = slash == std::string::npos
                                    ? std::string_view(file.path)
                                    : std::string_view(file.path).substr(slash + 1);
        if (IsDiskMarkName(last))
            tops.insert(slash == std::string::npos ? "" : file.path.substr(0, slash));
    }
    return OutermostOf(tops);
}

bool DisksInsideFolder(const std::string& folder, std::vector<std::string>& disks,
                       std::string& problem) {
    std::set<std::string> tops;
    size_t entries = 0;
    if (!WalkFolder(folder, "", 0, entries, tops, problem)) return false;
    disks = OutermostOf(tops);
    return true;
}

bool FolderHoldsDisk(const std::string& folder) {
    DIR* entries = opendir(folder.c_str());
    if (!entries) return false;
    bool disk = false;
    while (dirent* entry = readdir(entries))
        if (IsDiskMarkName(entry->d_name)) {
            disk = true;
            break;
        }
    closedir(entries);
    return disk;
}

std::string DisksAsWords(const std::vector<std::string>& disks) {
    std::string words;
    for (size_t i = 0; i < disks.size(); ++i) {
        if (i > 0) words += i + 1 == disks.size() ? " and " : ", ";
        words += disks[i].empty() ? "the top" : disks[i];
    }
    return words;
}

}  // namespace pc
