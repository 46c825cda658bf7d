#include "disks/disk_fat.h"

#include <algorithm>
#include <array>
#include <new>
#include <set>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace pc {
namespace {

// ---------------------------------------------------------------- boot sector

// A little-endian field of the boot sector: where it lies and how many bytes wide.
struct Field {
    size_t offset;
    size_t width;
};
constexpr Field kBytesPerSector{0x0B, 2};
constexpr Field kSectorsPerCluster{0x0D, 1};
constexpr Field kReservedSectors{0x0E, 2};
constexpr Field kFatCount{0x10, 1};
constexpr Field kRootEntries{0x11, 2};
constexpr Field kTotalSectors16{0x13, 2};
constexpr Field kMedia{0x15, 1};
constexpr Field kSectorsPerFat16{0x16, 2};
constexpr Field kTotalSectors32{0x20, 4};
constexpr Field kSectorsPerFat32{0x24, 4};  // FAT32 volumes only, as are the two below
constexpr Field kFat32Flags{0x28, 2};       // bit 7: one FAT in use, bits 0-3 say which
constexpr Field kRootCluster{0x2C, 4};
constexpr Field kSignature{0x1FE, 2};

constexpr size_t kBootSectorBytes = 512;
constexpr uint32_t kBootSignature = 0xAA55;
constexpr uint32_t kDirectoryEntryBytes = 32;

uint32_t Little(const uint8_t* bytes, size_t width) {
    uint32_t value = 0;
    for (size_t i = width; i-- > 0;) value = value << 8 | bytes[i];
    return value;
}

uint32_t Get(const uint8_t* sector, Field field) {
    return Little(sector + field.offset, field.width);
}

// The boot sector's parameters as read, before any of them is trusted.
struct BootSector {
    uint32_t bytesPerSector = 0;
    uint32_t sectorsPerCluster = 0;
    uint32_t reservedSectors = 0;
    uint32_t fatCount = 0;
    uint32_t rootEntries = 0;
    uint64_t totalSectors = 0;
    uint32_t sectorsPerFat = 0;
    uint32_t activeFat = 0;    // the FAT that is read
    uint32_t rootCluster = 0;  // FAT32: where the root folder starts
};

bool IsMediaByte(uint32_t media) { return media == 0xF0 || (media >= 0xF8 && media <= 0xFF); }

// The FAT's first entry holds the media byte, and its second one ends a chain.
bool FatStartsWithMedia(const uint8_t* image, size_t size, uint64_t fatOffset, uint32_t media) {
    return fatOffset + 3 <= size && image[fatOffset] == media && image[fatOffset + 1] == 0xFF &&
           image[fatOffset + 2] == 0xFF;
}

// A FAT boot sector: a jump to the boot code, a media byte, and the signature or,
// on disks of the early DOS versions that lack it, a FAT that starts with that byte.
bool IsBootSector(const uint8_t* image, size_t size) {
    if (size < kBootSectorBytes) return false;
    if (image[0] != 0xEB && image[0] != 0xE9) return false;
    const uint32_t media = Get(image, kMedia);
    if (!IsMediaByte(media)) return false;
    if (Get(image, kSignature) == kBootSignature) return true;
    const uint64_t fatOffset = uint64_t(Get(image, kBytesPerSector)) * Get(image, kReservedSectors);
    return fatOffset >= kBootSectorBytes && FatStartsWithMedia(image, size, fatOffset, media);
}

BootSector DecodeBootSector(const uint8_t* sector) {
    BootSector boot;
    boot.bytesPerSector = Get(sector, kBytesPerSector);
    boot.sectorsPerCluster = Get(sector, kSectorsPerCluster);
    boot.reservedSectors = Get(sector, kReservedSectors);
    boot.fatCount = Get(sector, kFatCount);
    boot.rootEntries = Get(sector, kRootEntries);
    boot.totalSectors = Get(sector, kTotalSectors16);
    if (boot.totalSectors == 0) boot.totalSectors = Get(sector, kTotalSectors32);
    boot.sectorsPerFat = Get(sector, kSectorsPerFat16);
    // A FAT32 boot sector has neither a 16-bit FAT size nor a root region; on
    // others the bytes after the common ones mean something else.
    if (boot.sectorsPerFat == 0 && boot.rootEntries == 0) {
        boot.sectorsPerFat = Get(sector, kSectorsPerFat32);
        boot.rootCluster = Get(sector, kRootCluster);
        const uint32_t flags = Get(sector, kFat32Flags);
        if (flags & 0x80) boot.activeFat = flags & 0x0F;
    }
    return boot;
}

// The floppies of the first DOS, whose boot sector holds no parameters: known by
// their size and by the media byte that starts both copies of their FAT.
struct EarlyFloppy {
    size_t imageBytes;
    uint8_t media;
    uint8_t sectorsPerCluster;
    uint8_t sectorsPerFat;
    uint16_t rootEntries;
};
constexpr EarlyFloppy kEarlyFloppies[] = {
    // size       media  sectors a cluster  sectors a FAT  root entries
    {160 * 1024, 0xFE, 1, 1, 64},   // single-sided, 8 sectors a track
    {180 * 1024, 0xFC, 1, 2, 64},   // single-sided, 9 sectors a track
    {320 * 1024, 0xFF, 2, 1, 112},  // double-sided, 8 sectors a track
    {360 * 1024, 0xFD, 2, 2, 112},  // double-sided, 9 sectors a track
};
constexpr uint32_t kEarlySectorBytes = 512;

const EarlyFloppy* FindEarlyFloppy(const uint8_t* image, size_t size) {
    for (const EarlyFloppy& floppy : kEarlyFloppies) {
        const uint64_t secondFat = kEarlySectorBytes * (1 + uint64_t(floppy.sectorsPerFat));
        if (size == floppy.imageBytes &&
            FatStartsWithMedia(image, size, kEarlySectorBytes, floppy.media) &&
            FatStartsWithMedia(image, size, secondFat, floppy.media))
            return &floppy;
    }
    return nullptr;
}

BootSector EarlyBootSector(const EarlyFloppy& floppy) {
    BootSector boot;
    boot.bytesPerSector = kEarlySectorBytes;
    boot.sectorsPerCluster = floppy.sectorsPerCluster;
    boot.reservedSectors = 1;
    boot.fatCount = 2;
    boot.rootEntries = floppy.rootEntries;
    boot.totalSectors = floppy.imageBytes / kEarlySectorBytes;
    boot.sectorsPerFat = floppy.sectorsPerFat;
    return boot;
}

bool IsPowerOfTwo(uint64_t n) { return n != 0 && (n & (n - 1)) == 0; }

std::string BootSectorSays(uint64_t count, const char* what) {
    return "the FAT image's boot sector says " + std::to_string(count) + " " + what;
}

// What in the boot sector makes no volume, or "" when nothing does.
std::string BootSectorFault(const BootSector& boot) {
    if (!IsPowerOfTwo(boot.bytesPerSector) || boot.bytesPerSector < 512 ||
        boot.bytesPerSector > 4096)
        return BootSectorSays(boot.bytesPerSector, "bytes per sector");
    if (!IsPowerOfTwo(boot.sectorsPerCluster) || boot.sectorsPerCluster > 128)
        return BootSectorSays(boot.sectorsPerCluster, "sectors per cluster");
    if (boot.reservedSectors == 0) return BootSectorSays(0, "reserved sectors");
    if (boot.fatCount == 0) return BootSectorSays(0, "FATs");
    if (boot.sectorsPerFat == 0) return BootSectorSays(0, "sectors per FAT");
    if (boot.totalSectors == 0) return BootSectorSays(0, "sectors in all");
    if (boot.activeFat >= boot.fatCount)
        return "the FAT image's boot sector says FAT " + std::to_string(boot.activeFat + 1) +
               " of " + std::to_string(boot.fatCount) + " is in use";
    return "";
}

// ---------------------------------------------------------------- volume

enum class FatKind { Fat12, Fat16, Fat32 };

// Where the parts of a volume lie in the image, worked out from a boot sector
// whose numbers have been checked, and checked against the image's size.
struct Volume {
    FatKind kind = FatKind::Fat12;
    uint64_t fatOffset = 0;  // the FAT in use
    uint64_t fatBytes = 0;
    uint64_t rootOffset = 0;  // the root folder of FAT12 and FAT16
    uint64_t rootBytes = 0;
    uint32_t rootCluster = 0;  // the root folder's first cluster on FAT32
    uint64_t dataOffset = 0;   // where cluster 2 starts
    uint32_t clusterBytes = 0;
    uint32_t clusterEnd = 0;  // one past the last cluster the volume and its FAT both hold
    uint32_t badCluster = 0;  // the FAT entry that marks a bad cluster; above it, chains end
};

FatKind KindOf(uint64_t clusterCount) {
    if (clusterCount < 4085) return FatKind::Fat12;
    if (clusterCount < 65525) return FatKind::Fat16;
    return FatKind::Fat32;
}

uint32_t BadClusterMark(FatKind kind) {
    switch (kind) {
    case FatKind::Fat12: return 0xFF7;
    case FatKind::Fat16: return 0xFFF7;
    case FatKind::Fat32: return 0x0FFFFFF7;
    }
    return 0;
}

uint64_t FatEntriesIn(FatKind kind, uint64_t fatBytes) {
    switch (kind) {
    case FatKind::Fat12: return fatBytes * 2 / 3;
    case FatKind::Fat16: return fatBytes / 2;
    case FatKind::Fat32: return fatBytes / 4;
    }
    return 0;
}

// Lays the volume out, or says why the boot sector or the image's size allow none.
// Nothing here allocates: the sizes are only compared with the image's.
std::string LayOutVolume(const BootSector& boot, size_t imageSize, Volume& volume) {
    const uint64_t sector = boot.bytesPerSector;
    const uint64_t rootSectors =
        (uint64_t(boot.rootEntries) * kDirectoryEntryBytes + sector - 1) / sector;
    const uint64_t fatSectors = uint64_t(boot.fatCount) * boot.sectorsPerFat;
    const uint64_t firstDataSector = boot.reservedSectors + fatSectors + rootSectors;
    if (firstDataSector >= boot.totalSectors)
        return "the FAT image's boot sector leaves no room for data after its FATs";
    const uint64_t clusterCount = (boot.totalSectors - firstDataSector) / boot.sectorsPerCluster;
    if (clusterCount == 0)
        return "the FAT image's boot sector leaves no room for data after its FATs";
    volume.kind = KindOf(clusterCount);
    if (volume.kind != FatKind::Fat32 && boot.rootEntries == 0)
        return "the FAT image's boot sector gives the root folder no entries";

    volume.fatOffset =
        (boot.reservedSectors + uint64_t(boot.activeFat) * boot.sectorsPerFat) * sector;
    volume.fatBytes = uint64_t(boot.sectorsPerFat) * sector;
    if (volume.fatOffset + volume.fatBytes > imageSize)
        return "the FAT image is cut short: it ends inside its FAT";
    if (volume.kind != FatKind::Fat32) {
        volume.rootOffset = (boot.reservedSectors + fatSectors) * sector;
        volume.rootBytes = uint64_t(boot.rootEntries) * kDirectoryEntryBytes;
        if (volume.rootOffset + volume.rootBytes > imageSize)
            return "the FAT image is cut short: it ends inside its root folder";
    }
    volume.rootCluster = volume.kind == FatKind::Fat32 ? boot.rootCluster : 0;
    volume.dataOffset = firstDataSector * sector;
    volume.clusterBytes = uint32_t(sector * boot.sectorsPerCluster);
    volume.badCluster = BadClusterMark(volume.kind);
    const uint64_t clusterEnd =
        std::min({clusterCount + 2, FatEntriesIn(volume.kind, volume.fatBytes),
                  uint64_t(volume.badCluster)});
    volume.clusterEnd = uint32_t(clusterEnd);
    return "";
}

// ---------------------------------------------------------------- directory entries

constexpr size_t kNameBytes = 8, kExtensionBytes = 3;
constexpr size_t kAttributesAt = 11, kClusterHighAt = 20, kClusterLowAt = 26, kSizeAt = 28;
constexpr uint8_t kEndOfFolder = 0x00, kDeleted = 0xE5, kStandsForE5 = 0x05;
constexpr uint8_t kVolumeLabel = 0x08, kSubfolder = 0x10, kLongNamePiece = 0x0F;

enum class EntryKind { EndOfFolder, Skipped, LongNamePiece, File, Folder };

// The 8.3 name as stored: blanks that pad the name and the extension dropped,
// a dot only where there is an extension, every other byte kept.
std::string ShortName(const uint8_t* entry) {
    std::string name(entry, entry + kNameBytes);
    std::string extension(entry + kNameBytes, entry + kNameBytes + kExtensionBytes);
    if (uint8_t(name[0]) == kStandsForE5) name[0] = char(kDeleted);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    while (!extension.empty() && extension.back() == ' ') extension.pop_back();
    return extension.empty() ? name : name + "." + extension;
}

EntryKind KindOfEntry(const uint8_t* entry) {
    if (entry[0] == kEndOfFolder) return EntryKind::EndOfFolder;
    if (entry[0] == kDeleted) return EntryKind::Skipped;
    const uint8_t attributes = entry[kAttributesAt];
    if ((attributes & 0x3F) == kLongNamePiece) return EntryKind::LongNamePiece;
    if (attributes & kVolumeLabel) return EntryKind::Skipped;
    const std::string name = ShortName(entry);
    if (name == "." || name == "..") return EntryKind::Skipped;
    return (attributes & kSubfolder) ? EntryKind::Folder : EntryKind::File;
}

// ---------------------------------------------------------------- long names

// A long name is kept in entries of its own just before its 8.3 entry, the
// last piece first: each holds 13 UTF-16 units, its number (the last one's
// with 40h added) and the checksum of the 8.3 name it belongs to.
constexpr size_t kUnitsPerPiece = 13;
constexpr size_t kUnitsAt[kUnitsPerPiece] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
constexpr size_t kChecksumAt = 13;
constexpr uint8_t kLastPiece = 0x40, kPieceNumber = 0x1F;
constexpr int kMostPieces = 20;
constexpr size_t kLongNameMostCharacters = 255;

// The checksum of an entry's 8.3 name, as the pieces of its long name repeat it.
uint8_t ShortNameChecksum(const uint8_t* entry) {
    uint8_t sum = 0;
    for (size_t i = 0; i < kNameBytes + kExtensionBytes; ++i)
        sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + entry[i]);
    return sum;
}

