/*
 * Reads and writes whole files and opens folders, relative to a folder's descriptor; the versions
 * that take a path hand over to those that take a descriptor. A write goes to a temporary file,
 * which takes its final name only once every byte is in. The writers and OpenFolderAt leave the
 * reason for a failure in errno, so cleanup must not disturb it.
 */
#include "output/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace exporter {

bool ReadWholeFileAt(int folderFd, const std::string& name, std::string& bytes, size_t most) {
    // O_NONBLOCK keeps the open from waiting for a FIFO's writer. The type is then checked on the
    // descriptor, so the file checked is the one read even if the name changes hands meanwhile.
    int fd =
        openat(folderFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > most) {
        close(fd);
        return false;
    }
    bytes.clear();
    char buffer[65536];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0 || (count < 0 && errno == EINTR)) {
        if (count < 0) continue;
        bytes.append(buffer, static_cast<size_t>(count));
        // The size was checked above, but the file may grow while it is read.
        if (bytes.size() > most) break;
    }
    close(fd);
    // Only a read that reached the end leaves count at 0; after an error or too many bytes the
    // result is false, and bytes may hold a part.
    return count == 0 && bytes.size() <= most;
}

bool ReadWholeFile(const std::string& path, std::string& bytes, size_t most) {
    return ReadWholeFileAt(AT_FDCWD, path, bytes, most);
}

bool IsTemporaryName(const std::string& name) {
    const std::string prefix = kTemporaryPrefix;
    // At least one character must stand between the prefix and ".tmp".
    return name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - 4, 4, ".tmp") == 0;
}

int WriteWholeFileAt(int folderFd, const std::string& name, const std::string& bytes, bool keep) {
    // A new file of the folder's own: O_EXCL makes it, never opens one that is there.
    static unsigned made = 0;
    std::string temporary;
    int fd = -1;
    // A name may be taken by what an earlier process of the same number left, so the count moves
    // on at each attempt. Any error but EEXIST would meet the next name too and ends the write at
    // once.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = std::string(kTemporaryPrefix) + std::to_string(getpid()) + "-" +
                    std::to_string(made++) + ".tmp";
        fd = openat(folderFd, temporary.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return -1;
    }
    if (fd < 0) return -1;
    size_t done = 0;
    // write may take fewer bytes than asked, so each turn goes on from where the last one stopped.
    while (done < bytes.size()) {
        ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<size_t>(count);
    }
    int error = errno;
    bool whole = done == bytes.size();
    // Without keep the file is closed here whether or not it is whole, and before the rename,
    // since close can still report a failed write.
    if (!keep && close(fd) != 0 && whole) {
        whole = false;
        error = errno;
    }
    // The rename puts the whole file in the name's place at once, a link or a
    // FIFO there replaced and never followed.
    if (whole && renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) == 0)
        return keep ? fd : 0;
    // Still whole here means that the rename failed; otherwise error already holds the reason from
    // the write or the close.
    if (whole) error = errno;
    if (keep) close(fd);
    unlinkat(folderFd, temporary.c_str(), 0);
    // Set back last, as close and unlinkat may have changed it.
    errno = error;
    return -1;
}

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return false;
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name; "a/b.html" gives folder
    // "a" and name "b.html".
    int written = WriteWholeFileAt(folderFd, path.substr(slash + 1), bytes);
    int error = errno;
    close(folderFd);
    errno = error;
    return written == 0;
}

int OpenFolderAt(int folderFd, const std::string& path, FolderOpening how) {
    constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    // EEXIST does not say what is there, so it passes and the open below decides whether it is a
    // folder.
    if (how != FolderOpening::Existing && mkdirat(folderFd, path.c_str(), 0777) != 0 &&
        errno != EEXIST)
        return -1;
    int fd = openat(folderFd, path.c_str(), kFolderFlags);
    if (fd >= 0 || (errno != ELOOP && errno != ENOTDIR)) return fd;
    // Which it is, a link or anything else (the kernel may say either for a link).
    struct stat info;
    if (fstatat(folderFd, path.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
    bool link = S_ISLNK(info.st_mode);
    // A folder seen here is never removed, even with Replaced; something else may have stood there
    // at the open.
    if (how != FolderOpening::Replaced || S_ISDIR(info.st_mode)) {
        errno = link ? ELOOP : ENOTDIR;
        return -1;
    }
    // Without AT_REMOVEDIR, unlinkat takes away a link or file but refuses a folder. If another
    // process makes something there first, the last open still accepts only a real folder.
    if (unlinkat(folderFd, path.c_str(), 0) != 0 ||
        (mkdirat(folderFd, path.c_str(), 0777) != 0 && errno != EEXIST))
        return -1;
    return openat(folderFd, path.c_str(), kFolderFlags);
}

std::string FolderProblem(const std::string& shown, int error) {
    if (error == ELOOP)
        return shown + " is a link, not a folder the export made (--force replaces it)";
    if (error == ENOTDIR) return shown + " is not a folder the export made (--force replaces it)";
    return "cannot open " + shown + ": " + std::strerror(error);
}

}  // namespace exporter
