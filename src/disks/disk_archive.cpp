#include "disks/disk_archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "disks/archive_library.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <regex>
#include <set>
#include <unordered_map>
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
    &ArchiveLibrary::archive_read_support_format_7zip, &ArchiveLibrary::archive_read_support_format_ar,
    &ArchiveLibrary::archive_read_support_format_cab,  &ArchiveLibrary::archive_read_support_format_cpio,
    &ArchiveLibrary::archive_read_support_format_iso9660, &ArchiveLibrary::archive_read_support_format_lha,
    &ArchiveLibrary::archive_read_support_format_rar,  &ArchiveLibrary::archive_read_support_format_rar5,
    &ArchiveLibrary::archive_read_support_format_tar,  &ArchiveLibrary::archive_read_support_format_warc,
    &ArchiveLibrary::archive_read_support_format_xar,  &ArchiveLibrary::archive_read_support_format_zip,
};

// Every compression of the library; those it would unpack by running a host
// program are left out when the reader is made (see EnableCompressions).
constexpr EnableSupport kCompressions[] = {
    &ArchiveLibrary::archive_read_support_filter_bzip2, &ArchiveLibrary::archive_read_support_filter_compress,
    &ArchiveLibrary::archive_read_support_filter_grzip, &ArchiveLibrary::archive_read_support_filter_gzip,
    &ArchiveLibrary::archive_read_support_filter_lrzip, &ArchiveLibrary::archive_read_support_filter_lz4,
    &ArchiveLibrary::archive_read_support_filter_lzip,  &ArchiveLibrary::archive_read_support_filter_lzma,
    &ArchiveLibrary::archive_read_support_filter_lzop,  &ArchiveLibrary::archive_read_support_filter_rpm,
    &ArchiveLibrary::archive_read_support_filter_uu,    &ArchiveLibrary::archive_read_support_filter_xz,
    &ArchiveLibrary::archive_read_support_filter_zstd,
};

