#include "disks/disk_archive.h"

#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include "charset/ascii_case.h"
#include "disks/archive_library.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pc {
namespace {

// The library while an archive is read: set by the two ways in, which load it.
const ArchiveLibrary* library = nullptr;
const ArchiveLibrary& Library() { return *library; }

// The calls that enable a format or a compression, as members of the library.
using EnableSupport = int (*ArchiveLibrary::*)(archive*);

// Every archive format of the library but three: "raw" (any file would be an
// archive of one entry), "empty" (an empty file is no archive), and "mtree",
// a list of host files whose bytes it reads from the host: a disk would
// reach outside itself.
constexpr EnableSupport kArchiveFormats[] = {
    &ArchiveLibrary::archive_read_support_format_7zip,
    &ArchiveLibrary::archive_read_support_format_ar,
    &ArchiveLibrary::archive_read_support_format_cab,
    &ArchiveLibrary::archive_read_support_format_cpio,
    &ArchiveLibrary::archive_read_support_format_iso9660,
    &ArchiveLibrary::archive_read_support_format_lha,
    &ArchiveLibrary::archive_read_support_format_rar,
    &ArchiveLibrary::archive_read_support_format_rar5,
    &ArchiveLibrary::archive_read_support_format_tar,
    &ArchiveLibrary::archive_read_support_format_warc,
    &ArchiveLibrary::archive_read_support_format_xar,
    &ArchiveLibrary::archive_read_support_format_zip,
};

// Every compression of the library; those it would unpack by running a host
// program are left out when the reader is made (see EnableCompressions).
constexpr EnableSupport kCompressions[] = {
    &ArchiveLibrary::archive_read_support_filter_bzip2,
    &ArchiveLibrary::archive_read_support_filter_compress,
    &ArchiveLibrary::archive_read_support_filter_grzip,
    &ArchiveLibrary::archive_read_support_filter_gzip,
    &ArchiveLibrary::archive_read_support_filter_lrzip,
    &ArchiveLibrary::archive_read_support_filter_lz4,
    &ArchiveLibrary::archive_read_support_filter_lzip,
    &ArchiveLibrary::archive_read_support_filter_lzma,
    &ArchiveLibrary::archive_read_support_filter_lzop,
    &ArchiveLibrary::archive_read_support_filter_rpm,
    &ArchiveLibrary::archive_read_support_filter_uu,
    &ArchiveLibrary::archive_read_support_filter_xz,
    &ArchiveLibrary::archive_read_support_filter_zstd,
};

// The archive kinds by the library's format code, as a person names them.
struct FormatName {
    int code;
    const char* name;
};
constexpr FormatName kFormatNames[] = {
    {ARCHIVE_FORMAT_CPIO, "cpio"},
    {ARCHIVE_FORMAT_TAR, "tar"},
    {ARCHIVE_FORMAT_ISO9660, "ISO 9660"},
    {ARCHIVE_FORMAT_ZIP, "zip"},
    {ARCHIVE_FORMAT_AR, "ar"},
    {ARCHIVE_FORMAT_XAR, "xar"},
    {ARCHIVE_FORMAT_LHA, "lzh"},
    {ARCHIVE_FORMAT_CAB, "cab"},
    {ARCHIVE_FORMAT_RAR, "rar"},
    {ARCHIVE_FORMAT_7ZIP, "7z"},
    {ARCHIVE_FORMAT_WARC, "warc"},
    {ARCHIVE_FORMAT_RAR_V5, "rar"},
};

// Bytes asked of the library at a time, and the block the host file is read in.
constexpr size_t kChunkBytes = 64u << 10;

struct ReaderFree {
    void operator()(archive* reader) const { Library().archive_read_free(reader); }
};
using Reader = std::unique_ptr<archive, ReaderFree>;

// The library says ARCHIVE_OK when it unpacks a compression itself and
// ARCHIVE_WARN when it would start a host program for it (lrzip, grzip, and
// lzop, lz4 or zstd when built without their libraries); the second kind is
// asked of a scratch reader first and never enabled.
void EnableCompressions(archive* reader) {
    Reader probe(Library().archive_read_new());
    if (!probe) return;
    for (EnableSupport enable : kCompressions)
        if ((Library().*enable)(probe.get()) == ARCHIVE_OK) (Library().*enable)(reader);
}

Reader NewReader() {
    Reader reader(Library().archive_read_new());
    if (!reader) return reader;
    for (EnableSupport enable : kArchiveFormats) (Library().*enable)(reader.get());
    EnableCompressions(reader.get());
    return reader;
}

// The library's words, without the line end some of its readers give them.
std::string ErrorText(archive* reader) {
    const char* said = Library().archive_error_string(reader);
    std::string text = said ? said : "";
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
    return text.empty() ? "an error of the archive library" : text;
}

// Whether the library gave up for want of memory (a 7z that asks for a
// dictionary of gigabytes), which says nothing of the archive.
bool RanOutOfMemory(archive* reader) {
    if (Library().archive_errno(reader) == ENOMEM) return true;
    std::string text = AsciiLowerCase(ErrorText(reader));
    return text.find("cannot allocate memory") != std::string::npos ||
           text.find("can't allocate") != std::string::npos ||
           text.find("couldn't allocate") != std::string::npos ||
           text.find("out of memory") != std::string::npos;
}

// "the zip archive", or where the library gave up before it knew the kind,
// "the gzip-compressed archive" or "the archive".
std::string ArchiveWords(archive* reader) {
    int base = Library().archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK;
    for (const FormatName& format : kFormatNames)
        if (format.code == base) return std::string("the ") + format.name + " archive";
    if (Library().archive_filter_count(reader) > 1 &&
        Library().archive_filter_code(reader, 0) != ARCHIVE_FILTER_NONE)
        return std::string("the ") + Library().archive_filter_name(reader, 0) +
               "-compressed archive";
    return "the archive";
}

// The library's ways of saying that the input ended too soon; zlib's -5
// (Z_BUF_ERROR) is its inflating running out of input.
bool SaysTheInputEnded(std::string_view said) {
    std::string text = AsciiLowerCase(said);
    return text.find("truncated") != std::string::npos ||
           text.find("premature end") != std::string::npos ||
           text.find("decompression failed (-5)") != std::string::npos;
}

// The archive's bytes, for what the library does not say of them.
struct ArchiveSource {
    const uint8_t* bytes = nullptr;  // in memory, or else
    int fd = -1;                     // a host file
    uint64_t size = 0;
    bool ReadAt(uint64_t offset, uint8_t* out, size_t count) const {
        if (offset > size || size - offset < count) return false;
        if (bytes) {
            std::memcpy(out, bytes + offset, count);
            return true;
        }
        return pread(fd, out, count, static_cast<off_t>(offset)) == static_cast<ssize_t>(count);
    }
};
const ArchiveSource* source = nullptr;  // set with the library

uint64_t LittleEndian(const uint8_t* bytes, size_t width) {
    uint64_t value = 0;
    for (size_t i = width; i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

// A 7z keeps its header at its end, and its first 32 bytes say where: the
// library gives up there without a word when the file ends before it.
bool EndsBeforeItsHeader(archive* reader) {
    if ((Library().archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_7ZIP)
        return false;
    uint8_t start[32];
    if (!source || !source->ReadAt(0, start, sizeof start)) return false;
    const uint64_t offset = LittleEndian(start + 12, 8), length = LittleEndian(start + 20, 8);
    const uint64_t past = source->size - sizeof start;
    return offset > past || length > past - offset;
}

// Why an archive cannot be read as a whole, for a person.
std::string BrokenProblem(archive* reader) {
    std::string text = ErrorText(reader);
    if (SaysTheInputEnded(text) || EndsBeforeItsHeader(reader))
        return ArchiveWords(reader) + " is truncated";
    return ArchiveWords(reader) + " is damaged: " + text;
}

// The library's word for input that no enabled format takes.
bool NoFormatTookIt(archive* reader) {
    return ErrorText(reader).rfind("Unrecognized archive format", 0) == 0;
}

// Why one entry's bytes cannot be had.
std::string UnpackProblem(archive* reader) { return UnpackReason(ErrorText(reader)); }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What the archive has cost so far, counted as the library hands it over.
// The names have a budget of their own, as large as the bytes'.
struct Unpacked {
    explicit Unpacked(const DiskBudget& budget) : most(budget) {}
    DiskBudget most;       // what the reading may take: the disk's limits, or what a chain left
    size_t entries = 0;    // files and folders kept, a name given twice once
    size_t bytes = 0;      // file bytes read, of entries that later gave way too
    size_t nameBytes = 0;  // of the files' and folders' paths kept
    bool Past() const {
        return entries > most.files || bytes > most.bytes || nameBytes > kDiskMostBytes;
    }
};

// One reading of an archive into a disk.
struct ArchiveReading {
    ArchiveReading(archive* reader, MemoryDisk& disk, std::string& problem,
                   const DiskBudget& budget)
        : reader(reader), disk(disk), problem(problem), unpacked(budget), chunk(kChunkBytes) {}
    archive* reader;
    MemoryDisk& disk;
    std::string& problem;
    Unpacked unpacked;
    std::unordered_set<std::string> folders;
    std::unordered_map<std::string, size_t> fileIndex;  // path -> position in disk.files
    // the first member a hard link named -> the paths of that file, it first
    std::unordered_map<std::string, std::vector<std::string>> linkGroups;
    std::vector<uint8_t> chunk;  // what the library unpacks goes here first
};

// Past a limit: the names' budget is said by name, the others are the disk's
// limits that every kind of disk has.
DiskReading TooLarge(ArchiveReading& reading) {
    if (reading.unpacked.nameBytes > kDiskMostBytes)
        reading.problem = "the names of its files and folders come to more than " +
                          std::to_string(kDiskMostBytes >> 20) +
                          " MiB (each path counted whole, its folders' names too)";
    return DiskReading::TooLarge;
}

// Adds a folder not yet known, counting it; false once past the limits.
bool AddFolder(ArchiveReading& reading, const std::string& path) {
    if (path.empty() || !reading.folders.insert(path).second) return true;
    ++reading.unpacked.entries;
    reading.unpacked.nameBytes += path.size();
    return !reading.unpacked.Past();
}

// Every folder above a known one is known: the search goes up from the nearest
// and stops there, so that an archive of deep paths costs as its names do.
bool AddFoldersAbove(ArchiveReading& reading, const std::string& path) {
    std::vector<size_t> unknown;  // the slashes after the folders not yet known, nearest first
    for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        if (reading.folders.count(path.substr(0, slash))) break;
        unknown.push_back(slash);
    }
    for (auto slash = unknown.rbegin(); slash != unknown.rend(); ++slash)
        if (!AddFolder(reading, path.substr(0, *slash))) return false;
    return true;
}

// The entry's bytes as the library unpacks them, counted chunk by chunk: the size
// in its header only sizes the first allocation, never beyond what is left.
DiskReading UnpackBytes(ArchiveReading& reading, archive_entry* entry, MemoryFile& file) {
    if (Library().archive_entry_size_is_set(entry) && Library().archive_entry_size(entry) > 0) {
        const size_t most = reading.unpacked.most.bytes;
        size_t left = most - std::min(reading.unpacked.bytes, most);
        file.bytes.reserve(
            std::min(static_cast<size_t>(Library().archive_entry_size(entry)), left + 1));
    }
    std::vector<uint8_t>& chunk = reading.chunk;
    for (;;) {
        la_ssize_t count = Library().archive_read_data(reading.reader, chunk.data(), chunk.size());
        if (count == 0) break;
        if (count < 0 && RanOutOfMemory(reading.reader)) return DiskReading::OutOfMemory;
        if (count == ARCHIVE_FAILED) {
            file.bytes = {};
            file.unreadable = UnpackProblem(reading.reader);
            break;
        }
        if (count < 0) {
            reading.problem = BrokenProblem(reading.reader);
            return DiskReading::Broken;
        }
        reading.unpacked.bytes += static_cast<size_t>(count);
        if (reading.unpacked.Past()) return TooLarge(reading);
        file.bytes.insert(file.bytes.end(), chunk.begin(), chunk.begin() + count);
    }
    if (file.bytes.capacity() > file.bytes.size()) file.bytes.shrink_to_fit();
    return DiskReading::Read;
}

// Puts the file into the disk; one of the same path read before gives way.
void KeepFile(ArchiveReading& reading, MemoryFile&& file) {
    MemoryDisk& disk = reading.disk;
    auto [place, added] = reading.fileIndex.try_emplace(file.path, disk.files.size());
    disk.bytes += file.bytes.size();
    if (added) {
        disk.files.push_back(std::move(file));
        return;
    }
    disk.bytes -= disk.files[place->second].bytes.size();
    disk.files[place->second] = std::move(file);
}

// The file of that path read so far, or null.
MemoryFile* KeptFile(ArchiveReading& reading, const std::string& path) {
    auto place = reading.fileIndex.find(path);
    return place == reading.fileIndex.end() ? nullptr : &reading.disk.files[place->second];
}

// Gives `to` the bytes of `from`, counted as bytes unpacked: a linked file is
// held twice.
DiskReading CopyBytes(ArchiveReading& reading, const MemoryFile& from, MemoryFile& to) {
    reading.unpacked.bytes += from.bytes.size();
    if (reading.unpacked.Past()) return TooLarge(reading);
    to.bytes = from.bytes;
    to.unreadable = from.unreadable;
    return DiskReading::Read;
}

// A hard link and the member it names are one file. tar stores the link with
// no bytes of its own: it is the named member's. cpio (newc) stores the bytes
// with the last link of a file, the earlier ones empty: every link read before
// whose file had no bytes takes them too.
DiskReading Link(ArchiveReading& reading, const std::string& target, MemoryFile& file) {
    std::vector<std::string>& group = reading.linkGroups[target];
    if (group.empty()) group.push_back(target);
    if (file.bytes.empty() && file.unreadable.empty()) {
        for (const std::string& linked : group)
            if (const MemoryFile* member = KeptFile(reading, linked))
                if (!member->bytes.empty() || !member->unreadable.empty())
                    return CopyBytes(reading, *member, file);
        return DiskReading::Read;
    }
    for (const std::string& linked : group) {
        MemoryFile* member = KeptFile(reading, linked);
        if (member && member->bytes.empty() && member->unreadable.empty()) {
            DiskReading copying = CopyBytes(reading, file, *member);
            if (copying != DiskReading::Read) return copying;
            reading.disk.bytes += member->bytes.size();
        }
    }
    return DiskReading::Read;
}

// The path a hard link entry names, or "" for none the disk holds.
std::string LinkTarget(archive_entry* entry) {
    const char* name = Library().archive_entry_hardlink(entry);
    if (!name) name = Library().archive_entry_hardlink_utf8(entry);
    std::string target;
    if (!name || !ArchiveEntryPath(name, target)) return "";
    return target;
}

DiskReading AddFile(ArchiveReading& reading, archive_entry* entry, std::string&& path,
                    const std::string& linkTarget) {
    // A link without bytes to no member read before is no file of the disk.
    const bool bytesOfItsOwn =
        Library().archive_entry_size_is_set(entry) && Library().archive_entry_size(entry) > 0;
    if (!linkTarget.empty() && !bytesOfItsOwn && !KeptFile(reading, linkTarget) &&
        !reading.linkGroups.count(linkTarget))
        return DiskReading::Read;
    if (!AddFoldersAbove(reading, path)) return TooLarge(reading);
    if (!reading.fileIndex.count(path)) ++reading.unpacked.entries;
    reading.unpacked.nameBytes += path.size();
    if (reading.unpacked.Past()) return TooLarge(reading);
    MemoryFile file{std::move(path), {}, "", ""};
    if (Library().archive_entry_is_data_encrypted(entry)) {
        file.unreadable = "encrypted, which this program cannot unpack";
    } else {
        DiskReading unpacking = UnpackBytes(reading, entry, file);
        if (unpacking != DiskReading::Read) return unpacking;
    }
    if (!linkTarget.empty()) {
        DiskReading linking = Link(reading, linkTarget, file);
        if (linking != DiskReading::Read) return linking;
        reading.linkGroups[linkTarget].push_back(file.path);
    }
    KeepFile(reading, std::move(file));
    return DiskReading::Read;
}

// The entry's name: as the archive stores its bytes, or where it stores
// Unicode (7z, a Joliet ISO, a zip entry with the UTF-8 flag), in UTF-8, which
// the reading's locale lets the library convert to.
const char* EntryName(archive_entry* entry) {
    const char* name = Library().archive_entry_pathname(entry);
    return name ? name : Library().archive_entry_pathname_utf8(entry);
}

// Takes one entry into the disk, or leaves it out. An entry whose name the
// library cannot give at all stops the reading: a file left out in silence
// would be "not found" on a disk that holds it.
DiskReading TakeEntry(ArchiveReading& reading, archive_entry* entry, bool nameWarned) {
    const char* name = EntryName(entry);
    std::string path;
    if (!name) {
        reading.problem =
            ArchiveWords(reading.reader) + " holds an entry whose name cannot be read";
        if (nameWarned) reading.problem += " (" + ErrorText(reading.reader) + ")";
        return DiskReading::Broken;
    }
    if (!ArchiveEntryPath(name, path)) return DiskReading::Read;
    const std::string linkTarget = LinkTarget(entry);
    const bool hardLink =
        Library().archive_entry_hardlink(entry) || Library().archive_entry_hardlink_utf8(entry);
    if (hardLink && linkTarget.empty()) return DiskReading::Read;  // to a name the disk cannot hold
    // tar gives a hard link no file type of its own.
    const unsigned type = Library().archive_entry_filetype(entry);
    if (hardLink && (type == 0 || type == AE_IFREG))
        return path.empty() ? DiskReading::Read
                            : AddFile(reading, entry, std::move(path), linkTarget);
    switch (type) {
    case AE_IFREG:
        if (path.empty()) return DiskReading::Read;
        return AddFile(reading, entry, std::move(path), "");
    case AE_IFDIR:
        if (!AddFoldersAbove(reading, path) || !AddFolder(reading, path)) return TooLarge(reading);
        return DiskReading::Read;
    default:  // symbolic links, devices, FIFOs, sockets
        return DiskReading::Read;
    }
}

// A folder of the disk is never a file too: a file entry of such a name goes.
void DropFilesNamedLikeFolders(ArchiveReading& reading) {
    MemoryDisk& disk = reading.disk;
    auto named = [&](const MemoryFile& file) {
        if (!reading.folders.count(file.path)) return false;
        disk.bytes -= file.bytes.size();
        return true;
    };
    disk.files.erase(std::remove_if(disk.files.begin(), disk.files.end(), named), disk.files.end());
    disk.folders.assign(reading.folders.begin(), reading.folders.end());
    std::sort(disk.folders.begin(), disk.folders.end());
}

// Where the library gives up: at the start (the archive is opened, and its
// first header read) that can be no archive it knows; later it is a broken one.
DiskReading CannotGoOn(archive* reader, bool atTheStart, std::string& problem) {
    if (atTheStart && NoFormatTookIt(reader)) return DiskReading::NotThisKind;
    if (RanOutOfMemory(reader)) return DiskReading::OutOfMemory;
    problem = BrokenProblem(reader);
    return DiskReading::Broken;
}

DiskReading ReadEntries(ArchiveReading& reading) {
    for (bool first = true;; first = false) {
        archive_entry* entry = nullptr;
        int status = Library().archive_read_next_header(reading.reader, &entry);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return CannotGoOn(reading.reader, first, reading.problem);
        DiskReading taking = TakeEntry(reading, entry, status == ARCHIVE_WARN);
        if (taking != DiskReading::Read) return taking;
    }
    DropFilesNamedLikeFolders(reading);
    return DiskReading::Read;
}

DiskReading OutOfMemory(std::string& problem) {
    problem.clear();
    return DiskReading::OutOfMemory;
}

// Reads the entries of an archive the reader has opened, or reports why it
// could not be opened; the disk stays empty unless it comes to Read.
// What it unpacked is taken from the budget, whatever the reading came to.
DiskReading ReadOpenedArchive(archive* reader, int openStatus, MemoryDisk& disk,
                              std::string& problem, DiskBudget& budget) {
    disk = MemoryDisk{};
    DiskReading result;
    if (openStatus < ARCHIVE_WARN) {
        result = CannotGoOn(reader, true, problem);
    } else {
        std::unique_ptr<ArchiveReading> reading;
        try {
            reading = std::make_unique<ArchiveReading>(reader, disk, problem, budget);
            result = ReadEntries(*reading);
        } catch (const std::bad_alloc&) {
            result = OutOfMemory(problem);
        }
        if (reading) budget.Take(reading->unpacked.bytes, reading->unpacked.entries);
    }
    if (result != DiskReading::Read) disk = MemoryDisk{};
    return result;
}

// The library converts the names of archives that store them in Unicode (7z,
// a Joliet ISO, a zip entry with the UTF-8 flag) to the locale's character set,
// which in the C locale holds no letter outside ASCII, and then gives no name.
// An archive is read in a UTF-8 locale of its own, for this thread only, so
// that such names come out in UTF-8, as a folder disk's names are on the host;
// names stored as bytes keep their bytes. Where the system has no UTF-8
// locale, the locale is left as it is.
class Utf8Names {
public:
    Utf8Names() {
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"})
            if ((own_ = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(0)))) break;
        if (own_) before_ = uselocale(own_);
    }
    ~Utf8Names() {
        if (!own_) return;
        uselocale(before_);
        freelocale(own_);
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

private:
    locale_t own_ = static_cast<locale_t>(0);
    locale_t before_ = static_cast<locale_t>(0);
};

// What the reading is given: the library and the archive's bytes.
struct Reading {
    explicit Reading(const ArchiveSource& bytes) { source = &bytes; }
    ~Reading() { source = nullptr; }
    Utf8Names names;
};

// A host descriptor closed when it goes.
struct HostFile {
    int fd;
    ~HostFile() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

std::string UnpackReason(std::string_view libraryText) {
    constexpr std::string_view kMethod = "compression method (";
    for (size_t at = libraryText.find(kMethod); at != std::string_view::npos;
         at = libraryText.find(kMethod, at + 1)) {
        std::string_view rest = libraryText.substr(at + kMethod.size());
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
        if (digits == 0 || rest.substr(digits, 2) != ": ") continue;
        size_t close = rest.find(')', digits + 2);
        if (close == std::string_view::npos) continue;
        std::string_view name = rest.substr(digits + 2, close - digits - 2);
        return "compression method " + std::string(rest.substr(0, digits)) + " (" +
               std::string(name) + "), which this program cannot unpack";
    }
    return std::string(libraryText) + ", which this program cannot unpack";
}

bool ArchiveEntryPath(std::string_view entryName, std::string& path) {
    std::string name(entryName);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name[0] == '/') return false;
    if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') return false;
    // Views into the name, so that a path of thousands of folders costs no
    // allocation a folder.
    std::vector<std::string_view> components;
    const std::string_view whole(name);
    size_t start = 0;
    while (start <= whole.size()) {
        size_t end = std::min(whole.find('/', start), whole.size());
        std::string_view component = whole.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (components.empty()) return false;
            components.pop_back();
            continue;
        }
        components.push_back(component);
    }
    std::string joined;
    joined.reserve(whole.size());
    for (std::string_view component : components) {
        if (!joined.empty()) joined += '/';
        joined += component;
    }
    path = std::move(joined);
    return true;
}

DiskReading ReadArchiveBytes(const uint8_t* bytes, size_t size, MemoryDisk& disk,
                             std::string& problem) {
    DiskBudget budget;
    return ReadArchiveBytes(bytes, size, disk, problem, budget);
}

DiskReading ReadArchiveBytes(const uint8_t* bytes, size_t size, MemoryDisk& disk,
                             std::string& problem, DiskBudget& budget) {
    disk = MemoryDisk{};
    if (size == 0) return DiskReading::NotThisKind;
    if (!(library = LoadArchiveLibrary(problem))) return DiskReading::Broken;
    const ArchiveSource inMemory{bytes, -1, size};
    Reading reading(inMemory);
    Reader reader = NewReader();
    if (!reader) return OutOfMemory(problem);
    int status = Library().archive_read_open_memory(reader.get(), bytes, size);
    return ReadOpenedArchive(reader.get(), status, disk, problem, budget);
}

DiskReading ReadArchive(const std::string& hostPath, MemoryDisk& disk, std::string& problem) {
    DiskBudget budget;
    return ReadArchive(hostPath, disk, problem, budget);
}

DiskReading ReadArchive(const std::string& hostPath, MemoryDisk& disk, std::string& problem,
                        DiskBudget& budget) {
    disk = MemoryDisk{};
    // Non-blocking, so that naming a FIFO cannot make the open wait.
    HostFile file{open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
    if (file.fd < 0) {
        problem = "cannot open " + hostPath + ": " + std::strerror(errno);
        return DiskReading::Broken;
    }
    struct stat status;
    if (fstat(file.fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size == 0)
        return DiskReading::NotThisKind;
    if (!(library = LoadArchiveLibrary(problem))) return DiskReading::Broken;
    const ArchiveSource onHost{nullptr, file.fd, static_cast<uint64_t>(status.st_size)};
    Reading reading(onHost);
    Reader reader = NewReader();
    if (!reader) return OutOfMemory(problem);
    int opening = Library().archive_read_open_fd(reader.get(), file.fd, kChunkBytes);
    return ReadOpenedArchive(reader.get(), opening, disk, problem, budget);
}

}  // namespace pc
