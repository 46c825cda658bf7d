#include "collection/collection_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <map>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>

#include "charset/ascii_case.h"
#include "collection/collection_sites.h"
#include "disks/disks_inside.h"
#include "output/content_hash.h"
#include "output/file_names.h"
#include "output/site_folder.h"
#include "pc/dos_files.h"

namespace exporter {

namespace {

// The folder a walk of the shelf or of a disk passes over (SITE, where it lies
// inside), known by its device and inode; none where leaveOut is empty or
// names nothing.
struct LeftOut {
    dev_t device = 0;
    ino_t inode = 0;
    bool any = false;
    LeftOut() = default;
    explicit LeftOut(const std::string& leaveOut) {
        struct stat site;
        any = !leaveOut.empty() && stat(leaveOut.c_str(), &site) == 0;
        if (any) {
            device = site.st_dev;
            inode = site.st_ino;
        }
    }
    bool Is(const struct stat& info) const {
        return any && S_ISDIR(info.st_mode) && info.st_dev == device && info.st_ino == inode;
    }
};

// The kind of a name in a folder disk, as both of its hashes take it.
char KindOf(const struct stat& info) {
    return S_ISREG(info.st_mode)   ? 'f'
           : S_ISDIR(info.st_mode) ? 'd'
           : S_ISLNK(info.st_mode) ? 'l'
                                   : 'o';
}

struct Walking {
    std::vector<CollectionEntry>& entries;
    LeftOut leftOut;
};

void Walk(const std::string& folder, const std::string& from, Walking& walking, int depth) {
    std::vector<std::string> names;
    FolderNames(folder, false, names);
    for (const std::string& name : names) {
        CollectionEntry entry;
        entry.path = folder + "/" + name;
        entry.from = from.empty() ? name : from + "/" + name;
        struct stat info;
        if (lstat(entry.path.c_str(), &info) != 0) {
            entry.skipped = std::string("cannot be read: ") + std::strerror(errno);
        } else if (S_ISDIR(info.st_mode)) {
            if (walking.leftOut.Is(info)) continue;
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

// What the hash reads of a folder disk: its top (links are read as the export
// reads them, from there), the folder left out of it, and the folders hashed.
struct Hashing {
    const std::string& top;
    LeftOut leftOut;
    std::set<std::pair<dev_t, ino_t>> folders{};
    uint64_t& hash;
    uint64_t& bytes;
};

// The bytes of a regular file; follow: through a link at path.
bool HashFile(const std::string& path, bool follow, uint64_t& hash, uint64_t& bytes) {
    int fd = open(path.c_str(),
                  O_RDONLY | (follow ? 0 : O_NOFOLLOW) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return true;  // no file's bytes: the program opens nothing there
    }
    char buffer[65536];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        hash = HashOn(hash, buffer, static_cast<size_t>(count));
        bytes += static_cast<uint64_t>(count);
    }
    close(fd);
    return count == 0;
}

// Each name with what it is: a file and its bytes, a folder and what it holds,
// a link and where it leads as the export reads it (the bytes of a file inside
// the disk, the place of a folder inside, or only that it leads out or
// nowhere), anything else by its name alone. A link is never walked into, and
// a folder is walked once, so the walk ends however the links and folders run.
bool HashFolder(const std::string& folder, const std::string& from, Hashing& hashing, int depth) {
    std::vector<std::string> names;
    if (!FolderNames(folder, true, names)) return false;
    uint64_t& hash = hashing.hash;
    for (const std::string& name : names) {
        std::string path = folder + "/" + name, inside = from + "/" + name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        if (hashing.leftOut.Is(info)) continue;
        const char kind = KindOf(info);
        hash = HashOn(hash, inside.data(), inside.size() + 1);
        hash = HashOn(hash, &kind, 1);
        if (kind == 'f') {
            if (!HashFile(path, false, hash, hashing.bytes)) return false;
        } else if (kind == 'd') {
            if (depth < 32 && hashing.folders.insert({info.st_dev, info.st_ino}).second &&
                !HashFolder(path, inside, hashing, depth + 1))
                return false;
        } else if (kind == 'l') {
            std::string below;
            pc::HostPlace place = pc::PlaceOnFolderDisk(hashing.top, path, &below);
            struct stat target;
            char where = place == pc::HostPlace::Inside    ? 'i'
                         : place == pc::HostPlace::Outside ? 'o'
                                                           : 'n';
            hash = HashOn(hash, &where, 1);
            if (place != pc::HostPlace::Inside) continue;
            hash = HashOn(hash, below.data(), below.size() + 1);
            // Its file's bytes are the disk's once, under the file's own name.
            uint64_t again = 0;
            if (stat(path.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
                !HashFile(path, true, hash, again))
                return false;
        }
    }
    return true;
}

// What the standing hash reads of a folder disk: as Hashing, and the time
// after which a file's change is too recent to be told from the next.
struct Standing {
    const std::string& top;
    LeftOut leftOut;
    std::set<std::pair<dev_t, ino_t>> folders{};
    timespec settled{};
    bool unsettled = false;
    uint64_t hash = kHashStart;
    uint64_t bytes = 0;
};

bool Before(const timespec& time, const timespec& than) {
    return time.tv_sec != than.tv_sec ? time.tv_sec < than.tv_sec : time.tv_nsec < than.tv_nsec;
}

// How one file stands: what changes whenever its bytes do.
void NoteStanding(Standing& standing, const struct stat& info) {
    const int64_t facts[] = {static_cast<int64_t>(info.st_mode),
                             info.st_size,
                             static_cast<int64_t>(info.st_ino),
                             static_cast<int64_t>(info.st_dev),
                             info.st_mtim.tv_sec,
                             info.st_mtim.tv_nsec,
                             info.st_ctim.tv_sec,
                             info.st_ctim.tv_nsec};
    standing.hash = HashOn(standing.hash, reinterpret_cast<const char*>(facts), sizeof facts);
    if (!Before(info.st_ctim, standing.settled) || !Before(info.st_mtim, standing.settled))
        standing.unsettled = true;
}

// The names of the open folder, sorted, never "." and "..". Takes the descriptor.
bool NamesAt(int folder, std::vector<std::string>& names) {
    DIR* dir = fdopendir(folder);
    if (!dir) {
        close(folder);
        return false;
    }
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

// HashFolder's walk, each file by how it stands instead of its bytes.
bool StandFolder(const std::string& folder, const std::string& from, Standing& standing,
                 int depth) {
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<std::string> names;
    std::vector<struct stat> infos;
    bool listed = false;
    if (int again = dup(fd); again >= 0) {
        listed = NamesAt(again, names);
        for (const std::string& name : names) {
            struct stat info;
            if (fstatat(fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) info.st_mode = 0;
            infos.push_back(info);
        }
    }
    close(fd);
    if (!listed) return false;
    uint64_t& hash = standing.hash;
    for (size_t at = 0; at < names.size(); ++at) {
        const struct stat& info = infos[at];
        if (info.st_mode == 0) continue;
        std::string path = folder + "/" + names[at], inside = from + "/" + names[at];
        if (standing.leftOut.Is(info)) continue;
        const char kind = KindOf(info);
        hash = HashOn(hash, inside.data(), inside.size() + 1);
        hash = HashOn(hash, &kind, 1);
        if (kind == 'f') {
            NoteStanding(standing, info);
            standing.bytes += static_cast<uint64_t>(info.st_size);
        } else if (kind == 'd') {
            if (depth < 32 && standing.folders.insert({info.st_dev, info.st_ino}).second &&
                !StandFolder(path, inside, standing, depth + 1))
                return false;
        } else if (kind == 'l') {
            NoteStanding(standing, info);
            std::string below;
            pc::HostPlace place = pc::PlaceOnFolderDisk(standing.top, path, &below);
            char where = place == pc::HostPlace::Inside    ? 'i'
                         : place == pc::HostPlace::Outside ? 'o'
                                                           : 'n';
            hash = HashOn(hash, &where, 1);
            if (place != pc::HostPlace::Inside) continue;
            hash = HashOn(hash, below.data(), below.size() + 1);
            struct stat target;
            if (stat(path.c_str(), &target) == 0) NoteStanding(standing, target);
        }
    }
    return true;
}

// The disks inside each entry that is an archive or an image (none for the
// others, nor where it cannot be read), looked into by up to readers threads.
// Each thread takes the next entry not yet taken; what each finds goes in its
// entry's place, so the order the threads end in makes no difference.
std::vector<std::vector<std::string>> DisksOfFiles(const std::vector<CollectionEntry>& entries,
                                                   int readers) {
    std::vector<std::vector<std::string>> inside(entries.size());
    std::atomic<size_t> next{0};
    std::mutex failing;
    std::exception_ptr failure;  // the first a thread met, thrown again once all have ended
    auto read = [&] {
        try {
            for (size_t at; (at = next.fetch_add(1)) < entries.size();) {
                const CollectionEntry& entry = entries[at];
                std::string unread;
                if (!entry.folder && entry.skipped.empty() &&
                    !pc::DisksInside(entry.path, inside[at], unread))
                    inside[at].clear();
            }
        } catch (...) {
            next = entries.size();
            std::lock_guard<std::mutex> lock(failing);
            if (!failure) failure = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    for (int more = 1; more < readers && static_cast<size_t>(more) < entries.size(); ++more) {
        try {
            threads.emplace_back(read);
        } catch (const std::system_error&) {
            break;  // no more threads: those there are, and this one, read the rest
        }
    }
    read();
    for (std::thread& thread : threads) thread.join();
    // What the threads read is freed, but their heaps keep the memory: given
    // back, so that the workers, started from this process, do not carry it.
    if (!threads.empty()) malloc_trim(0);
    if (failure) std::rethrow_exception(failure);
    return inside;
}

}  // namespace

bool FolderNames(const std::string& folder, bool hidden, std::vector<std::string>& names) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    while (dirent* entry = readdir(dir))
        if (hidden ? std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, "..")
                   : entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return true;
}

bool ListCollection(const std::string& folder, const std::string& leaveOut,
                    std::vector<CollectionEntry>& entries, std::string& problem, int readers) {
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
    if (!FolderNames(folder, false, names)) {
        problem = folder + ": " + std::strerror(errno);
        return false;
    }
    if (pc::FolderHoldsDisk(folder)) {
        problem = folder + " is a disk itself: brevinor-export " + folder + " -o FOLDER exports it";
        return false;
    }
    Walking walking{entries, LeftOut(leaveOut)};
    Walk(folder, "", walking, 0);
    // A set of floppies in one archive or image: each of its disks an entry.
    std::vector<std::vector<std::string>> inside = DisksOfFiles(entries, readers);
    std::vector<CollectionEntry> each;
    for (size_t at = 0; at < entries.size(); ++at) {
        CollectionEntry& entry = entries[at];
        const std::vector<std::string>& disks = inside[at];
        if (disks.size() > 1) {
            for (const std::string& disk : disks) {
                CollectionEntry one;
                one.archive = entry.path;
                one.path = entry.path + std::string(pc::kDiskInsideMark) + disk;
                // A disk in an archive inside it ("GAMES/TEXTS.ZIP//DISK1") comes
                // from a path of folders as any other.
                std::string inner = disk;
                for (size_t mark; (mark = inner.find(pc::kDiskInsideMark)) != std::string::npos;)
                    inner.replace(mark, pc::kDiskInsideMark.size(), "/");
                one.from = entry.from + "/" + inner;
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

bool HashEntry(const CollectionEntry& entry, const std::string& leaveOut, uint64_t& hash,
               uint64_t& bytes) {
    hash = kHashStart;
    bytes = 0;
    if (!entry.archive.empty()) {
        // The whole archive, then the disk's name in it.
        if (!HashFile(entry.archive, false, hash, bytes)) return false;
        std::string inside = entry.path.substr(entry.archive.size());
        hash = HashOn(hash, inside.data(), inside.size());
        return true;
    }
    if (!entry.folder) return HashFile(entry.path, false, hash, bytes);
    Hashing hashing{.top = entry.path, .leftOut = LeftOut(leaveOut), .hash = hash, .bytes = bytes};
    struct stat top;
    if (stat(entry.path.c_str(), &top) == 0) hashing.folders.insert({top.st_dev, top.st_ino});
    return HashFolder(entry.path, "", hashing, 0);
}

}  // namespace exporter

namespace exporter {

uint64_t StandingHash(const CollectionEntry& entry, const std::string& leaveOut, uint64_t& bytes) {
    Standing standing{.top = entry.path, .leftOut = LeftOut()};
    clock_gettime(CLOCK_REALTIME, &standing.settled);
    standing.settled.tv_sec -= kSettledSeconds;
    bytes = 0;
    bool read = true;
    if (!entry.folder) {
        // An archive or image by itself, then (one disk of a set) the disk's name in it.
        const std::string& file = entry.archive.empty() ? entry.path : entry.archive;
        struct stat info;
        read = lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode);
        if (read) {
            NoteStanding(standing, info);
            standing.bytes = static_cast<uint64_t>(info.st_size);
            std::string inside = entry.path.substr(file.size());
            standing.hash = HashOn(standing.hash, inside.data(), inside.size());
        }
    } else {
        standing.leftOut = LeftOut(leaveOut);
        struct stat top;
        if (stat(entry.path.c_str(), &top) == 0) standing.folders.insert({top.st_dev, top.st_ino});
        read = StandFolder(entry.path, "", standing, 0);
    }
    bytes = standing.bytes;
    return read && !standing.unsettled ? standing.hash : 0;
}

}  // namespace exporter
