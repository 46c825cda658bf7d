#include "collection/collection_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "charset/ascii_case.h"
#include "collection/collection_sites.h"
#include "disks/disks_inside.h"
#include "output/content_hash.h"
#include "output/file_names.h"
#include "output/site_folder.h"

namespace exporter {

namespace {

// The names of a folder, sorted, hidden ones left out; false where it cannot be
// read.
bool NamesOf(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

struct Walking {
    std::vector<CollectionEntry>& entries;
    dev_t leftOutDevice;
    ino_t leftOutInode;
    bool leaving;
};

void Walk(const std::string& folder, const std::string& from, Walking& walking, int depth) {
    std::vector<std::string> names;
    NamesOf(folder, names);
    for (const std::string& name : names) {
        CollectionEntry entry;
        entry.path = folder + "/" + name;
        entry.from = from.empty() ? name : from + "/" + name;
        struct stat info;
        if (lstat(entry.path.c_str(), &info) != 0) {
            entry.skipped = std::string("cannot be read: ") + std::strerror(errno);
        } else if (S_ISDIR(info.st_mode)) {
            if (walking.leaving && info.st_dev == walking.leftOutDevice &&
                info.st_ino == walking.leftOutInode)
                continue;
            if (pc::FolderHoldsDisk(entry.path)) {
                entry.folder = true;
            } else {
                // A folder of folders: its own entries stand for it.
                if (depth < 32) Walk(entry.path, entry.from, walking, depth + 1);
                continue;
            }
        } else if (S_ISLNK(info.st_mode)) {
            entry.skipped = "a link, not followed";
        } else if (!S_ISREG(info.st_mode)) {
            entry.skipped = "not a folder, an archive or a FAT disk image";
        }
        walking.entries.push_back(std::move(entry));
    }
}

// The entry's name on the shelf: its path from the collection's folder, each
// folder's '/' a '-'.
std::string SafeName(const std::string& from) {
    std::string name = pc::AsciiLowerCase(from);
    std::replace(name.begin(), name.end(), '/', '-');
    name = SafeFileName(name);
    if (name.empty() || name[0] == '.') name = "_" + name;
    return name;
}

// A name the collection's site uses for itself (the catalogue's folder, the
// index's, its pages, its hidden files), whatever its letter case: a file
// system may fold case, so "PageFind" is the index's folder too.
bool IsCollectionName(const std::string& name) {
    const std::string folded = pc::AsciiLowerCase(name);
    for (const char* own : {kCatalogueFolder, kIndexFolder, "index.html", "skipped.html"})
        if (folded == own) return true;
    return folded.empty() || folded[0] == '.';
}

// The name with '-' and eight hex digits of a hash of from (of from and the
// attempt, after the first), cut before the suffix where the whole would pass
// kMostNameBytes.
std::string SuffixedName(const std::string& name, const std::string& from, int attempt) {
    uint64_t hash = RecordHash(attempt == 0 ? from : from + "\n" + std::to_string(attempt));
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "-%08" PRIx64, static_cast<uint64_t>(hash & 0xFFFFFFFFu));
    return name.substr(0, kMostNameBytes - std::strlen(suffix)) + suffix;
}

bool HashFile(const std::string& path, uint64_t& hash, uint64_t& bytes) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    char buffer[65536];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        hash = HashOn(hash, buffer, static_cast<size_t>(count));
        bytes += static_cast<uint64_t>(count);
    }
    close(fd);
    return count == 0;
}

bool HashFolder(const std::string& folder, const std::string& from, uint64_t& hash, uint64_t& bytes,
                int depth) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    std::vector<std::string> names;
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        std::string path = folder + "/" + name, inside = from + "/" + name;
        struct stat info;
        if (stat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode)) {
            if (depth < 32 && !HashFolder(path, inside, hash, bytes, depth + 1)) return false;
        } else if (S_ISREG(info.st_mode)) {
            hash = HashOn(hash, inside.data(), inside.size() + 1);
            if (!HashFile(path, hash, bytes)) return false;
        }
    }
    return true;
}

}  // namespace

