/*
 * Puts finished site folders in place, takes old ones away and clears what runs leave behind,
 * nearly all of it relative to open folder descriptors. SwapIn has HoldsForeign compare the
 * standing folder with its record, exchanges it with the one under the kNewPrefix name, then hands
 * the displaced folder to RemoveSite. RemoveLeftovers goes through the same RemoveSite for folders
 * still under a prefixed name, so it must not run while a fresh site is being made. FolderBytes
 * stands apart: it works by path, changes nothing on disk, and shares its sum between threads.
 */
#include "collection/collection_sites.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

#include "collection/collection_entries.h"
#include "output/site_folder.h"
#include "output/site_lock.h"
#include "output/whole_file.h"

namespace exporter {

namespace {

// The names in the folder open as folderFd, "." and ".." left out; the
// descriptor stays the caller's.
std::vector<std::string> NamesIn(int folderFd) {
    std::vector<std::string> names;
    // Opening "." anew gives a descriptor with a read position of its own, which closedir may
    // close; a dup would share folderFd's position, and a second listing would begin where the
    // first ended.
    int again = openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = again < 0 ? nullptr : fdopendir(again);
    if (!dir) {
        // fdopendir takes the descriptor over only when it succeeds, so after a failure it is
        // still ours to close.
        if (again >= 0) close(again);
        return names;
    }
    while (dirent* entry = readdir(dir))
        if (std::strcmp(entry->d_name, ".") && std::strcmp(entry->d_name, ".."))
            names.push_back(entry->d_name);
    closedir(dir);
    return names;
}

// A name shorter than the prefix is compared whole and so never matches; no length check is
// needed.
bool StartsWith(const std::string& name, const char* prefix) {
    return name.compare(0, std::strlen(prefix), prefix) == 0;
}

// Whether the folder of the site (folder, "" for its top; open as folderFd)
// holds anything but what the export wrote. The program's folder is the
// export's where all it holds is, below it too.
bool HoldsForeignIn(const SiteFolder& site, int folderFd, const std::string& folder) {
    for (const std::string& name : NamesIn(folderFd)) {
        const std::string path = folder.empty() ? name : folder + "/" + name;
        struct stat info;
        // Only a real folder is walked into. A link under the program folder's name fails S_ISDIR,
        // as its target is not looked at, and is judged by Foreign like a file.
        const bool ownFolder =
            (folder.empty() ? name == kProgramFolder : StartsWith(path, kProgramFolder)) &&
            fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(info.st_mode);
        if (!ownFolder) {
            if (site.Foreign(path)) return true;
            continue;
        }
        const int inside = OpenFolderAt(folderFd, name, FolderOpening::Existing);
        // A folder that cannot be opened counts as foreign: what it holds is unknown, so the site
        // must not be replaced.
        if (inside < 0) return true;
        const bool foreign = HoldsForeignIn(site, inside, path);
        close(inside);
        if (foreign) return true;
    }
    return false;
}

bool HoldsForeign(const SiteFolder& site) { return HoldsForeignIn(site, site.Fd(), ""); }

// The depth is the folder's level below the one being weighed, from 1. Files in a folder at level
// 8 still count, but folders inside it are not entered. lstat keeps links out of the sum, so a
// link back upwards cannot make a loop.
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

// A folder or link that bears a temporary's name stays; only regular files go.
void RemoveTemporaries(int folderFd) {
    for (const std::string& name : NamesIn(folderFd)) {
        struct stat info;
        if (IsTemporaryName(name) &&
            fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(info.st_mode))
            unlinkat(folderFd, name.c_str(), 0);
    }
}

void RemoveSite(int siteFd, const std::string& name, bool temporaries) {
    SiteFolder site;
    std::string problem;
    if (!site.OpenAt(siteFd, name, FolderOpening::Existing, false, name, problem)) return;
    if (temporaries) RemoveTemporaries(site.Fd());
    // If Finish fails, the record stays with the folder, so what is left can still be told from
    // foreign files.
    if (!site.Finish(problem)) return;
    unlinkat(site.Fd(), kRecordName, 0);
    // The lock's file of an export of it that was killed.
    unlinkat(site.Fd(), kLockName, 0);
    // This removes an empty folder only; where anything else is left inside, it fails and the
    // folder stays, which is intended.
    unlinkat(siteFd, name.c_str(), AT_REMOVEDIR);
}

bool SwapIn(int siteFd, const std::string& site, const std::string& name, bool force,
            std::string& problem) {
    // For the NAME "disk1" the fresh site waits as ".brevinor-new-disk1", and the old one may pass
    // through ".brevinor-old-disk1".
    const std::string fresh = kNewPrefix + name, old = kOldPrefix + name;
    const std::string shown = site + "/" + name;
    struct stat info;
    bool there = fstatat(siteFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (there && !S_ISDIR(info.st_mode)) {
        // A link or a file in the site's place: replaced with --force, never followed.
        if (!force) {
            problem = FolderProblem(shown, S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR);
            return false;
        }
        if (unlinkat(siteFd, name.c_str(), 0) != 0) {
            problem = "cannot replace " + shown + ": " + std::strerror(errno);
            return false;
        }
        there = false;
    }
    // With nothing under the name, or the link or file just removed, a plain rename is enough and
    // there is no old site to take away.
    if (!there) {
        if (renameat(siteFd, fresh.c_str(), siteFd, name.c_str()) == 0) return true;
        problem = "cannot put its site in place: " + std::string(std::strerror(errno));
        return false;
    }
    {
        // The block ends target's life before the folders are renamed.
        SiteFolder target;
        if (!target.OpenAt(siteFd, name, FolderOpening::Existing, false, shown, problem))
            return false;
        if (HoldsForeign(target)) {
            problem = shown + " holds what the export did not write";
            return false;
        }
    }
    if (renameat2(siteFd, fresh.c_str(), siteFd, name.c_str(), RENAME_EXCHANGE) == 0) {
        // After the exchange the old site bears the fresh one's name, so that is the name to
        // remove. A run cut short here leaves it under kNewPrefix, where RemoveLeftovers finds it.
        RemoveSite(siteFd, fresh);
        return true;
    }
    // A file system that cannot swap two names: the old one moved aside first.
    if (renameat(siteFd, name.c_str(), siteFd, old.c_str()) == 0 &&
        renameat(siteFd, fresh.c_str(), siteFd, name.c_str()) == 0) {
        RemoveSite(siteFd, old);
        return true;
    }
    problem = "cannot put its site in place: " + std::string(std::strerror(errno));
    return false;
}

void RemoveLeftovers(int siteFd) {
    for (const std::string& name : NamesIn(siteFd)) {
        if (!StartsWith(name, kNewPrefix) && !StartsWith(name, kOldPrefix)) continue;
        struct stat info;
        if (fstatat(siteFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        // A link goes by itself, its target untouched. A regular file under such a name is neither
        // case and stays.
        if (S_ISLNK(info.st_mode))
            unlinkat(siteFd, name.c_str(), 0);
        else if (S_ISDIR(info.st_mode))
            RemoveSite(siteFd, name, true);
    }
    RemoveTemporaries(siteFd);
    int catalogue = OpenFolderAt(siteFd, kCatalogueFolder, FolderOpening::Existing);
    if (catalogue >= 0) {
        RemoveTemporaries(catalogue);
        close(catalogue);
    }
}

void ClearWork(int siteFd) {
    int work = OpenFolderAt(siteFd, kWorkFolder, FolderOpening::Existing);
    if (work < 0) {
        // A link in the workers' place leads nowhere of ours: only it goes.
        struct stat info;
        if (fstatat(siteFd, kWorkFolder, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
            unlinkat(siteFd, kWorkFolder, 0);
        return;
    }
    for (const std::string& name : NamesIn(work))
        for (const char* end : {".result", ".content", ".png", ".tmp"})
            if (name.size() > std::strlen(end) &&
                name.compare(name.size() - std::strlen(end), std::strlen(end), end) == 0)
                unlinkat(work, name.c_str(), 0);
    close(work);
    unlinkat(siteFd, kWorkFolder, AT_REMOVEDIR);
}

uint64_t FolderBytes(const std::string& folder, int readers) {
    // The files at the top here, each folder there by the next thread free:
    // the sum is the same in whatever order they are added.
    uint64_t total = 0;
    std::vector<std::string> folders;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    while (dirent* entry = readdir(dir)) {
        if (!std::strcmp(entry->d_name, ".") || !std::strcmp(entry->d_name, "..")) continue;
        std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0) continue;
        if (S_ISDIR(info.st_mode))
            folders.push_back(std::move(path));
        else if (S_ISREG(info.st_mode))
            total += static_cast<uint64_t>(info.st_size);
    }
    closedir(dir);
    // Each fetch_add hands out an index once, so no folder is weighed twice. The list is complete
    // before the first thread starts and is only read from then on, so it needs no lock.
    std::atomic<size_t> next{0};
    std::atomic<uint64_t> under{0};
    auto weigh = [&] {
        for (size_t at; (at = next.fetch_add(1)) < folders.size();)
            under += BytesUnder(folders[at], 1);
    };
    std::vector<std::thread> threads;
    // This thread is one of the readers, so counting starts at 1: 4 readers and 10 folders start 3
    // threads, 4 readers and 3 folders start 2, and 1 reader starts none.
    for (int more = 1; more < readers && static_cast<size_t>(more) < folders.size(); ++more) {
        try {
            threads.emplace_back(weigh);
        } catch (const std::system_error&) {
            break;  // no more threads: those there are, and this one, weigh the rest
        }
    }
    weigh();
    // The threads use this function's locals by reference, so all must have ended before the sum
    // is read and the function returns.
    for (std::thread& thread : threads) thread.join();
    return total + under;
}

}  // namespace exporter
