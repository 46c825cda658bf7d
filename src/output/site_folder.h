#pragma once
// The folder a site is written into, touched only where the export owns it: a
// file is written whole into a new file of the folder and renamed over its name
// (never opened, so never written through a link, a FIFO or a device), and the
// record of what an export wrote (each file's name, size and hash) lets the next
// one know its own files: only a regular file still as it was written is
// replaced or removed without --force. The record is kept as the export goes,
// each file's line before the file, so an export cut short leaves one that
// still knows every file it wrote, old or new. A name may lead into the folder of
// the search index (kIndexFolder): each folder on the way is opened without
// following a link.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "output/site_record.h"
#include "output/whole_file.h"

namespace exporter {

// The folders of the site whose files the export writes too: that of the
// search index (Pagefind's own name for it),
constexpr const char* kIndexFolder = "pagefind";
// The other one: the program built for a web browser, and its copy of the disk.
constexpr const char* kProgramFolder = "program";
// The program's page, at the site's top: no page of the disk's.
constexpr const char* kProgramPage = "program.html";

class SiteFolder {
public:
    SiteFolder() = default;
    SiteFolder(const SiteFolder&) = delete;
    SiteFolder& operator=(const SiteFolder&) = delete;
    ~SiteFolder();

    // Makes the folder if it is missing, opens it and reads the record of the
    // last export into it. force: files the export did not write may be replaced.
    // The path is the user's: a link to a folder is followed.
    bool Open(const std::string& path, bool force, std::string& problem);
    // The same for the folder name of the folder open as parentFd (AT_FDCWD for
    // ours), shown as shown, whose last part is never followed: a link or a file
    // there is refused, or with how Replaced (--force) removed and a folder made
    // in its place.
    bool OpenAt(int parentFd, const std::string& name, FolderOpening how, bool force,
                const std::string& shown, std::string& problem);
    // The folder's descriptor, once open: for the caller's reads of it.
    int Fd() const { return folder_; }

    // Whether the name holds something that the export did not write: anything
    // but a regular file whose size and hash the record holds (the record
    // itself and the lock's file, regular files, are the export's own). False
    // where nothing is there.
    bool Foreign(const std::string& name) const;
    // Those of the names that hold what the export did not write, the first few
    // of them named ("a, b and 3 more"): "" where there is none.
    std::string ForeignAmong(const std::vector<std::string>& names) const;
    // Whether a regular file under the record's name is no record (its first
    // line not the record's heading), as the folder was when it was opened. A
    // caller that never met records of the older kind takes it for the user's.
    bool OtherFileAtRecord() const { return otherAtRecord_; }
    // Whether files the export did not write may be replaced (--force).
    bool Forced() const { return force_; }

    // Writes the file, a plain name or one in the index's or the program's folder
    // ("pagefind/index/en_1.pf_index", each folder made where missing), whole; the record holds it.
    // False, with the problem, where it cannot be written or (without force) its name holds a file
    // the export did not write.
    bool Write(const std::string& name, const std::string& bytes, std::string& problem);

    // Keeps the last export's files in the folder (kIndexFolder) as this
    // export's own, unwritten: where the record names some there and each is
    // still as it was written. False, keeping none, where one is missing or
    // changed, or the record names none.
    bool KeepFolder(const std::string& folder);

    // Removes the files of the last export that this one did not write, those
    // still as they were written and nothing else, and writes the record of
    // this export's files alone.
    bool Finish(std::string& problem);

    // Takes away the files of this export and those of the last one, each only
    // while it is still as written, and the record: an export stopped part way
    // leaves no half site of its own. What the export did not write stays.
    void Abandon();

private:
    struct Written {
        uint64_t size;
        uint64_t hash;
    };
    void ReadRecord();
    int Holder(const std::string& name, bool make, std::string& base) const;
    void DoneWith(int holder) const;
    bool StillAsWritten(const std::string& name, const Written& written) const;
    void RemoveWritten(const std::string& name) const;
    // Writes the file whole by a new file renamed over the name; with keep, the
    // new file stays open and its descriptor is the result (else 0), -1 on failure.
    int WriteWhole(const std::string& name, const std::string& bytes, bool keep,
                   std::string& problem);
    bool Note(const std::string& name, const Written& written, std::string& problem);
    std::string NotItsOwn(const std::string& name) const;

    std::string path_;
    int folder_ = -1;
    int record_ = -1;  // the record being kept, open to add lines
    bool force_ = false;
    bool otherAtRecord_ = false;
    std::map<std::string, Written> last_;  // the last export's files still as it wrote them
    std::set<std::string> recorded_;       // every name the last export's record holds
    std::map<std::string, Written> now_;   // this export's files
};

}  // namespace exporter
