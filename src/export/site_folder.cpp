#include "export/site_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace exporter {

namespace {

// The record's first line; a record without it is none.
constexpr const char* kRecordHeading = "brevinor-export record 1";
// A record is a line a file: more than this is not one the export wrote.
constexpr off_t kMostRecordBytes = 16 << 20;
constexpr uint64_t kFnvOffset = 14695981039346656037ull, kFnvPrime = 1099511628211ull;

uint64_t HashOn(uint64_t hash, const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) hash = (hash ^ static_cast<uint8_t>(bytes[i])) * kFnvPrime;
    return hash;
}

// A name the export writes: a file of the folder, or one in the folder of the
// search index ("pagefind/index/en_1.pf_index"), the one folder of the site
// the export writes into (so a record planted there names no file of anyone
// else's folder); nothing hidden, no empty part, no control character.
bool PlainName(const std::string& name) {
    const std::string index = std::string(kIndexFolder) + "/";
    if (name.find('/') != std::string::npos && name.compare(0, index.size(), index) != 0)
        return false;
    size_t start = 0;
    for (size_t end; start <= name.size(); start = end + 1) {
        end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        if (end == start || name[start] == '.') return false;
    }
    for (char c : name)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) return false;
    return true;
}

// Opens a regular file of the folder for reading, never through a link and never
// waiting on a FIFO or a device: -1 for anything else.
int OpenRegular(int folder, const std::string& name, struct stat& info) {
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
        return -1;
    int fd =
        openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

// The folder that holds a name's last part, each folder on the way opened
// without following a link (made where missing, with make); the last part in
// base. The result is the site's own folder for a plain name, else a
// descriptor the caller closes (DoneWith); -1 where a part is missing or not a
// folder (errno says which).
int SiteFolder::Holder(const std::string& name, bool make, std::string& base) const {
    int at = folder_;
    size_t start = 0, slash;
    while ((slash = name.find('/', start)) != std::string::npos) {
        std::string part = name.substr(start, slash - start);
        if (make && mkdirat(at, part.c_str(), 0777) != 0 && errno != EEXIST) {
            DoneWith(at);
            return -1;
        }
        int next = openat(at, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int error = errno;
        DoneWith(at);
        errno = error;
        if (next < 0) return -1;
        at = next;
        start = slash + 1;
    }
    base = name.substr(start);
    return at;
}

void SiteFolder::DoneWith(int holder) const {
    if (holder >= 0 && holder != folder_) close(holder);
}

uint64_t RecordHash(const std::string& bytes) {
    return HashOn(kFnvOffset, bytes.data(), bytes.size());
}

static std::string RecordLine(const std::string& name, uint64_t size, uint64_t hash) {
    char line[64];
    std::snprintf(line, sizeof line, "%" PRIu64 " %016" PRIx64 " ", size, hash);
    return line + name + "\n";
}

SiteFolder::~SiteFolder() {
    if (record_ >= 0) close(record_);
    if (folder_ >= 0) close(folder_);
}

bool SiteFolder::Open(const std::string& path, bool force, std::string& problem) {
    path_ = path;
    force_ = force;
    if (mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
        problem = "cannot make " + path + ": " + std::strerror(errno);
        return false;
    }
    folder_ = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder_ < 0) {
        problem = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    int fd = OpenRegular(folder_, kRecordName, info);
    if (fd < 0) return true;
    std::string record;
    if (info.st_size <= kMostRecordBytes) {
        char buffer[65536];
        ssize_t count;
        while ((count = read(fd, buffer, sizeof buffer)) > 0 &&
               record.size() <= static_cast<size_t>(kMostRecordBytes))
            record.append(buffer, static_cast<size_t>(count));
    }
    close(fd);
    std::istringstream lines(record);
    std::string line;
    if (!std::getline(lines, line) || line != kRecordHeading) return true;
    // A name may have more than one line (one kept while an export was cut
    // short): the file is the export's own if it is as any of them says.
    while (std::getline(lines, line)) {
        Written written;
        int consumed = 0;
        if (std::sscanf(line.c_str(), "%" SCNu64 " %16" SCNx64 " %n", &written.size, &written.hash,
                        &consumed) != 2 ||
            consumed <= 0)
            continue;
        std::string name = line.substr(static_cast<size_t>(consumed));
        if (PlainName(name) && !last_.count(name) && StillAsWritten(name, written))
            last_[name] = written;
    }
    return true;
}

bool SiteFolder::StillAsWritten(const std::string& name, const Written& written) const {
    struct stat info;
    std::string base;
    int holder = Holder(name, false, base);
    if (holder < 0) return false;
    int fd = OpenRegular(holder, base, info);
    DoneWith(holder);
    if (fd < 0) return false;
    bool same = static_cast<uint64_t>(info.st_size) == written.size;
    uint64_t hash = kFnvOffset, count = 0;
    char buffer[65536];
    ssize_t got = 0;
    while (same && (got = read(fd, buffer, sizeof buffer)) > 0) {
        hash = HashOn(hash, buffer, static_cast<size_t>(got));
        count += static_cast<uint64_t>(got);
    }
    close(fd);
    return same && got == 0 && count == written.size && hash == written.hash;
}

bool SiteFolder::Foreign(const std::string& name) const {
    struct stat info;
    std::string base;
    // A folder on the way that is missing holds nothing; a link or a file
    // there is not the export's.
    int holder = Holder(name, false, base);
    if (holder < 0) return errno != ENOENT;
    int found = fstatat(holder, base.c_str(), &info, AT_SYMLINK_NOFOLLOW);
    int error = errno;
    DoneWith(holder);
    if (found != 0) return error != ENOENT;
    if (!S_ISREG(info.st_mode)) return true;
    if (name == kRecordName || now_.count(name)) return false;
    auto last = last_.find(name);
    return last == last_.end() || !StillAsWritten(name, last->second);
}

int SiteFolder::WriteWhole(const std::string& name, const std::string& bytes, bool keep,
                           std::string& problem) {
    std::string base;
    int holder = -1;
    auto failed = [&]() {
        int error = errno;
        DoneWith(holder);
        problem = "cannot write " + path_ + "/" + name + ": " + std::strerror(error);
        return -1;
    };
    holder = Holder(name, true, base);
    if (holder < 0) return failed();
    // A new file of the folder's own: O_EXCL makes it, never opens one that is there.
    std::string temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = std::string(kRecordName) + "-" + std::to_string(getpid()) + "-" +
                    std::to_string(temporaries_++) + ".tmp";
        fd = openat(holder, temporary.c_str(),
                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return failed();
    }
    if (fd < 0) return failed();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t count = write(fd, bytes.data() + done, bytes.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += static_cast<size_t>(count);
    }
    int error = errno;
    bool whole = done == bytes.size();
    if (!keep && close(fd) != 0 && whole) {
        whole = false;
        error = errno;
    }
    // The rename puts the whole file in the name's place at once, a link or a
    // FIFO there replaced and never followed.
    if (whole && renameat(holder, temporary.c_str(), holder, base.c_str()) == 0) {
        DoneWith(holder);
        return keep ? fd : 0;
    }
    if (whole) error = errno;
    if (keep) close(fd);
    unlinkat(holder, temporary.c_str(), 0);
    errno = error;
    return failed();
}

std::string SiteFolder::NotItsOwn(const std::string& name) const {
    return path_ + "/" + name + " is not a file the export wrote (--force replaces it)";
}

bool SiteFolder::Note(const std::string& name, const Written& written, std::string& problem) {
    if (record_ < 0) {
        // The record begins with what the last export wrote that is still there.
        if (!force_ && Foreign(kRecordName)) {
            problem = NotItsOwn(kRecordName);
            return false;
        }
        std::string record = std::string(kRecordHeading) + "\n";
        for (const auto& [lastName, lastWritten] : last_)
            record += RecordLine(lastName, lastWritten.size, lastWritten.hash);
        record_ = WriteWhole(kRecordName, record, true, problem);
        if (record_ < 0) return false;
    }
    std::string line = RecordLine(name, written.size, written.hash);
    if (write(record_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        problem = "cannot write " + path_ + "/" + kRecordName + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool SiteFolder::Write(const std::string& name, const std::string& bytes, std::string& problem) {
    if (!PlainName(name)) {
        problem = "not a name the export writes: " + name;
        return false;
    }
    if (!force_ && Foreign(name)) {
        problem = NotItsOwn(name);
        return false;
    }
    Written written{bytes.size(), RecordHash(bytes)};
    // The record's line first: cut short after it, the file is either the old
    // one or the new, and the record knows both.
    if (!Note(name, written, problem) || WriteWhole(name, bytes, false, problem) < 0) return false;
    now_[name] = written;
    return true;
}

bool SiteFolder::Finish(std::string& problem) {
    for (const auto& [name, written] : last_)
        if (!now_.count(name) && StillAsWritten(name, written)) {
            std::string base;
            int holder = Holder(name, false, base);
            if (holder >= 0) unlinkat(holder, base.c_str(), 0);
            DoneWith(holder);
        }
    std::string record = std::string(kRecordHeading) + "\n";
    for (const auto& [name, written] : now_) record += RecordLine(name, written.size, written.hash);
    if (!force_ && Foreign(kRecordName)) {
        problem = NotItsOwn(kRecordName);
        return false;
    }
    return WriteWhole(kRecordName, record, false, problem) == 0;
}

}  // namespace exporter