bool ListCollection(const std::string& folder, const std::string& leaveOut,
                    std::vector<CollectionEntry>& entries, std::string& problem) {
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        problem = folder + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        problem = folder + ": not a folder";
        return false;
    }
    std::vector<std::string> names;
    if (!NamesOf(folder, names)) {
        problem = folder + ": " + std::strerror(errno);
        return false;
    }
    if (pc::FolderHoldsDisk(folder)) {
        problem = folder + " is a disk itself: brevinor-export " + folder + " -o FOLDER exports it";
        return false;
    }
    struct stat site;
    Walking walking{entries, 0, 0, !leaveOut.empty() && stat(leaveOut.c_str(), &site) == 0};
    if (walking.leaving) {
        walking.leftOutDevice = site.st_dev;
        walking.leftOutInode = site.st_ino;
    }
    Walk(folder, "", walking, 0);
    // A set of floppies in one archive or image: each of its disks an entry.
    std::vector<CollectionEntry> each;
    for (CollectionEntry& entry : entries) {
        std::vector<std::string> disks;
        std::string unread;
        if (!entry.folder && entry.skipped.empty() && pc::DisksInside(entry.path, disks, unread) &&
            disks.size() > 1) {
            for (const std::string& disk : disks) {
                CollectionEntry one;
                one.archive = entry.path;
                one.path = entry.path + std::string(pc::kDiskInsideMark) + disk;
                one.from = entry.from + "/" + disk;
                each.push_back(std::move(one));
            }
        } else {
            each.push_back(std::move(entry));
        }
    }
    entries = std::move(each);
    std::sort(entries.begin(), entries.end(),
              [](const CollectionEntry& a, const CollectionEntry& b) { return a.from < b.from; });
    return true;
}

bool IsDiskName(const std::string& name) {
    if (IsCollectionName(name)) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.'))
            return false;
    return true;
}

void NameEntries(std::vector<CollectionEntry>& entries) {
    // An entry keeps its own name where no other entry comes to it and the
    // collection has no use for it; the others are suffixed, in the order of
    // their paths, each with the first suffix no name given yet holds.
    std::map<std::string, int> uses;
    for (CollectionEntry& entry : entries) ++uses[entry.name = SafeName(entry.from)];
    std::set<std::string> given;
    std::vector<CollectionEntry*> suffixed;
    for (CollectionEntry& entry : entries) {
        if (uses[entry.name] == 1 && !IsCollectionName(entry.name) &&
            entry.name.size() <= kMostNameBytes)
            given.insert(entry.name);
        else
            suffixed.push_back(&entry);
    }
    std::sort(suffixed.begin(), suffixed.end(),
              [](const CollectionEntry* a, const CollectionEntry* b) {
                  return a->from != b->from ? a->from < b->from : a->path < b->path;
              });
    for (CollectionEntry* entry : suffixed) {
        std::string name;
        for (int attempt = 0; name.empty() || given.count(name) || IsCollectionName(name);
             ++attempt)
            name = SuffixedName(entry->name, entry->from, attempt);
        given.insert(entry->name = name);
    }
}

bool HashEntry(const CollectionEntry& entry, uint64_t& hash, uint64_t& bytes) {
    hash = kHashStart;
    bytes = 0;
    if (!entry.archive.empty()) {
        // The whole archive, then the disk's name in it.
        if (!HashFile(entry.archive, hash, bytes)) return false;
        std::string inside = entry.path.substr(entry.archive.size());
        hash = HashOn(hash, inside.data(), inside.size());
        return true;
    }
    return entry.folder ? HashFolder(entry.path, "", hash, bytes, 0)
                        : HashFile(entry.path, hash, bytes);
}

}  // namespace exporter