// Whether a long name's character can be a byte of a DOS name in any code
// page: printable ASCII, none of the characters that no long name holds.
bool IsLongNameCharacter(uint16_t unit) {
    if (unit < 0x20 || unit > 0x7E) return false;
    for (char refused : std::string_view("\"*/:<>?\\|"))
        if (unit == uint8_t(refused)) return false;
    return true;
}

// The pieces of a long name, gathered from the entries before an 8.3 entry.
// A piece out of its order, of another checksum, or after a deleted entry or
// a volume label breaks the chain; the 8.3 entry then keeps its short name.
class LongNameChain {
public:
    void Take(const uint8_t* entry) {
        const int number = entry[0] & kPieceNumber;
        if (entry[0] & kLastPiece) {
            Drop();
            if (number == 0 || number > kMostPieces) return;
            pieces_ = next_ = number;
            checksum_ = entry[kChecksumAt];
        } else if (number == 0 || number != next_ || entry[kChecksumAt] != checksum_) {
            Drop();
            return;
        }
        for (size_t i = 0; i < kUnitsPerPiece; ++i)
            units_[size_t(number - 1) * kUnitsPerPiece + i] =
                uint16_t(Little(entry + kUnitsAt[i], 2));
        --next_;
    }

    void Drop() { pieces_ = next_ = 0; }

