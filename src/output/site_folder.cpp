#include "output/site_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "output/content_hash.h"
#include "output/site_lock.h"
#include "output/whole_file.h"

namespace exporter {

namespace {

// Whether the name lies in the folder of the site.
bool InFolder(const std::string& name, const std::string& folder) {
    return name.size() > folder.size() && name.compare(0, folder.size(), folder) == 0 &&
           name[folder.size()] == '/';
}

// A name the export writes: a file of the folder, or one in the folder of the
// search index ("pagefind/index/en_1.pf_index") or of the program, the folders
// of the site the export writes into (so a record planted there names no file
// of anyone else's folder); nothing hidden, no empty part, no control character.
bool PlainName(const std::string& name) {
    if (name.find('/') != std::string::npos && !InFolder(name, kIndexFolder) &&
        !InFolder(name, kProgramFolder))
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
        // A link in a folder's place is never followed, nor replaced.
        int next = OpenFolderAt(at, part, make ? FolderOpening::Made : FolderOpening::Existing);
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

static std::string RecordLine(const std::string& name, uint64_t size, uint64_t hash) {
    std::string text = SiteRecordText({{name, size, hash}});
    return text.substr(text.find('\n') + 1);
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
    ReadRecord();
    return true;
}

bool SiteFolder::OpenAt(int parentFd, const std::string& name, FolderOpening how, bool force,
                        const std::string& shown, std::string& problem) {
    path_ = shown;
    force_ = force;
    folder_ = OpenFolderAt(parentFd, name, how);
    if (folder_ < 0) {
        problem = FolderProblem(shown, errno);
        return false;
    }
    ReadRecord();
    return true;
}

void SiteFolder::ReadRecord() {
    std::string record;
    std::vector<RecordedFile> files;
    struct stat info;
    const bool regular =
        fstatat(folder_, kRecordName, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
    if (!ReadWholeFileAt(folder_, kRecordName, record, kMostRecordBytes) ||
        !ParseSiteRecord(record, files)) {
        otherAtRecord_ = regular;
        return;
    }
    // A name may have more than one line (one kept while an export was cut
    // short): the file is the export's own if it is as any of them says.
    for (const RecordedFile& file : files) {
        if (!PlainName(file.name)) continue;
        recorded_.insert(file.name);
        if (!last_.count(file.name) && StillAsWritten(file.name, {file.size, file.hash}))
            last_[file.name] = {file.size, file.hash};
    }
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
    uint64_t hash = kHashStart, count = 0;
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
    if (name == kRecordName || name == kLockName || now_.count(name)) return false;
    auto last = last_.find(name);
    return last == last_.end() || !StillAsWritten(name, last->second);
}

std::string SiteFolder::ForeignAmong(const std::vector<std::string>& names) const {
    // How many of the files it would replace a refusal names.
    constexpr int kForeignNamesShown = 5;
    std::string foreign;
    int count = 0;
    for (const std::string& name : names)
        if (Foreign(name) && ++count <= kForeignNamesShown)
            foreign += (foreign.empty() ? "" : ", ") + name;
    if (count > kForeignNamesShown)
        foreign += " and " + std::to_string(count - kForeignNamesShown) + " more";
    return foreign;
}

int SiteFolder::WriteWhole(const std::string& name, const std::string& bytes, bool keep,
                           std::string& problem) {
    std::string base;
    int holder = Holder(name, true, base);
    int written = holder < 0 ? -1 : WriteWholeFileAt(holder, base, bytes, keep);
    int error = errno;
    DoneWith(holder);
    if (written < 0) problem = "cannot write " + path_ + "/" + name + ": " + std::strerror(error);
    return written;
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
        std::vector<RecordedFile> files;
        for (const auto& [lastName, lastWritten] : last_)
            files.push_back({lastName, lastWritten.size, lastWritten.hash});
        record_ = WriteWhole(kRecordName, SiteRecordText(files), true, problem);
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

bool SiteFolder::KeepFolder(const std::string& folder) {
    const std::string prefix = folder + "/";
    std::vector<std::string> names;
    for (auto name = recorded_.lower_bound(prefix);
         name != recorded_.end() && name->compare(0, prefix.size(), prefix) == 0; ++name) {
        if (!last_.count(*name)) return false;
        names.push_back(*name);
    }
    for (const std::string& name : names) now_[name] = last_[name];
    return !names.empty();
}

// Takes away a file of the export and then each folder on its way that it
// leaves empty, the deepest first (a folder that holds anything stays).
void SiteFolder::RemoveWritten(const std::string& name) const {
    std::string base;
    int holder = Holder(name, false, base);
    if (holder >= 0) unlinkat(holder, base.c_str(), 0);
    DoneWith(holder);
    for (size_t slash = name.rfind('/'); slash != std::string::npos && slash > 0;
         slash = name.rfind('/', slash - 1)) {
        holder = Holder(name.substr(0, slash), false, base);
        const bool removed = holder >= 0 && unlinkat(holder, base.c_str(), AT_REMOVEDIR) == 0;
        DoneWith(holder);
        if (!removed) break;
    }
}

void SiteFolder::Abandon() {
    std::map<std::string, Written> written = last_;
    for (const auto& [name, file] : now_) written[name] = file;
    for (const auto& [name, file] : written)
        if (StillAsWritten(name, file)) RemoveWritten(name);
    if (record_ >= 0) close(record_);
    record_ = -1;
    struct stat info;
    if (fstatat(folder_, kRecordName, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode))
        unlinkat(folder_, kRecordName, 0);
    last_.clear();
    recorded_.clear();
    now_.clear();
}

bool SiteFolder::Finish(std::string& problem) {
    for (const auto& [name, written] : last_)
        if (!now_.count(name) && StillAsWritten(name, written)) RemoveWritten(name);
    std::vector<RecordedFile> files;
    for (const auto& [name, written] : now_) files.push_back({name, written.size, written.hash});
    std::string record = SiteRecordText(files);
    if (!force_ && Foreign(kRecordName)) {
        problem = NotItsOwn(kRecordName);
        return false;
    }
    return WriteWhole(kRecordName, record, false, problem) == 0;
}

}  // namespace exporter