// The archive kinds by the library's format code, as a person names them.
struct FormatName {
    int code;
    const char* name;
};
constexpr FormatName kFormatNames[] = {
    {ARCHIVE_FORMAT_CPIO, "cpio"}, {ARCHIVE_FORMAT_TAR, "tar"},
    {ARCHIVE_FORMAT_ISO9660, "ISO 9660"}, {ARCHIVE_FORMAT_ZIP, "zip"},
    {ARCHIVE_FORMAT_AR, "ar"},     {ARCHIVE_FORMAT_XAR, "xar"},
    {ARCHIVE_FORMAT_LHA, "lzh"},   {ARCHIVE_FORMAT_CAB, "cab"},
    {ARCHIVE_FORMAT_RAR, "rar"},   {ARCHIVE_FORMAT_7ZIP, "7z"},
    {ARCHIVE_FORMAT_WARC, "warc"}, {ARCHIVE_FORMAT_RAR_V5, "rar"},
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

std::string ErrorText(archive* reader) {
    const char* text = Library().archive_error_string(reader);
    return text && *text ? text : "an error of the archive library";
}

// "the zip archive", or where the library gave up before it knew the kind,
// "the gzip-compressed archive" or "the archive".
std::string ArchiveWords(archive* reader) {
    int base = Library().archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK;
    for (const FormatName& format : kFormatNames)
        if (format.code == base) return std::string("the ") + format.name + " archive";
    if (Library().archive_filter_count(reader) > 1 && Library().archive_filter_code(reader, 0) != ARCHIVE_FILTER_NONE)
        return std::string("the ") + Library().archive_filter_name(reader, 0) + "-compressed archive";
    return "the archive";
}

// The library's ways of saying that the input ended too soon; zlib's -5
// (Z_BUF_ERROR) is its inflating running out of input.
bool SaysTheInputEnded(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text.find("truncated") != std::string::npos ||
           text.find("premature end") != std::string::npos ||
           text.find("decompression failed (-5)") != std::string::npos;
}

// Why an archive cannot be read as a whole, for a person.
std::string BrokenProblem(archive* reader) {
    std::string text = ErrorText(reader);
    if (SaysTheInputEnded(text)) return ArchiveWords(reader) + " is truncated";
    return ArchiveWords(reader) + " is damaged: " + text;
}

// The library's word for input that no enabled format takes.
bool NoFormatTookIt(archive* reader) {
    return ErrorText(reader).rfind("Unrecognized archive format", 0) == 0;
}

// Why one entry's bytes cannot be had. The zip reader names the method as
// "(number: name)"; other readers' words are passed on.
std::string UnpackProblem(archive* reader) {
    static const std::regex kZipMethod(R"(compression method \(([0-9]+): ([^)]*)\))");
    std::string text = ErrorText(reader);
    std::smatch method;
    if (std::regex_search(text, method, kZipMethod))
        return "compression method " + method[1].str() + " (" + method[2].str() +
               "), which this program cannot unpack";
    return text + ", which this program cannot unpack";
}

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// What the archive has cost so far, counted as the library hands it over.
// The names have a budget of their own, as large as the bytes'.
struct Unpacked {
    size_t entries = 0;    // files and folders kept, a name given twice once
    size_t bytes = 0;      // file bytes read, of entries that later gave way too
    size_t nameBytes = 0;  // of the files' and folders' paths kept
    bool Past() const {
        return entries > kDiskMostFiles || bytes > kDiskMostBytes || nameBytes > kDiskMostBytes;
    }
};

// One reading of an archive into a disk.
struct ArchiveReading {
    ArchiveReading(archive* reader, MemoryDisk& disk, std::string& problem)
        : reader(reader), disk(disk), problem(problem), chunk(kChunkBytes) {}
    archive* reader;
    MemoryDisk& disk;
    std::string& problem;
    Unpacked unpacked;
    std::set<std::string> folders;
    std::unordered_map<std::string, size_t> fileIndex;  // path -> position in disk.files
    std::vector<uint8_t> chunk;  // what the library unpacks goes here first
};

// Adds a folder not yet known, counting it; false once past the limits.
bool AddFolder(ArchiveReading& reading, const std::string& path) {
    if (path.empty() || !reading.folders.insert(path).second) return true;
    ++reading.unpacked.entries;
    reading.unpacked.nameBytes += path.size();
    return !reading.unpacked.Past();
}

bool AddFoldersAbove(ArchiveReading& reading, const std::string& path) {
    for (size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', slash + 1))
        if (!AddFolder(reading, path.substr(0, slash))) return false;
    return true;
}

// The entry's bytes as the library unpacks them, counted chunk by chunk: the size
// in its header only sizes the first allocation, never beyond what is left.
DiskReading UnpackBytes(ArchiveReading& reading, archive_entry* entry, MemoryFile& file) {
    if (Library().archive_entry_size_is_set(entry) && Library().archive_entry_size(entry) > 0) {
        size_t left = kDiskMostBytes - std::min(reading.unpacked.bytes, kDiskMostBytes);
        file.bytes.reserve(std::min(static_cast<size_t>(Library().archive_entry_size(entry)), left + 1));
    }
    std::vector<uint8_t>& chunk = reading.chunk;
    for (;;) {
        la_ssize_t count = Library().archive_read_data(reading.reader, chunk.data(), chunk.size());
        if (count == 0) break;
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
        if (reading.unpacked.Past()) return DiskReading::TooLarge;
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

DiskReading AddFile(ArchiveReading& reading, archive_entry* entry, std::string&& path) {
    if (!AddFoldersAbove(reading, path)) return DiskReading::TooLarge;
    if (!reading.fileIndex.count(path)) ++reading.unpacked.entries;
    reading.unpacked.nameBytes += path.size();
    if (reading.unpacked.Past()) return DiskReading::TooLarge;
    MemoryFile file{std::move(path), {}, ""};
    if (Library().archive_entry_is_data_encrypted(entry)) {
        file.unreadable = "encrypted, which this program cannot unpack";
    } else {
        DiskReading unpacking = UnpackBytes(reading, entry, file);
        if (unpacking != DiskReading::Read) return unpacking;
    }
    KeepFile(reading, std::move(file));
    return DiskReading::Read;
}

const char* EntryName(archive_entry* entry) {
    const char* name = Library().archive_entry_pathname(entry);
    return name ? name : Library().archive_entry_pathname_utf8(entry);
}

// Takes one entry into the disk, or leaves it out.
DiskReading TakeEntry(ArchiveReading& reading, archive_entry* entry) {
    const char* name = EntryName(entry);
    std::string path;
    if (!name || Library().archive_entry_hardlink(entry) || !ArchiveEntryPath(name, path))
        return DiskReading::Read;
    switch (Library().archive_entry_filetype(entry)) {
        case AE_IFREG:
            if (path.empty()) return DiskReading::Read;
            return AddFile(reading, entry, std::move(path));
        case AE_IFDIR:
            if (!AddFoldersAbove(reading, path) || !AddFolder(reading, path))
                return DiskReading::TooLarge;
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
    disk.files.erase(std::remove_if(disk.files.begin(), disk.files.end(), named),
                     disk.files.end());
    disk.folders.assign(reading.folders.begin(), reading.folders.end());
}

// Where the library gives up: at the start (the archive is opened, and its
// first header read) that can be no archive it knows; later it is a broken one.
DiskReading CannotGoOn(archive* reader, bool atTheStart, std::string& problem) {
    if (atTheStart && NoFormatTookIt(reader)) return DiskReading::NotThisKind;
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
        DiskReading taking = TakeEntry(reading, entry);
        if (taking != DiskReading::Read) return taking;
    }
    DropFilesNamedLikeFolders(reading);
    return DiskReading::Read;
}

DiskReading OutOfMemory(std::string& problem) {
    problem = "there is not enough memory to read the archive";
    return DiskReading::Broken;
}

// Reads the entries of an archive the reader has opened, or reports why it
// could not be opened; the disk stays empty unless it comes to Read.
DiskReading ReadOpenedArchive(archive* reader, int openStatus, MemoryDisk& disk,
                              std::string& problem) {
    disk = MemoryDisk{};
    DiskReading result;
    if (openStatus < ARCHIVE_WARN) {
        result = CannotGoOn(reader, true, problem);
    } else {
        try {
            ArchiveReading reading(reader, disk, problem);
            result = ReadEntries(reading);
        } catch (const std::bad_alloc&) {
            result = OutOfMemory(problem);
        }
    }
    if (result != DiskReading::Read) disk = MemoryDisk{};
    return result;
}

// A host descriptor closed when it goes.
struct HostFile {
    int fd;
    ~HostFile() {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

bool ArchiveEntryPath(std::string_view entryName, std::string& path) {
    std::string name(entryName);
    std::replace(name.begin(), name.end(), '\\', '/');
    if (!name.empty() && name[0] == '/') return false;
    if (name.size() >= 2 && IsDriveLetter(name[0]) && name[1] == ':') return false;
    std::vector<std::string> components;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = std::min(name.find('/', start), name.size());
        std::string component = name.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".") continue;
        if (component == "..") {
            if (components.empty()) return false;
            components.pop_back();
            continue;
        }
        components.push_back(std::move(component));
    }
    path.clear();
    for (const std::string& component : components) {
        if (!path.empty()) path += '/';
        path += component;
    }
    return true;
}

DiskReading ReadArchiveBytes(const uint8_t* bytes, size_t size, MemoryDisk& disk,
                             std::string& problem) {
    disk = MemoryDisk{};
    if (size == 0) return DiskReading::NotThisKind;
    if (!(library = LoadArchiveLibrary(problem))) return DiskReading::Broken;
    Reader reader = NewReader();
    if (!reader) return OutOfMemory(problem);
    int status = Library().archive_read_open_memory(reader.get(), bytes, size);
    return ReadOpenedArchive(reader.get(), status, disk, problem);
}

DiskReading ReadArchive(const std::string& hostPath, MemoryDisk& disk, std::string& problem) {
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
    Reader reader = NewReader();
    if (!reader) return OutOfMemory(problem);
    int opening = Library().archive_read_open_fd(reader.get(), file.fd, kChunkBytes);
    return ReadOpenedArchive(reader.get(), opening, disk, problem);
}

}  // namespace pc