    // The long name of the 8.3 entry that follows the pieces, and the chain
    // dropped: "" where the pieces are not all there, belong to another name,
    // or make a name that is empty, "." or "..", longer than 255 characters or
    // with a character beyond printable ASCII (the disk's names are bytes of
    // a code page, and such a file keeps the short name it has in all of them).
    std::string NameOf(const uint8_t* entry) {
        const bool whole = pieces_ > 0 && next_ == 0 && ShortNameChecksum(entry) == checksum_;
        const size_t units = size_t(pieces_) * kUnitsPerPiece;
        Drop();
        if (!whole) return "";
        std::string name;
        for (size_t i = 0; i < units && units_[i] != 0; ++i) {
            if (!IsLongNameCharacter(units_[i])) return "";
            name += char(units_[i]);
        }
        if (name.empty() || name.size() > kLongNameMostCharacters || name == "." || name == "..")
            return "";
        return name;
    }

private:
    std::array<uint16_t, kMostPieces * kUnitsPerPiece> units_{};
    int pieces_ = 0;  // how many the chain has, 0 while there is none
    int next_ = 0;    // the number of the piece that comes next, 0 once all have come
    uint8_t checksum_ = 0;
};

// ---------------------------------------------------------------- reader

// DOS paths hold 64 characters, so no DOS program reaches a folder this deep.
constexpr int kMostFolderDepth = 32;

