// Long names on FAT images that mcopy writes: files and folders named by their
// long names, found by their long or their short names in any case, and long
// names broken by patching the image at test time (a wrong checksum, a piece
// missing, pieces out of order, a short entry that is no longer theirs, a
// character no DOS name has, the file deleted and made again after its long
// name), each falling back to the short name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "disks/disk_fat.h"
#include "pc/disk.h"
#include "pc/dos_error.h"
#include "support/fat_image.h"

namespace {

using pc::DiskReading;

using pc::MemoryDisk;
using Image = std::vector<uint8_t>;

MemoryDisk Read(const Image& image) {
    MemoryDisk disk;
    std::string problem;
    const DiskReading reading = pc::ReadFatImage(image.data(), image.size(), disk, problem);
    EXPECT_EQ(reading, DiskReading::Read) << problem;
    return disk;
}

// Path -> short path of every file, and the same of every folder.
std::map<std::string, std::string> ShortPathsOf(const MemoryDisk& disk) {
    std::map<std::string, std::string> paths;
    for (const pc::MemoryFile& file : disk.files) paths[file.path] = file.shortPath;
    return paths;
}
std::map<std::string, std::string> FolderShortPathsOf(const MemoryDisk& disk) {
    std::map<std::string, std::string> paths;
    EXPECT_EQ(disk.folderShortPaths.size(), disk.folders.size());
    for (size_t i = 0; i < disk.folders.size() && i < disk.folderShortPaths.size(); ++i)
        paths[disk.folders[i]] = disk.folderShortPaths[i];
    return paths;
}

// The 8.3 entry with these 11 bytes ("!CALEN~1TXT"), the pieces of its long
// name being the entries just before it.
size_t ShortEntryAt(const Image& image, const std::string& stored) {
    for (size_t at = 512; at + 32 <= image.size(); at += 32)
        if (std::memcmp(&image[at], stored.data(), 11) == 0 && image[at + 11] != 0x0F) return at;
    throw std::runtime_error("no entry " + stored);
}

// A disk of long names: in the root, two files and a folder; in the folder, six
// files of three pieces each, so that one name runs on from the folder's first
// cluster (16 entries on a 1.44 MB floppy) into its second.
const std::map<std::string, std::string> kLongNameFiles = {
    {"!calendar.txt", "!CALEN~1.TXT"},
    {"A long name.txt", "ALONGN~1.TXT"},
    {"README", "README"},
    {"Long folder name/a text with a long name 1.txt", "LONGFO~1/ATEXTW~1.TXT"},
    {"Long folder name/a text with a long name 2.txt", "LONGFO~1/ATEXTW~2.TXT"},
    {"Long folder name/a text with a long name 3.txt", "LONGFO~1/ATEXTW~3.TXT"},
    {"Long folder name/a text with a long name 4.txt", "LONGFO~1/ATEXTW~4.TXT"},
    {"Long folder name/a text with a long name 5.txt", "LONGFO~1/ATEXTW~5.TXT"},
    {"Long folder name/a text with a long name 6.txt", "LONGFO~1/ATEXTW~6.TXT"},
};

const Image& LongNameDisk() {
    static const Image image = [] {
        FatImage made(1440);
        made.MakeFolder("Long folder name");
        for (const auto& [path, shortPath] : kLongNameFiles) made.Put(path, shortPath + "\r\n");
        return made.Bytes();
    }();
    return image;
}

TEST(FatLongNames, NamesFilesAndFoldersByTheirLongNames) {
    const MemoryDisk disk = Read(LongNameDisk());
    EXPECT_EQ(ShortPathsOf(disk), kLongNameFiles);
    EXPECT_EQ(FolderShortPathsOf(disk),
              (std::map<std::string, std::string>{{"Long folder name", "LONGFO~1"}}));
    for (const pc::MemoryFile& file : disk.files)
        EXPECT_EQ(std::string(file.bytes.begin(), file.bytes.end()), file.shortPath + "\r\n");
}

TEST(FatLongNames, FindsAFileByItsLongOrItsShortName) {
    const pc::MountedDisk mounted{std::make_shared<MemoryDisk>(Read(LongNameDisk())), "", "d.img"};
    const std::string inner = "Long folder name/a text with a long name 2.txt";
    const struct {
        const char* dosName;
        DosError error;
        std::string path;
    } cases[] = {
        {"!calendar.txt", DosError::None, "!calendar.txt"},
        {"!CALENDAR.TXT", DosError::None, "!calendar.txt"},
        {"!CALEN~1.TXT", DosError::None, "!calendar.txt"},
        {"!calen~1.txt", DosError::None, "!calendar.txt"},
        {"readme", DosError::None, "README"},
        {"Long folder name\\a text with a long name 2.txt", DosError::None, inner},
        {"LONG FOLDER NAME\\A TEXT WITH A LONG NAME 2.TXT", DosError::None, inner},
        {"LONGFO~1\\ATEXTW~2.TXT", DosError::None, inner},
        {"longfo~1/a text with a long name 2.txt", DosError::None, inner},
        {"Long folder name\\..\\LONGFO~1\\ATEXTW~2.TXT", DosError::None, inner},
        {"LONGFO~1", DosError::AccessDenied, ""},
        {"Long folder name", DosError::AccessDenied, ""},
        {"LONGFO~1\\gone.txt", DosError::FileNotFound, ""},
        {"!calenda.txt", DosError::FileNotFound, ""},
        {"!CALEN~2.TXT", DosError::FileNotFound, ""},
        {"Long folder\\ATEXTW~2.TXT", DosError::PathNotFound, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dosName);
        const pc::DiskLookup found = pc::FindOnDisk(mounted, c.dosName);
        EXPECT_EQ(int(found.error), int(c.error));
        EXPECT_EQ(found.file ? found.file->path : "", c.path);
    }
}

// The root of a floppy whose "A long name.txt" has a long name of two pieces,
// the last first: at entry - 64 piece 2 (42h), at entry - 32 piece 1.
struct BrokenCase {
    const char* name;
    std::function<void(Image&, size_t entry)> patch;
    const char* path;  // what the file is named then
};

void SetUnit(Image& image, size_t piece, uint16_t unit) {  // its first character
    image[piece + 1] = uint8_t(unit);
    image[piece + 2] = uint8_t(unit >> 8);
}

// The first character of the long name's first piece made one no DOS name has.
std::function<void(Image&, size_t)> Refused(char character) {
    return
        [character](Image& image, size_t entry) { SetUnit(image, entry - 32, uint8_t(character)); };
}

// Where the root folder's entries end, from the boot sector of a FAT12/16 image.
size_t RootFolderEnd(const Image& image) {
    const size_t sectorBytes = image[11] | image[12] << 8;
    const size_t reserved = image[14] | image[15] << 8, fats = image[16];
    const size_t rootEntries = image[17] | image[18] << 8, fatSectors = image[22] | image[23] << 8;
    return (reserved + fats * fatSectors) * sectorBytes + rootEntries * 32;
}

const BrokenCase kBrokenCases[] = {
    {"the long name whole", [](Image&, size_t) {}, "A long name.txt"},
    {"a wrong checksum in one piece",
     [](Image& image, size_t entry) { image[entry - 32 + 13] ^= 1; }, "ALONGN~1.TXT"},
    {"a wrong checksum in every piece",
     [](Image& image, size_t entry) {
         image[entry - 64 + 13] ^= 1;
         image[entry - 32 + 13] ^= 1;
     },
     "ALONGN~1.TXT"},
    {"the short name changed: the long name is another's",
     [](Image& image, size_t entry) { image[entry + 7] = '2'; }, "ALONGN~2.TXT"},
    {"the last piece missing (deleted)",
     [](Image& image, size_t entry) { image[entry - 64] = 0xE5; }, "ALONGN~1.TXT"},
    {"the first piece missing (deleted)",
     [](Image& image, size_t entry) { image[entry - 32] = 0xE5; }, "ALONGN~1.TXT"},
    {"the first piece missing (a volume label in its place)",
     [](Image& image, size_t entry) { image[entry - 32 + 11] = 0x08; }, "ALONGN~1.TXT"},
    {"the pieces in the wrong order",
     [](Image& image, size_t entry) {
         for (size_t i = 0; i < 32; ++i) std::swap(image[entry - 64 + i], image[entry - 32 + i]);
     },
     "ALONGN~1.TXT"},
    {"a piece given twice, the other missing",
     [](Image& image, size_t entry) { image[entry - 32] = 0x02; }, "ALONGN~1.TXT"},
    {"no piece marked the last", [](Image& image, size_t entry) { image[entry - 64] = 0x02; },
     "ALONGN~1.TXT"},
    {"a piece numbered 0", [](Image& image, size_t entry) { image[entry - 32] = 0x40; },
     "ALONGN~1.TXT"},
    {"more pieces than a name has", [](Image& image, size_t entry) { image[entry - 64] = 0x55; },
     "ALONGN~1.TXT"},
    {"a character beyond ASCII",
     [](Image& image, size_t entry) { SetUnit(image, entry - 32, 0x00E9); }, "ALONGN~1.TXT"},
    {"a character no long name holds: /", Refused('/'), "ALONGN~1.TXT"},
    {"a character no long name holds: *", Refused('*'), "ALONGN~1.TXT"},
    {"a character no long name holds: ?", Refused('?'), "ALONGN~1.TXT"},
    {"a character no long name holds: \"", Refused('"'), "ALONGN~1.TXT"},
    {"a character no long name holds: :", Refused(':'), "ALONGN~1.TXT"},
    {"a character no long name holds: <", Refused('<'), "ALONGN~1.TXT"},
    {"a character no long name holds: >", Refused('>'), "ALONGN~1.TXT"},
    {"a character no long name holds: \\", Refused('\\'), "ALONGN~1.TXT"},
    {"a character no long name holds: |", Refused('|'), "ALONGN~1.TXT"},
    {"the file deleted and made again after its long name",
     [](Image& image, size_t entry) {
         // The old 8.3 entry marked deleted, the new one of the same 8.3 name
         // (and so of the same checksum) in the entry after it.
         const size_t rootEnd = RootFolderEnd(image);
         ASSERT_EQ(image[rootEnd - 32], 0);
         std::copy_backward(image.begin() + long(entry), image.begin() + long(rootEnd - 32),
                            image.begin() + long(rootEnd));
         image[entry] = 0xE5;
     },
     "ALONGN~1.TXT"},
    {"a control character", [](Image& image, size_t entry) { SetUnit(image, entry - 32, 0x1B); },
     "ALONGN~1.TXT"},
    {"a name that ends before its first character",
     [](Image& image, size_t entry) { SetUnit(image, entry - 32, 0); }, "ALONGN~1.TXT"},
    {"a name of \"..\"",
     [](Image& image, size_t entry) {
         image[entry - 64] = 0xE5;
         const size_t piece = entry - 32;
         image[piece] = 0x41;  // the one piece: "..", then the end
         SetUnit(image, piece, '.');
         image[piece + 3] = '.';
         image[piece + 4] = image[piece + 5] = image[piece + 6] = 0;
     },
     "ALONGN~1.TXT"},
};

TEST(FatLongNames, FallsBackToTheShortNameWhereTheLongNameIsBroken) {
    const Image original = LongNameDisk();
    const size_t entry = ShortEntryAt(original, "ALONGN~1TXT");
    ASSERT_EQ(original[entry - 64], 0x42);
    ASSERT_EQ(original[entry - 32], 0x01);
    for (const BrokenCase& c : kBrokenCases) {
        SCOPED_TRACE(c.name);
        Image image = original;
        c.patch(image, entry);
        const auto files = ShortPathsOf(Read(image));
        EXPECT_EQ(files.size(), kLongNameFiles.size());
        ASSERT_EQ(files.count(c.path), 1u);
        EXPECT_EQ(files.at(c.path),
                  std::string(c.path).find('~') == std::string::npos ? "ALONGN~1.TXT" : c.path);
        // The names before and after it keep theirs.
        EXPECT_EQ(files.count("!calendar.txt"), 1u);
        EXPECT_EQ(files.count("Long folder name/a text with a long name 6.txt"), 1u);
    }
}

}  // namespace
