#include "output/site_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace exporter {

namespace {

// The process number the lock's file holds, as text: "" where it holds none.
std::string HolderOf(int lock) {
    char text[24] = {};
    ssize_t count = pread(lock, text, sizeof text - 1, 0);
    std::string holder(text, count > 0 ? static_cast<size_t>(count) : 0);
    if (holder.empty() || holder.find_first_not_of("0123456789") != std::string::npos) return "";
    return holder;
}

}  // namespace

SiteLock::~SiteLock() {
    if (lock_ < 0) return;
    // Taken away while still held: a run that opened the file meanwhile finds
    // it gone once it has the lock, and takes a new one.
    unlinkat(folder_, kLockName, 0);
    close(lock_);
    close(folder_);
}

bool SiteLock::Take(int folderFd, const std::string& shown, std::string& problem, bool& busy) {
    busy = false;
    const std::string path = shown + "/" + kLockName;
    for (int attempt = 0; attempt < 100; ++attempt) {
        int lock = openat(folderFd, kLockName,
                          O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        struct stat info, named;
        if (lock < 0 && errno == ELOOP) {
            // A link under the lock's name is no lock: the name is the export's own.
            if (unlinkat(folderFd, kLockName, 0) == 0) continue;
        }
        if (lock < 0 || fstat(lock, &info) != 0 || !S_ISREG(info.st_mode)) {
            problem = lock < 0 ? "cannot make " + path + ": " + std::strerror(errno)
                               : path + " is not a file the export made";
            if (lock >= 0) close(lock);
            return false;
        }
        if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
            int error = errno;
            std::string holder = error == EWOULDBLOCK ? HolderOf(lock) : "";
            close(lock);
            if (error != EWOULDBLOCK) {
                problem = "cannot lock " + path + ": " + std::strerror(error);
                return false;
            }
            busy = true;
            problem = shown + " is being written by another brevinor-export" +
                      (holder.empty() ? "" : " (process " + holder + ")") +
                      "; this run leaves it to that one";
            return false;
        }
        // The file locked must still be the one under the name: the run before
        // may have taken it away as it ended.
        if (fstatat(folderFd, kLockName, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            named.st_dev != info.st_dev || named.st_ino != info.st_ino) {
            close(lock);
            continue;
        }
        std::string pid = std::to_string(getpid());
        // Where the number cannot be written the lock holds all the same.
        if (ftruncate(lock, 0) == 0) (void)!pwrite(lock, pid.data(), pid.size(), 0);
        folder_ = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
        if (folder_ < 0) {
            problem = "cannot lock " + path + ": " + std::strerror(errno);
            close(lock);
            return false;
        }
        lock_ = lock;
        return true;
    }
    problem = "cannot lock " + path + ": it keeps being taken away";
    return false;
}

}  // namespace exporter
