#include "disks/disk_open.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "disks/disk_archive.h"
#include "disks/disk_fat.h"
#include "disks/disks_inside.h"
#include "pc/disk_names.h"

namespace pc {

namespace {

// The folder of a path ("" for a file at the top) and its last part.
std::string_view FolderOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}
std::string_view LastPartOf(std::string_view path) {
    size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The folders that hold a main menu.
std::vector<std::string> MenuFolders(const MemoryDisk& disk) {
    std::vector<std::string> folders;
    for (const MemoryFile& file : disk.files)
        if (SameIgnoringCase(LastPartOf(file.path), kMainMenuName))
            folders.emplace_back(FolderOf(file.path));
    return folders;
}

// A FAT image, read from a file mapped into memory (an image is read only as
// far as its directories and files lead).
DiskReading ReadImageFile(int fd, size_t size, MemoryDisk& disk, DiskBudget& budget,
                          std::string& problem) {
    if (size == 0) return DiskReading::NotThisKind;
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    // A file too large for the address space left is no proof that it is no
    // image.
    if (mapped == MAP_FAILED)
        return errno == ENOMEM ? DiskReading::OutOfMemory : DiskReading::NotThisKind;
    DiskReading reading =
        ReadFatImage(static_cast<const uint8_t*>(mapped), size, disk, problem, budget);
    munmap(mapped, size);
    return reading;
}

// Reads a file of a disk as a disk of its own: a FAT image, else an archive.
// NotThisKind for a file that is neither (or whose bytes could not be had).
DiskReading ReadMemberDisk(const MemoryFile& member, MemoryDisk& disk, DiskBudget& budget,
                           std::string& reason) {
    DiskReading reading =
        ReadFatImage(member.bytes.data(), member.bytes.size(), disk, reason, budget);
    if (reading != DiskReading::NotThisKind) return reading;
    disk = MemoryDisk{};
    reason.clear();
    return ReadArchiveBytes(member.bytes.data(), member.bytes.size(), disk, reason, budget);
}

// Whether a file of a disk is an archive or an image, told without unpacking
// it: a reading with nothing left to take stops at its first file.
bool IsContainer(const MemoryFile& member) {
    DiskBudget nothing{0, 0};
    MemoryDisk scratch;
    std::string reason;
    return ReadMemberDisk(member, scratch, nothing, reason) != DiskReading::NotThisKind;
}

// An archive that holds no menu and no archive or image but one FAT image:
// the image is the disk.
// The image's path in the archive where it was, else "".
std::string OpenTheOneImage(MemoryDisk& disk, DiskBudget& budget) {
    if (!MenuFolders(disk).empty()) return "";
    std::unique_ptr<MemoryDisk> image;
    std::string imagePath;
    DiskBudget left = budget;
    for (const MemoryFile& file : disk.files) {
        auto candidate = std::make_unique<MemoryDisk>();
        std::string problem;
        DiskBudget trying = budget;
        DiskReading reading =
            ReadFatImage(file.bytes.data(), file.bytes.size(), *candidate, problem, trying);
        if (reading == DiskReading::OutOfMemory) throw std::bad_alloc();
        if (reading == DiskReading::NotThisKind && IsContainer(file)) return "";  // an archive
        if (reading != DiskReading::Read) continue;
        if (image) return "";  // two images: neither is the disk
        image = std::move(candidate);
        imagePath = file.path;
        left = trying;
    }
    if (!image) return "";
    disk = std::move(*image);
    budget = left;
    return imagePath;
}

std::string TooLargeProblem() {
    return "holds more than " + std::to_string(kDiskMostBytes >> 20) + " MiB or more than " +
           std::to_string(kDiskMostFiles) + " files";
}

// The one line that names the file and why it gave no disk.
std::string ReadingProblem(const std::string& file, DiskReading reading,
                           const std::string& reason) {
    switch (reading) {
    case DiskReading::Read: break;
    case DiskReading::NotThisKind: break;
    case DiskReading::Broken: return file + ": " + reason;
    case DiskReading::TooLarge: return file + ": " + (reason.empty() ? TooLargeProblem() : reason);
    case DiskReading::OutOfMemory: return file + ": out of memory";
    }
    return file + ": not a folder, an archive or a FAT disk image";
}

// The file named, read: a FAT image, else an archive; where it is an archive
// that holds no menu but one FAT image, that image (and the image's path in
// the archive, which names it too).
struct DiskFile {
    std::shared_ptr<MemoryDisk> disk = std::make_shared<MemoryDisk>();
    std::string theOneImage;
};

DiskReading ReadDiskFile(const std::string& name, const struct stat& info, DiskFile& read,
                         DiskBudget& budget, std::string& reason) {
    MemoryDisk& disk = *read.disk;
    int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        reason = std::strerror(errno);
        return DiskReading::Broken;
    }
    DiskReading reading =
        ReadImageFile(fd, static_cast<size_t>(info.st_size), disk, budget, reason);
    close(fd);
    if (reading == DiskReading::NotThisKind) {
        disk = MemoryDisk{};
        reading = ReadArchive(name, disk, reason, budget);
        if (reading == DiskReading::Read) read.theOneImage = OpenTheOneImage(disk, budget);
    }
    return reading;
}

// A name that is no path of the host's but an archive's or image's name, the
// mark and the disk inside it ("set.zip//DISK1"): the first place where what
// comes before the mark is a regular file. The disk's name loses the slashes
// at its ends.
bool SplitDiskInside(const std::string& name, std::string& file, std::string& inside,
                     struct stat& info) {
    for (size_t mark = name.find(kDiskInsideMark); mark != std::string::npos;
         mark = name.find(kDiskInsideMark, mark + 1)) {
        if (mark == 0) continue;
        std::string before = name.substr(0, mark);
        if (stat(before.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
        file = std::move(before);
        size_t first = name.find_first_not_of('/', mark);
        size_t last = name.find_last_not_of('/');
        inside =
            first == std::string::npos || last < first ? "" : name.substr(first, last - first + 1);
        return true;
    }
    return false;
}

// The disk of `disks` a user's name stands for: the same name, else the same
// but for letter case (as DOS names go). Null where none is.
const std::string* DiskNamed(const std::vector<std::string>& disks, const std::string& inside) {
    for (const std::string& disk : disks)
        if (disk == inside) return &disk;
    for (const std::string& disk : disks)
        if (SameIgnoringCase(disk, inside)) return &disk;
    return nullptr;
}

// The kind of failure of a reading that gave no disk.
DiskOpenError ReadingError(DiskReading reading) {
    switch (reading) {
    case DiskReading::Read: return DiskOpenError::None;
    case DiskReading::NotThisKind: return DiskOpenError::NotADisk;
    case DiskReading::Broken: return DiskOpenError::Damaged;
    case DiskReading::TooLarge: return DiskOpenError::TooBig;
    case DiskReading::OutOfMemory: return DiskOpenError::OutOfMemory;
    }
    return DiskOpenError::NotADisk;
}

// The disks a memory disk holds, and those of the archives and images it
// holds, one in another, named as a user names them: "DISK1",
// "d1.img", "GAMES/TEXTS.ZIP//DISK1". A file inside a disk's top is part of
// that disk, not a disk of its own.
struct Listing {
    std::vector<std::string> disks;
    std::string tooDeep;  // the first archive or image nested past the depth, or ""
};

bool InsideATop(const std::string& path, const std::vector<std::string>& tops) {
    for (const std::string& top : tops)
        if (top.empty() || (path.size() > top.size() && path.compare(0, top.size(), top) == 0 &&
                            path[top.size()] == '/'))
            return true;
    return false;
}

// `chain` names the disk as the user reaches it ("imgs.zip//d1.img"),
// `prefix` the same inside the file named ("d1.img//"); `depth` is how many
// archives or images it lies inside the file named.
DiskReading ListNested(const MemoryDisk& disk, const std::string& chain, const std::string& prefix,
                       int depth, DiskBudget& budget, Listing& listing, std::string& problem);

std::string NestedName(const std::string& prefix, const std::string& disk) {
    if (!disk.empty()) return prefix + disk;
    return prefix.substr(0, prefix.size() - std::min(prefix.size(), kDiskInsideMark.size()));
}

std::string TooDeepProblem(const std::string& chain) {
    return chain + ": archives and images nested more than " + std::to_string(kDiskMostNesting) +
           " deep are not read";
}

std::string ChainTooLargeProblem(const std::string& chain) {
    return chain + ": unpacks, with the archives and images it lies in, to more than " +
           std::to_string(kDiskMostBytes >> 20) + " MiB or more than " +
           std::to_string(kDiskMostFiles) + " files";
}

// Reads a file of the disk at `chain` as the disk inside it, with the problem
// (naming it) where that fails.
DiskReading ReadNested(const MemoryFile& member, const std::string& chain, MemoryDisk& inner,
                       DiskBudget& budget, std::string& problem) {
    std::string reason;
    DiskReading reading = ReadMemberDisk(member, inner, budget, reason);
    if (reading == DiskReading::TooLarge)
        problem = ChainTooLargeProblem(chain);
    else if (reading == DiskReading::NotThisKind)
        problem = chain + ": not an archive or a FAT disk image";
    else if (reading != DiskReading::Read)
        problem = ReadingProblem(chain, reading, reason);
    return reading;
}

DiskReading ListNested(const MemoryDisk& disk, const std::string& chain, const std::string& prefix,
                       int depth, DiskBudget& budget, Listing& listing, std::string& problem) {
    std::vector<std::string> tops = DisksInside(disk);
    for (const std::string& top : tops) listing.disks.push_back(NestedName(prefix, top));
    for (const MemoryFile& member : disk.files) {
        if (InsideATop(member.path, tops)) continue;
        const std::string memberChain = chain + std::string(kDiskInsideMark) + member.path;
        if (depth == kDiskMostNesting) {
            if (listing.tooDeep.empty() && IsContainer(member)) listing.tooDeep = memberChain;
            continue;
        }
        MemoryDisk inner;
        DiskReading reading = ReadNested(member, memberChain, inner, budget, problem);
        // A file that is no archive or image, or a damaged one, holds no disk.
        if (reading == DiskReading::NotThisKind || reading == DiskReading::Broken) continue;
        if (reading != DiskReading::Read) return reading;
        reading =
            ListNested(inner, memberChain, prefix + member.path + std::string(kDiskInsideMark),
                       depth + 1, budget, listing, problem);
        if (reading != DiskReading::Read) return reading;
    }
    problem.clear();
    return DiskReading::Read;
}

// The file of the disk a user's name stands for: the same path, else the same
// but for letter case, else its short path. Null where none is.
const MemoryFile* MemberNamed(const MemoryDisk& disk, const std::string& name) {
    for (const MemoryFile& file : disk.files)
        if (file.path == name) return &file;
    for (const MemoryFile& file : disk.files)
        if (SameIgnoringCase(file.path, name) ||
            (!file.shortPath.empty() && SameIgnoringCase(file.shortPath, name)))
            return &file;
    return nullptr;
}

// "it holds the disks DISK1 and DISK2", for a problem.
std::string HoldsWords(const std::vector<std::string>& disks) {
    if (disks.empty()) return "it holds no disk";
    return std::string("it holds ") + (disks.size() == 1 ? "one disk, " : "the disks ") +
           DisksAsWords(disks);
}

// A chain of names after the mark, one step for each archive or image
// ("GAMES/TEXTS.ZIP//DISK1": two); each step loses the slashes at its ends.
std::vector<std::string> StepsOf(const std::string& inside) {
    std::vector<std::string> steps;
    size_t start = 0;
    for (;;) {
        size_t mark = inside.find(kDiskInsideMark, start);
        std::string step = inside.substr(start, mark == std::string::npos ? mark : mark - start);
        size_t first = step.find_first_not_of('/'), last = step.find_last_not_of('/');
        steps.push_back(first == std::string::npos ? "" : step.substr(first, last - first + 1));
        if (mark == std::string::npos) break;
        start = inside.find_first_not_of('/', mark);
        if (start == std::string::npos) break;
    }
    return steps;
}

// Where a disk was found: the memory disk it is in and its top there.
struct Found {
    std::shared_ptr<MemoryDisk> disk;
    std::string top;
};

// Opens what `steps` name inside the disk at `chain`, `depth` deep: each
// step but the last an archive or image of the disk before, the last a disk
// in the one it leads to or an archive or image whose one disk is meant. No
// steps: the one disk it holds (refused where it holds several); one empty
// step: its top, whatever it holds.
bool FindInside(std::shared_ptr<MemoryDisk> disk, const std::string& chain, int depth,
                std::vector<std::string> steps, DiskBudget& budget, Found& found,
                std::string& problem, DiskOpenError& kind) {
    Listing listing;
    auto listed = [&] {
        listing = Listing{};
        DiskBudget trying = budget;
        std::string ignored;
        return ListNested(*disk, chain, "", depth, trying, listing, ignored) == DiskReading::Read;
    };
    if (steps.empty()) {  // named alone: its one disk
        DiskBudget trying = budget;
        DiskReading reading = ListNested(*disk, chain, "", depth, trying, listing, problem);
        if (reading != DiskReading::Read) {
            kind = ReadingError(reading);
            return false;
        }
        if (listing.disks.size() > 1) {
            std::sort(listing.disks.begin(), listing.disks.end());
            problem = chain + ": holds " + std::to_string(listing.disks.size()) + " disks, " +
                      DisksAsWords(listing.disks) + "; name one as " + chain +
                      std::string(kDiskInsideMark) + listing.disks.front();
            kind = DiskOpenError::NotNamed;
            return false;
        }
        if (listing.disks.empty() && !listing.tooDeep.empty()) {
            problem = TooDeepProblem(listing.tooDeep);
            kind = DiskOpenError::TooBig;
            return false;
        }
        if (listing.disks.empty() || listing.disks.front().empty()) {
            found = Found{disk, ""};
            return true;
        }
        steps = StepsOf(listing.disks.front());
    }
    const std::string& step = steps.front();
    const bool last = steps.size() == 1;
    if (last) {
        if (step.empty()) {  // "set.zip//": its top, whatever it holds
            found = Found{disk, ""};
            return true;
        }
        const std::vector<std::string> tops = DisksInside(*disk);
        const std::string* named = DiskNamed(tops, step);
        if (named) {
            found = Found{disk, *named};
            return true;
        }
    }
    const MemoryFile* member = step.empty() ? nullptr : MemberNamed(*disk, step);
    if (!member) {
        std::string rest;
        for (size_t i = 0; i < steps.size(); ++i)
            rest += (i > 0 ? std::string(kDiskInsideMark) : "") + steps[i];
        problem = chain + ": holds no disk " + rest;
        if (listed()) {
            std::sort(listing.disks.begin(), listing.disks.end());
            problem += "; " + HoldsWords(listing.disks);
        }
        kind = DiskOpenError::NotNamed;
        return false;
    }
    const std::string memberChain = chain + std::string(kDiskInsideMark) + member->path;
    if (depth == kDiskMostNesting) {
        problem = TooDeepProblem(memberChain);
        kind = DiskOpenError::TooBig;
        return false;
    }
    auto inner = std::make_shared<MemoryDisk>();
    DiskReading reading = ReadNested(*member, memberChain, *inner, budget, problem);
    if (reading != DiskReading::Read) {
        kind =
            reading == DiskReading::NotThisKind ? DiskOpenError::NotADisk : ReadingError(reading);
        return false;
    }
    return FindInside(std::move(inner), memberChain, depth + 1,
                      std::vector<std::string>(steps.begin() + 1, steps.end()), budget, found,
                      problem, kind);
}

// The steps a user's name takes inside the file: those after its one image,
// where the file is an archive whose one image is the disk and the name begins
// with the image's path.
std::vector<std::string> StepsInside(const std::string& inside, const DiskFile& read) {
    std::vector<std::string> steps = StepsOf(inside);
    if (!read.theOneImage.empty() && !steps.empty() &&
        SameIgnoringCase(steps[0], read.theOneImage) && !MemberNamed(*read.disk, steps[0]) &&
        !DiskNamed(DisksInside(*read.disk), steps[0])) {
        steps.erase(steps.begin());
        if (steps.empty()) steps.push_back("");
    }
    return steps;
}

}  // namespace

bool OpenDisk(const std::string& name, MachineSettings& settings, std::string& problem,
              DiskOpenError* why) {
    DiskOpenError ignored;
    DiskOpenError& kind = why ? *why : ignored;
    kind = DiskOpenError::None;
    if (name.empty()) return true;  // the current folder, as the settings have it
    // A path of the host's is what it names; only a name that is none is taken
    // for a file and a disk inside it.
    struct stat info;
    std::string file = name, inside;
    bool namesInside = false;
    if (stat(name.c_str(), &info) != 0) {
        int error = errno;
        namesInside = SplitDiskInside(name, file, inside, info);
        if (!namesInside) {
            problem = name + ": " + std::strerror(error);
            kind = DiskOpenError::Unreadable;
            return false;
        }
    }
    if (S_ISDIR(info.st_mode)) {
        settings.currentDirectory = name;
        return true;
    }
    if (!S_ISREG(info.st_mode)) {
        problem = name + ": not a folder, an archive or a FAT disk image";
        kind = DiskOpenError::NotADisk;
        return false;
    }
    std::string reason;
    DiskReading reading;
    try {
        DiskFile read;
        DiskBudget budget;
        reading = ReadDiskFile(file, info, read, budget, reason);
        if (reading == DiskReading::Read) {
            Found found;
            std::vector<std::string> steps;
            if (namesInside) steps = StepsInside(inside, read);
            if (!FindInside(std::move(read.disk), file, 0, std::move(steps), budget, found, problem,
                            kind))
                return false;
            settings.disk = MountedDisk{std::move(found.disk), std::move(found.top), name};
            return true;
        }
    } catch (const std::bad_alloc&) {
        reading = DiskReading::OutOfMemory;
    }
    problem = ReadingProblem(file, reading, reason);
    kind = ReadingError(reading);
    return false;
}

bool DisksInside(const std::string& name, std::vector<std::string>& disks, std::string& problem) {
    disks.clear();
    struct stat info;
    if (stat(name.c_str(), &info) != 0) {
        problem = name + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) return DisksInsideFolder(name, disks, problem);
    if (!S_ISREG(info.st_mode)) {
        problem = name + ": not a folder, an archive or a FAT disk image";
        return false;
    }
    std::string reason;
    DiskReading reading;
    try {
        DiskFile read;
        DiskBudget budget;
        reading = ReadDiskFile(name, info, read, budget, reason);
        if (reading == DiskReading::Read) {
            Listing listing;
            reading = ListNested(*read.disk, name, "", 0, budget, listing, problem);
            if (reading != DiskReading::Read) return false;
            disks = std::move(listing.disks);
            std::sort(disks.begin(), disks.end());
            return true;
        }
    } catch (const std::bad_alloc&) {
        reading = DiskReading::OutOfMemory;
    }
    problem = ReadingProblem(name, reading, reason);
    return false;
}

}  // namespace pc
