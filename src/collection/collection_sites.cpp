#include "collection/collection_sites.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "output/site_folder.h"
#include "output/whole_file.h"

namespace exporter {

namespace {

// Whether the folder holds anything but what the export wrote.
bool HoldsForeign(const std::string& folder) {
    SiteFolder site;
    std::string problem;
    if (!site.Open(folder, false, problem)) return true;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return true;
    bool foreign = false;
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
            foreign = foreign || site.Foreign(entry->d_name);
    closedir(dir);
    return foreign;
}

uint64_t BytesUnder(const std::string& folder, int depth) {
    uint64_t total = 0;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    while (dirent* entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode) && depth < 8)
            total += BytesUnder(path, depth + 1);
        else if (S_ISREG(info.st_mode))
            total += static_cast<uint64_t>(info.st_size);
    }
    closedir(dir);
    return total;
}

}  // namespace

void RemoveTemporaries(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (IsTemporaryName(entry->d_name)) names.push_back(entry->d_name);
    closedir(dir);
    for (const std::string& name : names) {
        struct stat info;
        std::string path = folder + "/" + name;
        if (lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) unlink(path.c_str());
    }
}

void RemoveSite(const std::string& folder, bool temporaries) {
    struct stat info;
    if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
    if (temporaries) RemoveTemporaries(folder);
    {
        SiteFolder site;
        std::string problem;
        if (!site.Open(folder, false, problem) || !site.Finish(problem)) return;
    }
    unlink((folder + "/" + kRecordName).c_str());
    rmdir(folder.c_str());
}

bool SwapIn(const std::string& fresh, const std::string& target, std::string& problem) {
    struct stat info;
    if (lstat(target.c_str(), &info) != 0) {
        if (rename(fresh.c_str(), target.c_str()) == 0) return true;
        problem = "cannot put its site in place: " + std::string(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(info.st_mode) || HoldsForeign(target)) {
        problem = target + " holds what the export did not write";
        return false;
    }
    if (renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0) {
        RemoveSite(fresh);
        return true;
    }
    // A file system that cannot swap two names: the old one moved aside first.
    std::string old =
        target.substr(0, target.rfind('/') + 1) + kOldPrefix + target.substr(target.rfind('/') + 1);
    if (rename(target.c_str(), old.c_str()) == 0 && rename(fresh.c_str(), target.c_str()) == 0) {
        RemoveSite(old);
        return true;
    }
    problem = "cannot put its site in place: " + std::string(std::strerror(errno));
    return false;
}

void RemoveLeftovers(const std::string& site, const std::string& catalogue) {
    if (DIR* dir = opendir(site.c_str())) {
        std::vector<std::string> left;
        while (dirent* entry = readdir(dir))
            if (!std::strncmp(entry->d_name, kNewPrefix, std::strlen(kNewPrefix)) ||
                !std::strncmp(entry->d_name, kOldPrefix, std::strlen(kOldPrefix)))
                left.push_back(entry->d_name);
        closedir(dir);
        for (const std::string& name : left) RemoveSite(site + "/" + name, true);
    }
    RemoveTemporaries(site);
    RemoveTemporaries(catalogue);
}

void ClearWork(const std::string& work) {
    DIR* dir = opendir(work.c_str());
    if (!dir) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        for (const char* end : {".result", ".png", ".tmp"})
            if (name.size() > std::strlen(end) &&
                name.compare(name.size() - std::strlen(end), std::strlen(end), end) == 0)
                names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) unlink((work + "/" + name).c_str());
    rmdir(work.c_str());
}

uint64_t FolderBytes(const std::string& folder) { return BytesUnder(folder, 0); }

}  // namespace exporter