// A stretch of a folder's entries in the image: the root region, or one cluster.
struct FolderPiece {
    const uint8_t* bytes;
    size_t length;
};

// The folder a folder being read lies in, for telling a folder that leads back.
struct Ancestor {
    uint32_t firstCluster;
    std::string name;  // the path, or "the root folder"
};

class FatReader {
public:
    // Nothing is kept per cluster of the volume, only per cluster followed: a
    // FAT of a gigabyte costs what the files and folders read from it hold.
    FatReader(const uint8_t* image, size_t size, const Volume& volume, MemoryDisk& disk,
              const DiskBudget& most)
        : image_(image), size_(size), volume_(volume), disk_(disk), most_(most) {}

    DiskReading Read(std::string& problem) {
        if (!ReadRootFolder()) {
            problem = problem_;
            return outcome_;
        }
        return DiskReading::Read;
    }

private:
    bool Fail(DiskReading outcome, std::string problem) {
        outcome_ = outcome;
        problem_ = std::move(problem);
        return false;
    }

    bool ChainFault(const std::string& owner, const std::string& what) {
        return Fail(DiskReading::Broken, "the FAT image's cluster chain of " + owner + " " + what);
    }

    uint32_t FatEntry(uint32_t cluster) const {
        const uint8_t* fat = image_ + volume_.fatOffset;
        switch (volume_.kind) {
        case FatKind::Fat12: {
            const uint32_t pair = Little(fat + cluster + cluster / 2, 2);
            return (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
        }
        case FatKind::Fat16: return Little(fat + 2 * size_t(cluster), 2);
        case FatKind::Fat32: return Little(fat + 4 * size_t(cluster), 4) & 0x0FFFFFFF;
        }
        return 0;
    }

    // A link of a chain must name a cluster of the volume that is neither free nor bad.
    bool CheckLink(uint32_t cluster, bool isFirst, const std::string& owner) {
        if (cluster == 0 && !isFirst) return ChainFault(owner, "runs into a free cluster");
        if (cluster == volume_.badCluster)
            return ChainFault(owner, "runs into a cluster marked bad");
        if (cluster < 2 || cluster >= volume_.clusterEnd)
            return ChainFault(
                owner, "leaves the disk's clusters (at cluster " + std::to_string(cluster) + ")");
        return true;
    }

    // Follows the chain from `first` to its end, or for `most` clusters if it is
    // longer, into `chain`. False where it loops, leaves the disk's clusters or
    // runs into a free or a bad cluster.
    bool FollowChain(uint32_t first, uint64_t most, const std::string& owner,
                     std::vector<uint32_t>& chain) {
        chain.clear();
        inChain_.clear();
        uint32_t cluster = first;
        while (chain.size() < most) {
            if (!CheckLink(cluster, chain.empty(), owner)) return false;
            if (!inChain_.insert(cluster).second) return ChainFault(owner, "loops");
            chain.push_back(cluster);
            cluster = FatEntry(cluster);
            if (cluster > volume_.badCluster) break;
        }
        return true;
    }

    // Where the cluster's bytes start, or false where the image ends before `length` of them.
    bool ClusterBytes(uint32_t cluster, uint64_t length, const std::string& owner,
                      const uint8_t*& bytes) {
        const uint64_t offset = volume_.dataOffset + uint64_t(cluster - 2) * volume_.clusterBytes;
        if (offset > size_ || size_ - offset < length)
            return Fail(DiskReading::Broken, "the FAT image is cut short: cluster " +
                                                 std::to_string(cluster) + " of " + owner +
                                                 " lies past its end");
        bytes = image_ + offset;
        return true;
    }

    // A file keeps what its size says, or what its chain holds where that is less.
    bool ReadFile(const uint8_t* entry, const std::string& path, const std::string& shortPath) {
        if (disk_.files.size() >= most_.files)
            return Fail(DiskReading::TooLarge, "the FAT image holds more than " +
                                                   std::to_string(kDiskMostFiles) + " files");
        const uint64_t size = Little(entry + kSizeAt, 4);
        const uint64_t clusterBytes = volume_.clusterBytes;
        const uint64_t budget = most_.bytes - std::min(most_.bytes, disk_.bytes);
        const uint64_t most =
            std::min((size + clusterBytes - 1) / clusterBytes, budget / clusterBytes + 1);
        std::vector<uint32_t>& chain = chain_;
        if (most == 0 || StartCluster(entry) == 0)
            chain.clear();
        else if (!FollowChain(StartCluster(entry), most, path, chain))
            return false;
        const uint64_t length = std::min(size, chain.size() * clusterBytes);
        if (length > budget)
            return Fail(DiskReading::TooLarge, "the FAT image holds more than " +
                                                   std::to_string(kDiskMostBytes >> 20) +
                                                   " MiB of files");
        MemoryFile file;
        file.path = path;
        file.shortPath = shortPath;
        file.bytes.reserve(length);
        for (uint32_t cluster : chain) {
            const uint64_t take = std::min<uint64_t>(clusterBytes, length - file.bytes.size());
            const uint8_t* bytes = nullptr;
            if (!ClusterBytes(cluster, take, path, bytes)) return false;
            file.bytes.insert(file.bytes.end(), bytes, bytes + take);
        }
        disk_.bytes += length;
        disk_.files.push_back(std::move(file));
        return true;
    }

    uint32_t StartCluster(const uint8_t* entry) const {
        const uint32_t low = Little(entry + kClusterLowAt, 2);
        if (volume_.kind != FatKind::Fat32) return low;
        return (Little(entry + kClusterHighAt, 2) << 16 | low) & 0x0FFFFFFF;
    }

    // The pieces of a folder kept in a cluster chain; each cluster may be read
    // as a folder once, so that no folder is read twice, however it is reached.
    // The folders' clusters have a budget of their own, as large as the files'.
    bool FolderPieces(uint32_t first, const std::string& owner, std::vector<FolderPiece>& pieces) {
        std::vector<uint32_t> chain;
        const uint64_t clusterBytes = volume_.clusterBytes;
        const uint64_t most = (kDiskMostBytes - folderBytes_) / clusterBytes + 1;
        if (!FollowChain(first, most, owner, chain)) return false;
        folderBytes_ += chain.size() * clusterBytes;
        if (folderBytes_ > kDiskMostBytes)
            return Fail(DiskReading::TooLarge, "the FAT image's folders hold more than " +
                                                   std::to_string(kDiskMostBytes >> 20) +
                                                   " MiB of entries");
        pieces.clear();
        for (uint32_t cluster : chain) {
            if (!folderClusters_.insert(cluster).second)
                return Fail(DiskReading::Broken,
                            OwnersWords(owner) + " shares its clusters with another folder");
            const uint8_t* bytes = nullptr;
            if (!ClusterBytes(cluster, volume_.clusterBytes, owner, bytes)) return false;
            pieces.push_back({bytes, volume_.clusterBytes});
        }
        return true;
    }

    bool ReadRootFolder() {
        std::vector<FolderPiece> pieces;
        const std::string root = "the root folder";
        if (volume_.kind == FatKind::Fat32) {
            if (!FolderPieces(volume_.rootCluster, root, pieces)) return false;
        } else {
            pieces.push_back({image_ + volume_.rootOffset, size_t(volume_.rootBytes)});
        }
        ancestors_.push_back({volume_.rootCluster, root});
        return ReadFolder(pieces, "", "", 0);
    }

    // Where a folder holds a name twice, DOS finds only the first entry of it,
    // and so does the disk: the later ones are left unread. An entry with a
    // long name is named by it, and keeps its 8.3 name as its short name.
    bool ReadFolder(const std::vector<FolderPiece>& pieces, const std::string& path,
                    const std::string& shortPath, int depth) {
        std::set<std::string> names;
        LongNameChain longName;
        for (const FolderPiece& piece : pieces) {
            for (size_t at = 0; at + kDirectoryEntryBytes <= piece.length;
                 at += kDirectoryEntryBytes) {
                const uint8_t* entry = piece.bytes + at;
                const EntryKind kind = KindOfEntry(entry);
                if (kind == EntryKind::EndOfFolder) return true;
                if (kind == EntryKind::LongNamePiece) {
                    longName.Take(entry);
                    continue;
                }
                if (kind == EntryKind::Skipped) {
                    longName.Drop();
                    continue;
                }
                const std::string shortName = ShortName(entry);
                std::string name = longName.NameOf(entry);
                if (!CheckName(shortName, path)) return false;
                if (name.empty()) name = shortName;
                if (names.count(name) || names.count(shortName)) continue;
                names.insert(name);
                names.insert(shortName);
                if (!ReadEntry(entry, kind, Joined(path, name), Joined(shortPath, shortName),
                               depth))
                    return false;
            }
        }
        return true;
    }

    static std::string Joined(const std::string& folder, const std::string& name) {
        return folder.empty() ? name : folder + "/" + name;
    }

    // "the FAT image's root folder", "the FAT image's folder SUB".
    static std::string OwnersWords(const std::string& owner) {
        return "the FAT image's " + owner.substr(owner.rfind("the ", 0) == 0 ? 4 : 0);
    }

    bool CheckName(const std::string& name, const std::string& folder) {
        const std::string where =
            OwnersWords(folder.empty() ? "the root folder" : "the folder " + folder);
        if (name.empty())
            return Fail(DiskReading::Broken, where + " holds an entry with a blank name");
        if (name.find('/') != std::string::npos)
            return Fail(DiskReading::Broken, where + " holds a name with a \"/\" in it");
        return true;
    }

    bool ReadEntry(const uint8_t* entry, EntryKind kind, const std::string& path,
                   const std::string& shortPath, int depth) {
        if (kind == EntryKind::File) return ReadFile(entry, path, shortPath);
        return ReadSubfolder(StartCluster(entry), path, shortPath, depth + 1);
    }

    bool ReadSubfolder(uint32_t first, const std::string& path, const std::string& shortPath,
                       int depth) {
        const std::string owner = "the folder " + path;
        if (first == 0) return LeadsBack(path, ancestors_.front().name);
        for (const Ancestor& ancestor : ancestors_)
            if (ancestor.firstCluster == first) return LeadsBack(path, ancestor.name);
        if (depth > kMostFolderDepth)
            return Fail(DiskReading::Broken, "the FAT image's folders nest deeper than " +
                                                 std::to_string(kMostFolderDepth) + " levels (" +
                                                 path + ")");
        if (disk_.folders.size() >= most_.files)
            return Fail(DiskReading::TooLarge, "the FAT image holds more than " +
                                                   std::to_string(kDiskMostFiles) + " folders");
        disk_.folders.push_back(path);
        disk_.folderShortPaths.push_back(shortPath);
        std::vector<FolderPiece> pieces;
        if (!FolderPieces(first, owner, pieces)) return false;
        ancestors_.push_back({first, path});
        const bool read = ReadFolder(pieces, path, shortPath, depth);
        ancestors_.pop_back();
        return read;
    }

    bool LeadsBack(const std::string& path, const std::string& ancestor) {
        return Fail(DiskReading::Broken,
                    "the FAT image's folder " + path + " leads back to " + ancestor);
    }

    const uint8_t* image_;
    size_t size_;
    const Volume& volume_;
    MemoryDisk& disk_;
    const DiskBudget most_;
    std::unordered_set<uint32_t> inChain_;         // the clusters of the chain being followed
    std::unordered_set<uint32_t> folderClusters_;  // the clusters read as folders
    uint64_t folderBytes_ = 0;                     // of the folders' clusters read
    std::vector<uint32_t> chain_;
    std::vector<Ancestor> ancestors_;
    DiskReading outcome_ = DiskReading::Read;
    std::string problem_;
};

// The boot sector's parameters, from the sector itself or from the size of an
// early floppy; NotThisKind, or Broken with the problem, where there are none.
DiskReading FindBootSector(const uint8_t* image, size_t size, BootSector& boot,
                           std::string& problem) {
    const EarlyFloppy* early = FindEarlyFloppy(image, size);
    if (IsBootSector(image, size)) {
        boot = DecodeBootSector(image);
        problem = BootSectorFault(boot);
        if (problem.empty()) return DiskReading::Read;
        if (early == nullptr) return DiskReading::Broken;
    }
    if (early == nullptr) return DiskReading::NotThisKind;
    boot = EarlyBootSector(*early);
    problem.clear();
    return DiskReading::Read;
}

}  // namespace

DiskReading ReadFatImage(const uint8_t* image, size_t size, MemoryDisk& disk,
                         std::string& problem) {
    DiskBudget budget;
    return ReadFatImage(image, size, disk, problem, budget);
}

DiskReading ReadFatImage(const uint8_t* image, size_t size, MemoryDisk& disk, std::string& problem,
                         DiskBudget& budget) {
    disk = MemoryDisk{};
    problem.clear();
    BootSector boot;
    DiskReading reading = FindBootSector(image, size, boot, problem);
    Volume volume;
    if (reading == DiskReading::Read) {
        problem = LayOutVolume(boot, size, volume);
        if (!problem.empty()) reading = DiskReading::Broken;
    }
    if (reading == DiskReading::Read) {
        try {
            reading = FatReader(image, size, volume, disk, budget).Read(problem);
        } catch (const std::bad_alloc&) {
            reading = DiskReading::OutOfMemory;
            problem.clear();
        }
    }
    if (reading != DiskReading::Read) disk = MemoryDisk{};
    budget.Take(disk.bytes, disk.files.size() + disk.folders.size());
    return reading;
}

}  // namespace pc
