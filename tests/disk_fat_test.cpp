// The FAT image reader on images the real tools make: floppies and volumes from
// mkfs.fat filled by mtools (long names, a deleted file, a fragmented file,
// nested and empty folders), the floppy of the first DOS without parameters,
// bytes of other kinds, and hostile images made by patching real ones: chains
// that loop or leave the disk, folders that lead back, boot sectors with absurd
// numbers, images cut short, and images past the disk's limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "disks/disk_fat.h"
#include "support/fat_image.h"

namespace {

using pc::DiskReading;
using pc::MemoryDisk;
using Image = std::vector<uint8_t>;

// Gives a reading as text, so that a failed comparison prints "Broken" and not a bare number. The
// switch has no default, so a compiler that warns about unhandled enum values can point at a new
// DiskReading that lacks a name; "?" covers a value outside the enum.
const char* NameOf(DiskReading reading) {
    switch (reading) {
    case DiskReading::Read: return "Read";
    case DiskReading::NotThisKind: return "NotThisKind";
    case DiskReading::Broken: return "Broken";
    case DiskReading::TooLarge: return "TooLarge";
    case DiskReading::OutOfMemory: return "OutOfMemory";
    }
    return "?";
}

// What one read gave back. ReadImage starts each read with a new, empty disk and problem, so a
// check that both are empty afterwards shows what the reader left there and not what an earlier
// read did.
struct Outcome {
    DiskReading reading;
    std::string problem;
    MemoryDisk disk;
};

// Hands the reader a plain pointer and length. An empty image gives length 0 and a pointer that
// may be null, a case that TellsOtherBytesFromAFatImage runs as "nothing".
Outcome ReadImage(const Image& image) {
    Outcome outcome;
    outcome.reading = pc::ReadFatImage(image.data(), image.size(), outcome.disk, outcome.problem);
    return outcome;
}

// Files by path, which drops the order of the entries. Two files with the same path fall together
// here and the later one wins, so tests that care about duplicates also compare disk.files.size()
// with the size of this map.
std::map<std::string, std::string> FilesOf(const MemoryDisk& disk) {
    std::map<std::string, std::string> files;
    for (const pc::MemoryFile& file : disk.files)
        files[file.path] = std::string(file.bytes.begin(), file.bytes.end());
    return files;
}

// Sorts a copy, so that a comparison does not depend on the order in which the reader came upon
// the folders.
std::vector<std::string> SortedFolders(const MemoryDisk& disk) {
    std::vector<std::string> folders = disk.folders;
    std::sort(folders.begin(), folders.end());
    return folders;
}

// ---------------------------------------------------------------- a disk of every kind

struct ImageKind {
    const char* name;
    int kibibytes;
    std::vector<std::string> mkfsOptions;
    const char* typeField;  // what mkfs.fat writes as the file system's type
    // 0x36 on FAT12 and FAT16 but 0x52 on FAT32, whose boot sector holds a longer block of
    // parameters ahead of this field.
    size_t typeFieldAt;
    bool fragments;  // mtools fills the hole TWO.TXT leaves; on FAT32 it goes on past its last
                     // cluster
};

// The FAT32 row needs its size and its one sector per cluster: 34000 KiB are 68000 sectors, which
// leaves more than the 65525 clusters at which FAT32 begins. A smaller volume or larger clusters
// would fall below that line.
const ImageKind kImageKinds[] = {
    {"1.44 MB FAT12 floppy", 1440, {}, "FAT12   ", 0x36, true},
    {"360 KB FAT12 floppy", 360, {}, "FAT12   ", 0x36, true},
    {"2.88 MB FAT12 floppy", 2880, {}, "FAT12   ", 0x36, true},
    {"16 MiB FAT16 volume", 16384, {"-F", "16"}, "FAT16   ", 0x36, true},
    {"33 MiB FAT32 volume", 34000, {"-F", "32", "-s", "1"}, "FAT32   ", 0x52, false},
};

// What every image of the table holds once filled, path by path.
const std::map<std::string, std::string>& SampleFiles() {
    // The keys are the paths the reader must report, not the names given to mtools: "lower.txt" is
    // expected as LOWER.TXT. TWO.TXT and SUB/GONE.TXT are absent because they are deleted again. A
    // file added here must also be put by FillWithSampleFiles, or the test reports it missing.
    static const std::map<std::string, std::string> files = {
        {"BREVINOR.MNU", "HEADLINE \"Main\"\r\nSELECTION \"Text\" !TEXT.TXT\r\n"},
        {"README", "no extension\r\n"},
        {"EMPTY.TXT", ""},
        {"ONE.TXT", PatternBytes(3000, 1)},
        {"THREE.TXT", PatternBytes(3000, 3)},
        {"BIG.TXT", PatternBytes(20000, 4)},
        {"A long name.txt", "long name\r\n"},
        {"LOWER.TXT", "lower case\r\n"},
        {"SUB/FILE.TXT", PatternBytes(700, 5)},
        {"SUB/INNER/DEEP.TXT", "deep\r\n"},
    };
    return files;
}

// Fills the image with the sample files: TWO.TXT is deleted before BIG.TXT is
// written, so BIG.TXT fills its clusters first and goes on after THREE.TXT.
void FillWithSampleFiles(const FatImage& image) {
    const auto& files = SampleFiles();
    image.Put("BREVINOR.MNU", files.at("BREVINOR.MNU"));
    image.Put("README", files.at("README"));
    image.Put("EMPTY.TXT", "");
    image.Put("ONE.TXT", files.at("ONE.TXT"));
    image.Put("TWO.TXT", PatternBytes(5000, 2));
    image.Put("THREE.TXT", files.at("THREE.TXT"));
    // THREE.TXT must be in place before this, so that the space freed here is a hole with used
    // clusters behind it. With clusters of 512 bytes the hole is 10 clusters (5000 bytes), while
    // BIG.TXT needs 40 (20000 bytes) and so cannot fit in it.
    image.Delete("TWO.TXT");
    image.Put("BIG.TXT", files.at("BIG.TXT"));
    image.Put("A long name.txt", files.at("A long name.txt"));
    image.Put("lower.txt", files.at("LOWER.TXT"));
    image.MakeFolder("SUB");
    image.MakeFolder("SUB/INNER");
    image.MakeFolder("EMPTY");
    image.Put("SUB/FILE.TXT", files.at("SUB/FILE.TXT"));
    image.Put("SUB/GONE.TXT", "deleted\r\n");
    image.Put("SUB/INNER/DEEP.TXT", files.at("SUB/INNER/DEEP.TXT"));
    // Deleted after SUB's other entries are written, so that a deleted entry stays among live ones
    // in a subfolder too. A reader that listed it would have one file too many.
    image.Delete("SUB/GONE.TXT");
}

TEST(FatImage, ReadsWhatTheToolsWrote) {
    for (const ImageKind& kind : kImageKinds) {
        SCOPED_TRACE(kind.name);
        std::vector<std::string> options = kind.mkfsOptions;
        // The label is a directory entry like any other but for its attribute. It must turn up
        // neither as a file nor as a folder, which the counts below would show.
        options.insert(options.end(), {"-n", "BREVDISK"});  // a volume label in the root
        FatImage made(kind.kibibytes, options);
        FillWithSampleFiles(made);
        const std::string clusters = made.Clusters("BIG.TXT");
        // Each run of neighbouring clusters is printed in its own angle brackets, as in
        // "<66001-66006>", so more than one "<" means a fragmented file. Without this check the
        // test could pass on files that lie in one piece and tell nothing about following a chain.
        ASSERT_EQ(std::count(clusters.begin(), clusters.end(), '<') > 1, kind.fragments)
            << "BIG.TXT's clusters: " << clusters;
        const Image image = made.Bytes();
        // Makes sure that mkfs.fat built the kind the row names; otherwise two rows could test the
        // same width of FAT entry unnoticed.
        ASSERT_EQ(
            std::string(image.begin() + kind.typeFieldAt, image.begin() + kind.typeFieldAt + 8),
            kind.typeField);

        const Outcome outcome = ReadImage(image);
        ASSERT_EQ(NameOf(outcome.reading), std::string("Read")) << outcome.problem;
        EXPECT_EQ(outcome.problem, "");
        const auto files = FilesOf(outcome.disk);
        // Counts the disk's own list and not the map, so that a path listed twice or a deleted
        // file brought back fails here, which the loop over the expected files would not notice.
        EXPECT_EQ(outcome.disk.files.size(), SampleFiles().size());
        for (const auto& [path, bytes] : SampleFiles()) {
            ASSERT_TRUE(files.count(path)) << path << " is missing";
            // Compared as a truth value, so that a mismatch prints the path and not up to 20000
            // bytes of content.
            EXPECT_TRUE(files.at(path) == bytes) << path << " has other bytes";
        }
        // EMPTY holds no files, so it can only come from its own directory entry and not from the
        // path of some file.
        EXPECT_EQ(SortedFolders(outcome.disk),
                  (std::vector<std::string>{"EMPTY", "SUB", "SUB/INNER"}));
        // The disk counts the bytes of the files and not the clusters they take: ONE.TXT adds
        // 3000, though six clusters of 512 bytes hold 3072.
        size_t total = 0;
        for (const auto& [path, bytes] : SampleFiles()) total += bytes.size();
        EXPECT_EQ(outcome.disk.bytes, total);
    }
}

// FAT32 keeps the high half of a cluster number apart in its entries, and may
// say which of its FATs is in use. mtools is made to write a file past cluster
// 65535 by the hint of the next free cluster that FAT32 keeps in its FSInfo sector.
TEST(FatImage, FollowsFat32ClusterNumbersAndTheFatInUse) {
    FatImage made(34000, {"-F", "32", "-s", "1"});
    // The boot sector keeps the FSInfo sector's number in two bytes from 0x30. The low one is
    // enough here as long as the number is below 256.
    const size_t fsInfoSector = made.Bytes().at(0x30);
    // The four bytes are little-endian: 0x000101D0 is 65536 + 464 = 66000. The search for free
    // clusters goes on after the hint, so the file begins at 66001.
    made.Patch(fsInfoSector * 512 + 0x1EC, {0xD0, 0x01, 0x01, 0x00});  // cluster 66000
    const std::string bytes = PatternBytes(3000, 11);
    made.Put("HIGH.TXT", bytes);
    // 3000 bytes fill six clusters of 512. Cluster 66001 is 0x101D1, so a reader that dropped the
    // high half would look at cluster 0x1D1 = 465 instead. If mtools placed the file lower, the
    // test would prove nothing, hence the ASSERT.
    ASSERT_EQ(made.Clusters("HIGH.TXT"), "<66001-66006>");
    const Image original = made.Bytes();

    const Outcome outcome = ReadImage(original);
    ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
    EXPECT_TRUE(FilesOf(outcome.disk) == (std::map<std::string, std::string>{{"HIGH.TXT", bytes}}));

    // The first FAT wrecked where HIGH.TXT runs: read only when the second is in use.
    Image wrecked = original;
    // The FATs begin right after the reserved sectors, whose count is the 16-bit number at 0x0E.
    const size_t firstFat = size_t(wrecked[0x0E] | wrecked[0x0F] << 8) * 512;
    // FAT32 entries are four bytes wide, and the end is exclusive, so this clears the entries of
    // 66001 to 66006. Zero marks a cluster as free, and a file's chain must not run through a free
    // cluster.
    std::fill(wrecked.begin() + firstFat + 4 * 66001, wrecked.begin() + firstFat + 4 * 66007, 0);
    EXPECT_EQ(NameOf(ReadImage(wrecked).reading), std::string("Broken"));
    // In this byte bit 7 says that the FATs are not copies of each other, and the low four bits
    // number the one in use from 0. So 0x81 picks the second FAT, which was left whole.
    wrecked[0x28] = 0x81;  // one FAT in use: the second
    const Outcome second = ReadImage(wrecked);
    ASSERT_EQ(second.reading, DiskReading::Read) << second.problem;
    EXPECT_TRUE(FilesOf(second.disk) == FilesOf(outcome.disk));
    // Index 2 is the third FAT. The message counts from one, hence "FAT 3 of 2".
    wrecked[0x28] = 0x82;  // a third, which there is not
    EXPECT_NE(ReadImage(wrecked).problem.find("says FAT 3 of 2 is in use"), std::string::npos);
}

// ---------------------------------------------------------------- patching real images

// Where a FAT12 or FAT16 image made by mkfs.fat keeps its parts, read from its
// boot sector the plain way, for the tests to patch them.
struct Layout {
    // Offsets and sizes are in bytes. clusterCount counts the clusters of the data area, and as
    // their numbers start at 2, the valid ones run from 2 to clusterCount + 1; the patches that
    // aim just past the end rest on this.
    size_t fatOffset, rootOffset, rootBytes, dataOffset, clusterBytes, clusterCount;
    bool fat12;
};

// Reads a little-endian number of up to four bytes: 00 02 at 0x0B gives 0x0200 = 512. Reading past
// the image throws through at() and so fails the test.
uint32_t Le(const Image& image, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = 0; i < width; ++i) value |= uint32_t(image.at(at + i)) << (8 * i);
    return value;
}

// Writes the low `width` bytes of the value and drops the bits above them, which SetFatEntry makes
// use of.
void SetLe(Image& image, size_t at, size_t width, uint32_t value) {
    for (size_t i = 0; i < width; ++i) image.at(at + i) = uint8_t(value >> (8 * i));
}

// Works from the boot sector as it is at the time of the call, so a patch that changes these
// fields must come after the last use of any helper built on this. With 0 bytes per sector, for
// one, the divisions below would divide by zero.
Layout LayoutOf(const Image& image) {
    const size_t sector = Le(image, 0x0B, 2), perCluster = Le(image, 0x0D, 1);
    const size_t reserved = Le(image, 0x0E, 2), fats = Le(image, 0x10, 1);
    const size_t rootEntries = Le(image, 0x11, 2), perFat = Le(image, 0x16, 2);
    size_t total = Le(image, 0x13, 2);
    // A volume with too many sectors for the 16-bit field keeps 0 there and its true count in the
    // 32-bit field at 0x20.
    if (total == 0) total = Le(image, 0x20, 4);
    Layout layout;
    layout.fatOffset = reserved * sector;
    layout.rootOffset = (reserved + fats * perFat) * sector;
    layout.rootBytes = rootEntries * 32;
    // The data area starts on a whole sector, so the root's size is rounded up: 100 entries are
    // 3200 bytes and take 7 sectors of 512, or 3584 bytes.
    layout.dataOffset = layout.rootOffset + (layout.rootBytes + sector - 1) / sector * sector;
    layout.clusterBytes = sector * perCluster;
    // The division drops sectors at the end that do not fill a cluster. On the usual 1.44 MB
    // floppy 1 reserved sector, 18 of FATs and 14 of root folder leave 2880 - 33 = 2847 clusters.
    layout.clusterCount = (total * sector - layout.dataOffset) / layout.clusterBytes;
    layout.fat12 = layout.clusterCount < 4085;
    return layout;
}

uint32_t FatEntry(const Image& image, uint32_t cluster) {
    const Layout layout = LayoutOf(image);
    if (!layout.fat12) return Le(image, layout.fatOffset + 2 * cluster, 2);
    // Two FAT12 entries share three bytes, so entry n starts at byte n * 3 / 2, rounded down.
    // Entry 4 is the low 12 bits of the pair at byte 6, and entry 5 the high 12 bits of the pair
    // at byte 7.
    const uint32_t pair = Le(image, layout.fatOffset + cluster * 3 / 2, 2);
    return cluster % 2 ? pair >> 4 : pair & 0xFFF;
}

// Sets an entry of the first FAT, the one the reader follows.
void SetFatEntry(Image& image, uint32_t cluster, uint32_t value) {
    const Layout layout = LayoutOf(image);
    if (!layout.fat12) return SetLe(image, layout.fatOffset + 2 * cluster, 2, value);
    const size_t at = layout.fatOffset + cluster * 3 / 2;
    const uint32_t pair = Le(image, at, 2);
    // Four of the 16 bits belong to the neighbouring entry and must survive: the low four for an
    // odd cluster, the high four for an even one. Setting an odd entry to 0xFF7 writes 0xFF7 into
    // the upper 12 bits and keeps the lowest hex digit.
    SetLe(image, at, 2,
          cluster % 2 ? (pair & 0x000F) | value << 4 : (pair & 0xF000) | (value & 0xFFF));
}

// The FAT entry value that marks a cluster as bad, at the width this image's entries have.
uint32_t BadMark(const Image& image) { return LayoutOf(image).fat12 ? 0xFF7 : 0xFFF7; }

// The directory entry with this 11-byte name ("BIG     TXT"), anywhere after the FATs.
size_t EntryAt(const Image& image, const std::string& name) {
    // Steps through the root and all clusters behind it in units of 32 bytes, so that entries in
    // subfolders are found too. File contents are scanned as well, and the first match wins. The
    // name must be padded to 11 characters. Entries with attribute 0x0F are parts of long names
    // and are skipped.
    for (size_t at = LayoutOf(image).rootOffset; at + 32 <= image.size(); at += 32)
        if (std::memcmp(&image[at], name.data(), 11) == 0 && image[at + 11] != 0x0F) return at;
    throw std::runtime_error("no entry " + name);
}

// Takes the 16 bits at byte 26 of the entry, which is the whole cluster number on FAT12 and FAT16;
// FAT32 keeps its high half elsewhere.
uint32_t FirstCluster(const Image& image, const std::string& name) {
    return Le(image, EntryAt(image, name) + 26, 2);
}

void SetFirstCluster(Image& image, const std::string& name, uint32_t cluster) {
    SetLe(image, EntryAt(image, name) + 26, 2, cluster);
}

// Turns an existing file into a folder by its attribute byte alone. The entry keeps its name, so
// the reader's message speaks of a folder called, say, SUB/INNER/DEEP.TXT.
void MakeFolderEntry(Image& image, const std::string& name, uint32_t cluster) {
    image.at(EntryAt(image, name) + 11) = 0x10;
    SetFirstCluster(image, name, cluster);
}

// The data area begins with cluster 2, so cluster 2 lies at dataOffset itself. The number must be
// 2 or more, as the subtraction would wrap around below that.
size_t ClusterOffset(const Image& image, uint32_t cluster) {
    const Layout layout = LayoutOf(image);
    return layout.dataOffset + (cluster - 2) * layout.clusterBytes;
}

// A small disk to patch: BIG.TXT of four clusters or more first in the root,
// then SUB with SUB/FILE.TXT and SUB/INNER with SUB/INNER/DEEP.TXT.
Image SmallDisk(int kibibytes, const std::vector<std::string>& mkfsOptions) {
    // BIG.TXT goes in first, so its entry comes before SUB's and its clusters before those of the
    // folders. Its 8200 bytes take 17 clusters of 512 bytes or 5 of 2048, enough for a chain to be
    // bent in the middle.
    FatImage made(kibibytes, mkfsOptions);
    made.Put("BIG.TXT", PatternBytes(8200, 7));
    made.MakeFolder("SUB");
    made.MakeFolder("SUB/INNER");
    made.Put("SUB/FILE.TXT", "file\r\n");
    made.Put("SUB/INNER/DEEP.TXT", "deep\r\n");
    return made.Bytes();
}

struct SmallDiskKind {
    const char* name;
    int kibibytes;
    std::vector<std::string> mkfsOptions;
};
const SmallDiskKind kSmallDisks[] = {
    {"FAT12 floppy", 1440, {}},
    {"FAT16 volume", 16384, {"-F", "16"}},
};

struct HostileCase {
    const char* name;
    // Changes a fresh copy of the small disk in place, and may also shorten it.
    std::function<void(Image&)> patch;
    DiskReading reading;
    std::vector<std::string> words;  // each must be in the problem
};

// Each row runs on both the FAT12 and the FAT16 disk, so a patch finds its places through LayoutOf
// and the entry names and not by fixed offsets. Boot sector fields are the exception, as they lie
// at the same place in both.
const HostileCase kHostileCases[] = {
    // Cluster chains.
    {"a chain that loops",
     [](Image& image) {
         const uint32_t first = FirstCluster(image, "BIG     TXT");
         // The inner call finds the second cluster of the file. Its entry is made to point back at
         // the first, which closes a loop of two clusters.
         SetFatEntry(image, FatEntry(image, first), first);
     },
     DiskReading::Broken,
     {"cluster chain of BIG.TXT loops"}},
    {"a chain whose first link points at itself",
     [](Image& image) {
         const uint32_t first = FirstCluster(image, "BIG     TXT");
         SetFatEntry(image, first, first);
     },
     DiskReading::Broken,
     {"cluster chain of BIG.TXT loops"}},
    {"a chain that points past the last cluster",
     [](Image& image) {
         const uint32_t first = FirstCluster(image, "BIG     TXT");
         // The last valid number is clusterCount + 1, so this is the first one outside: 2849 on a
         // floppy of 2847 clusters. It tests the exact edge of the range.
         SetFatEntry(image, first, uint32_t(LayoutOf(image).clusterCount + 2));
     },
     DiskReading::Broken,
     {"cluster chain of BIG.TXT leaves the disk's clusters"}},
    {"a chain that runs into a free cluster",
     [](Image& image) {
         const uint32_t first = FirstCluster(image, "BIG     TXT");
         // This number is in range, as the last cluster but one. The few small files lie at the
         // front of the disk, so that cluster is free: the link itself is legal and the trouble
         // shows at the next step.
         SetFatEntry(image, first, uint32_t(LayoutOf(image).clusterCount));
     },
     DiskReading::Broken,
     {"cluster chain of BIG.TXT runs into a free cluster"}},
    {"a chain that runs into a bad cluster",
     [](Image& image) {
         const uint32_t first = FirstCluster(image, "BIG     TXT");
         SetFatEntry(image, first, BadMark(image));
     },
     DiskReading::Broken,
     {"cluster chain of BIG.TXT runs into a cluster marked bad"}},
    {"a file that starts at cluster 1",
     [](Image& image) { SetFirstCluster(image, "BIG     TXT", 1); },
     DiskReading::Broken,
     {"BIG.TXT leaves the disk's clusters (at cluster 1)"}},
    {"a file that starts past the last cluster",
     [](Image& image) { SetFirstCluster(image, "BIG     TXT", 0xFFF0); },
     DiskReading::Broken,
     {"BIG.TXT leaves the disk's clusters (at cluster 65520)"}},

    // Folders.
    {"a folder whose chain points at itself",
     [](Image& image) {
         const uint32_t sub = FirstCluster(image, "SUB        ");
         SetFatEntry(image, sub, sub);
     },
     DiskReading::Broken,
     {"cluster chain of the folder SUB loops"}},
    {"an entry that names the folder it is in",
     [](Image& image) {
         // Followed blindly, SUB/INNER would list SUB again, with INNER in it once more, without
         // end.
         SetFirstCluster(image, "INNER      ", FirstCluster(image, "SUB        "));
     },
     DiskReading::Broken,
     {"folder SUB/INNER leads back to SUB"}},
    {"an entry that names the folder above",
     [](Image& image) {
         // DEEP.TXT lies in SUB/INNER, so this leads two levels up. A reader that compared a
         // folder with its direct parent alone would not see the loop.
         MakeFolderEntry(image, "DEEP    TXT", FirstCluster(image, "SUB        "));
     },
     DiskReading::Broken,
     {"folder SUB/INNER/DEEP.TXT leads back to SUB"}},
    {"an entry that names the root folder",
     [](Image& image) { SetFirstCluster(image, "INNER      ", 0); },
     DiskReading::Broken,
     {"folder SUB/INNER leads back to the root folder"}},
    {"two folders in the same clusters",
     [](Image& image) {
         // Neither folder lies inside the other, so no path leads back and a check of the folders
         // above finds nothing. BIG.TXT comes first in the root, and the message names SUB/INNER,
         // the one met later.
         MakeFolderEntry(image, "BIG     TXT", FirstCluster(image, "INNER      "));
     },
     DiskReading::Broken,
     {"the FAT image's folder SUB/INNER shares its clusters with another folder"}},
    {"a folder whose chain points past the last cluster",
     [](Image& image) {
         SetFatEntry(image, FirstCluster(image, "SUB        "),
                     uint32_t(LayoutOf(image).clusterCount + 5));
     },
     DiskReading::Broken,
     {"cluster chain of the folder SUB leaves the disk's clusters"}},

    // Names.
    {"a name with a slash",
     [](Image& image) { image.at(EntryAt(image, "FILE    TXT") + 1) = '/'; },
     DiskReading::Broken,
     {"the FAT image's folder SUB holds a name with a \"/\" in it"}},
    {"a blank name",
     [](Image& image) { std::memset(&image.at(EntryAt(image, "FILE    TXT")), ' ', 11); },
     DiskReading::Broken,
     {"the FAT image's folder SUB holds an entry with a blank name"}},
    {"a blank name in the root folder",
     [](Image& image) { std::memset(&image.at(EntryAt(image, "BIG     TXT")), ' ', 11); },
     DiskReading::Broken,
     {"the FAT image's root folder holds an entry with a blank name"}},

    // Boot sectors.
    {"zero bytes per sector",
     [](Image& image) { SetLe(image, 0x0B, 2, 0); },
     DiskReading::Broken,
     {"boot sector says 0 bytes per sector"}},
    {"500 bytes per sector",
     [](Image& image) { SetLe(image, 0x0B, 2, 500); },
     DiskReading::Broken,
     {"boot sector says 500 bytes per sector"}},
    {"zero sectors per cluster",
     [](Image& image) { image[0x0D] = 0; },
     DiskReading::Broken,
     {"boot sector says 0 sectors per cluster"}},
    {"three sectors per cluster",
     [](Image& image) { image[0x0D] = 3; },
     DiskReading::Broken,
     {"boot sector says 3 sectors per cluster"}},
    {"zero reserved sectors",
     [](Image& image) { SetLe(image, 0x0E, 2, 0); },
     DiskReading::Broken,
     {"boot sector says 0 reserved sectors"}},
    {"zero FATs",
     [](Image& image) { image[0x10] = 0; },
     DiskReading::Broken,
     {"boot sector says 0 FATs"}},
    {"zero sectors per FAT",
     [](Image& image) { SetLe(image, 0x16, 2, 0); },
     DiskReading::Broken,
     {"boot sector says 0 sectors per FAT"}},
    {"zero sectors in all",
     [](Image& image) {
         // Both counts must go: a zero in the 16-bit field alone means that the 32-bit one holds
         // the number.
         SetLe(image, 0x13, 2, 0);
         SetLe(image, 0x20, 4, 0);
     },
     DiskReading::Broken,
     {"boot sector says 0 sectors in all"}},
    {"no root entries",
     [](Image& image) { SetLe(image, 0x11, 2, 0); },
     DiskReading::Broken,
     {"gives the root folder no entries"}},
    {"FATs larger than the volume",
     [](Image& image) { SetLe(image, 0x16, 2, 0xFFFF); },
     DiskReading::Broken,
     {"leaves no room for data"}},
    {"65535 reserved sectors",
     [](Image& image) { SetLe(image, 0x0E, 2, 0xFFFF); },
     DiskReading::Broken,
     {"leaves no room for data"}},
    {"4 G sectors in an image of a few",
     [](Image& image) {
         // The 16-bit count is cleared so that the 32-bit one is used. At 4096 bytes per sector
         // the volume claims about 16 TiB, more than 32-bit byte offsets can hold. So many
         // clusters put it in the range of FAT32, where the root folder is itself a cluster chain,
         // hence the words expected below.
         SetLe(image, 0x13, 2, 0);
         SetLe(image, 0x20, 4, 0xFFFFFFFF);
         SetLe(image, 0x0B, 2, 4096);
         image[0x0D] = 1;
     },
     DiskReading::Broken,
     {"cluster chain of the root folder"}},

    // Images cut short.
    {"an image cut after its boot sector",
     [](Image& image) { image.resize(512); },
     DiskReading::Broken,
     {"cut short: it ends inside its FAT"}},
    {"an image cut inside its root folder",
     [](Image& image) { image.resize(LayoutOf(image).rootOffset + 100); },
     DiskReading::Broken,
     {"cut short: it ends inside its root folder"}},
    {"an image cut inside a file",
     [](Image& image) {
         // Keeps the FATs, the root folder and exactly one cluster of BIG.TXT. The chain is whole
         // and its first cluster readable, so the read must stop at the second.
         image.resize(ClusterOffset(image, FirstCluster(image, "BIG     TXT")) +
                      LayoutOf(image).clusterBytes);
     },
     DiskReading::Broken,
     {"cut short: cluster", "of BIG.TXT lies past its end"}},
    {"an image cut before a folder's cluster",
     [](Image& image) {
         // Leaves 10 bytes of the folder's cluster, less than one entry. A cluster that is there
         // in part counts as missing.
         image.resize(ClusterOffset(image, FirstCluster(image, "INNER      ")) + 10);
     },
     DiskReading::Broken,
     {"cut short: cluster", "of the folder SUB/INNER lies past its end"}},
    {"an image cut shorter than a sector",
     [](Image& image) { image.resize(511); },
     DiskReading::NotThisKind,
     {}},
};

TEST(FatImage, RefusesHostileImagesWithTheirProblem) {
    for (const SmallDiskKind& kind : kSmallDisks) {
        SCOPED_TRACE(kind.name);
        const Image original = SmallDisk(kind.kibibytes, kind.mkfsOptions);
        // The unpatched disk must read well, or a refusal below could have some cause other than
        // the patch.
        ASSERT_EQ(ReadImage(original).reading, DiskReading::Read) << ReadImage(original).problem;
        for (const HostileCase& c : kHostileCases) {
            SCOPED_TRACE(c.name);
            // A new copy for each case, so that patches do not add up.
            Image image = original;
            c.patch(image);
            const Outcome outcome = ReadImage(image);
            EXPECT_EQ(NameOf(outcome.reading), std::string(NameOf(c.reading))) << outcome.problem;
            for (const std::string& word : c.words)
                EXPECT_NE(outcome.problem.find(word), std::string::npos) << outcome.problem;
            // Some cases fail late, after BIG.TXT and SUB could already have been read. A refused
            // image must still leave an empty disk and not the part that came before the trouble.
            EXPECT_TRUE(outcome.disk.files.empty() && outcome.disk.folders.empty());
            EXPECT_EQ(outcome.disk.bytes, 0u);
        }
    }
}

// ---------------------------------------------------------------- names and entries

struct NameCase {
    const char* name;
    // Eight bytes of name and three of extension, each padded with blanks; the dot is not stored.
    std::string stored;  // the 11 bytes of the entry
    std::string path;
};

// E5h as the first byte marks a deleted entry, so a name that really begins with it is stored with
// 05h there; in a later place 05h is an ordinary byte. Some strings are split because a hex escape
// takes in every hex digit that follows: "\x05ABC" would be one escape, not four characters.
const NameCase kNameCases[] = {
    {"name and extension", "NAME    TXT", "NAME.TXT"},
    {"no extension, no dot", "README     ", "README"},
    {"a full 8.3 name", "ABCDEFGHIJK", "ABCDEFGH.IJK"},
    {"a short extension", "A       B  ", "A.B"},
    {"a blank inside the name", "A B     TXT", "A B.TXT"},
    {"05h stands for E5h",
     "\x05"
     "ABC    TXT",
     "\xE5"
     "ABC.TXT"},
    {"05h only first", "A\x05      TXT", "A\x05.TXT"},
    {"code page bytes kept", "\x80\x99\xE1\xFF    \x82  ", "\x80\x99\xE1\xFF.\x82"},
    {"lower case kept", "lower   txt", "lower.txt"},
    {"control bytes kept",
     "\x01\x1B"
     "         ",
     "\x01\x1B"},
};

TEST(FatImage, NamesFilesAsTheirEntriesStoreThem) {
    FatImage made(1440);
    made.Put("X.TXT", "x");
    made.MakeFolder("SUB");
    made.Put("SUB/Y.TXT", "y");
    const Image original = made.Bytes();
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.name);
        // The copies below take 11 bytes whatever the string's length, so a row with a miscounted
        // name must stop here.
        ASSERT_EQ(c.stored.size(), 11u);
        Image image = original;
        // The same name goes into the root and into SUB, as the root has its own fixed area while
        // a subfolder lies in clusters. Equal names in different folders are no duplicates, so
        // both files must appear.
        std::memcpy(&image[EntryAt(image, "X       TXT")], c.stored.data(), 11);
        std::memcpy(&image[EntryAt(image, "Y       TXT")], c.stored.data(), 11);
        const Outcome outcome = ReadImage(image);
        ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
        EXPECT_EQ(FilesOf(outcome.disk),
                  (std::map<std::string, std::string>{{c.path, "x"}, {"SUB/" + c.path, "y"}}));
    }
}

TEST(FatImage, EndsAFolderAtItsFirstUnusedEntry) {
    FatImage made(1440);
    made.Put("A.TXT", "a");
    made.Put("B.TXT", "b");
    made.Put("C.TXT", "c");
    Image image = made.Bytes();
    // A first byte of zero says that this entry and those after it are unused. C.TXT's entry is
    // still intact behind it, so a reader that merely skipped B.TXT would report C.TXT as well.
    image[EntryAt(image, "B       TXT")] = 0x00;
    const Outcome outcome = ReadImage(image);
    ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
    EXPECT_EQ(FilesOf(outcome.disk), (std::map<std::string, std::string>{{"A.TXT", "a"}}));
}

// DOS finds the first entry of a name in a folder, and so the disk keeps only it.
TEST(FatImage, KeepsTheFirstEntryOfANameAFolderHoldsTwice) {
    FatImage made(1440);
    made.Put("A.TXT", "a");
    made.Put("B.TXT", "b");
    made.MakeFolder("SUB");
    made.Put("SUB/C.TXT", "c");
    const Image original = made.Bytes();
    const struct {
        const char* name;
        const char* renamed;
    } cases[] = {{"a second file", "B       TXT"}, {"a folder after a file", "SUB        "}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = original;
        // Changes the name alone. SUB keeps its folder attribute and its cluster, so the second
        // case has a folder called A.TXT behind the file A.TXT.
        std::memcpy(&image[EntryAt(image, c.renamed)], "A       TXT", 11);
        const Outcome outcome = ReadImage(image);
        ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
        const auto files = FilesOf(outcome.disk);
        EXPECT_EQ(files.at("A.TXT"), "a");
        // Dropping the second entry must drop what lies under it too, or a path would lead through
        // a file.
        EXPECT_EQ(files.count("A.TXT/C.TXT"), 0u);
        // The map merges equal paths, so the two sizes differ if A.TXT was listed twice.
        EXPECT_EQ(outcome.disk.files.size(), files.size());
    }
}

// ---------------------------------------------------------------- what is a FAT image

Image FromText(const std::string& text) { return Image(text.begin(), text.end()); }

// The boot sector of a disk with a partition table: boot code, one FAT16
// partition, the signature.
Image PartitionedDisk(const Image& volume) {
    Image disk(512, 0);
    disk[0] = 0xFA;  // cli
    disk[1] = 0x33;  // xor ax, ax
    disk[2] = 0xC0;
    // The table of four partition entries starts here. The first is marked active (0x80), has type
    // 0x06 for FAT16, starts at sector 1 and is as long as the volume, which is appended right
    // behind this sector.
    const size_t entry = 0x1BE;
    disk[entry] = 0x80;
    disk[entry + 4] = 0x06;
    SetLe(disk, entry + 8, 4, 1);
    SetLe(disk, entry + 12, 4, uint32_t(volume.size() / 512));
    // A partitioned disk ends its first sector with the same two bytes as a FAT volume, so this
    // signature alone cannot tell the two apart.
    disk[510] = 0x55;
    disk[511] = 0xAA;
    disk.insert(disk.end(), volume.begin(), volume.end());
    return disk;
}

// A FAT's entries are 12 bits wide on a volume of fewer than 4085 clusters and
// 16 bits wide from 4085 on, whatever the boot sector's type field says: each
// side of the line read as the other finds the file's chain in the wrong bits.
// mkfs.fat makes FAT12 up to 4084 clusters, and FAT16 from 4087 on only: the
// volume of 4085 is its smallest FAT16 volume with the last two sectors cut off.
TEST(FatImage, TellsFat12FromFat16ByTheCountOfClusters) {
    // clang-format off
    const struct {
        const char* name;
        int kibibytes;
        std::vector<std::string> mkfsOptions;
        // Sectors taken off the end of the volume, in the boot sector's count and in the image
        // alike.
        size_t sectorsCut;
        // With one sector per cluster, 2071 KiB are 4142 sectors, of which 58 go to reserved
        // sectors, FATs and root folder: 4084 are left. 2076 KiB are 4152, less the 2 cut and 65
        // of overhead: 4085.
        size_t clusters;
        const char* typeField;
    } cases[] = {
        {"4084 clusters: FAT12", 2071, {"-F", "12", "-s", "1", "-a", "-R", "2"}, 0, 4084, "FAT12   "},
        {"4085 clusters: FAT16", 2076, {"-F", "16", "-s", "1", "-a"}, 2, 4085, "FAT16   "},
    };
    // clang-format on
    const std::string bytes = PatternBytes(5000, 9);  // a chain of ten clusters
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FatImage made(c.kibibytes, c.mkfsOptions);
        made.Put("BREVINOR.MNU", SampleFiles().at("BREVINOR.MNU"));
        made.Put("CHAIN.TXT", bytes);
        Image image = made.Bytes();
        if (c.sectorsCut) {
            const uint32_t total = Le(image, 0x13, 2);
            // The count has to shrink together with the bytes. If the image alone were cut, the
            // volume would claim sectors that are not there.
            SetLe(image, 0x13, 2, total - uint32_t(c.sectorsCut));
            image.resize(image.size() - c.sectorsCut * 512);
        }
        // The test means something only if the volumes lie exactly on the two sides of the line,
        // so a tool that lays them out differently stops it here.
        ASSERT_EQ(LayoutOf(image).clusterCount, c.clusters);
        ASSERT_EQ(std::string(image.begin() + 0x36, image.begin() + 0x3E), c.typeField);

        const Outcome outcome = ReadImage(image);
        ASSERT_EQ(NameOf(outcome.reading), std::string("Read")) << outcome.problem;
        EXPECT_TRUE(FilesOf(outcome.disk) ==
                    (std::map<std::string, std::string>{
                        {"BREVINOR.MNU", SampleFiles().at("BREVINOR.MNU")}, {"CHAIN.TXT", bytes}}));
    }
}

TEST(FatImage, TellsOtherBytesFromAFatImage) {
    const Image floppy = FatImage(1440).Bytes();
    Image tar(1024, 0);
    std::memcpy(tar.data(), "BREVINOR.MNU", 12);
    // An octal escape takes at most three digits, so this is "ustar", a zero byte and the digits
    // "00": the eight bytes of magic and version that a tar header holds at 257.
    std::memcpy(tar.data() + 257, "ustar\00000", 8);
    Image noJump = floppy;
    noJump[0] = 0x00;
    Image noMedia = floppy;
    noMedia[0x15] = 0x00;
    Image noSignature = floppy;
    noSignature[510] = noSignature[511] = 0;
    // A pair with noSignature: without the signature the image still reads as long as its FAT
    // begins as it should. Clearing the FAT's first byte as well takes that second sign away.
    Image noSignatureNorFat = noSignature;
    noSignatureNorFat[LayoutOf(floppy).fatOffset] = 0x00;

    // The last two refusals have the exact size of a floppy: 1440 * 1024 = 1474560 and 360 * 1024
    // = 368640 bytes. The text consists of FDh, the media byte of a 360 KB floppy, so it shows
    // that byte wherever a FAT would begin; size and media byte alone must not be enough.
    const struct {
        const char* name;
        Image bytes;
        DiskReading reading;
    } cases[] = {
        {"nothing", {}, DiskReading::NotThisKind},
        {"a text", FromText(std::string(20000, 'a') + "\r\n"), DiskReading::NotThisKind},
        {"a zip", FromText(std::string("PK\x03\x04\x14\0\0\0", 8) + std::string(2000, '\0')),
         DiskReading::NotThisKind},
        {"a tar", tar, DiskReading::NotThisKind},
        {"a disk with a partition table", PartitionedDisk(FatImage(16384, {"-F", "16"}).Bytes()),
         DiskReading::NotThisKind},
        {"a boot sector without a jump", noJump, DiskReading::NotThisKind},
        {"a boot sector without a media byte", noMedia, DiskReading::NotThisKind},
        {"a boot sector without the signature nor a FAT", noSignatureNorFat,
         DiskReading::NotThisKind},
        {"zeros the size of a floppy", Image(1474560, 0), DiskReading::NotThisKind},
        {"a text the size of a 360 KB floppy", FromText(std::string(368640, '\xFD')),
         DiskReading::NotThisKind},
        {"a floppy of mkfs.fat", floppy, DiskReading::Read},
        {"a boot sector without the signature, as early DOS wrote them", noSignature,
         DiskReading::Read},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = ReadImage(c.bytes);
        EXPECT_EQ(NameOf(outcome.reading), std::string(NameOf(c.reading))) << outcome.problem;
        if (c.reading == DiskReading::NotThisKind) {
            // Bytes of another kind are no damaged FAT image, so there is no problem to report.
            EXPECT_EQ(outcome.problem, "");
        }
    }
}

// The first DOS wrote no parameters into the boot sector; its floppies are known
// by their size and the media byte at the start of both FATs. mkfs.fat makes
// each of them when told its cluster size, root entries and media byte, and
// without its parameters the floppy reads the same.
TEST(FatImage, ReadsAFloppyOfTheFirstDosByItsSizeAndMedia) {
    const struct {
        const char* name;
        int kibibytes;
        std::vector<std::string> mkfsOptions;
        uint32_t sectorsPerFat;
    } cases[] = {
        {"160 KB, single-sided", 160, {"-s", "1", "-r", "64", "-M", "0xFE"}, 1},
        {"180 KB, single-sided", 180, {"-s", "1", "-r", "64", "-M", "0xFC"}, 2},
        {"320 KB, double-sided", 320, {"-s", "2", "-r", "112", "-M", "0xFF"}, 1},
        {"360 KB, double-sided", 360, {"-s", "2", "-r", "112", "-M", "0xFD"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FatImage made(c.kibibytes, c.mkfsOptions);
        made.Put("FIRST.TXT", PatternBytes(3000, 8));
        made.MakeFolder("SUB");
        made.Put("SUB/SECOND.TXT", "second\r\n");
        const Image original = made.Bytes();
        // Without parameters the reader has to know the size of the FAT from the floppy's size. If
        // mkfs.fat chose another, the stripped image would no longer match that format.
        ASSERT_EQ(Le(original, 0x16, 2), c.sectorsPerFat);
        Image early = original;
        // Clears bytes 3 to 0x3D, which is all between the jump and the boot code: the maker's
        // name, the parameters and the type field. The jump itself stays.
        std::fill(early.begin() + 3, early.begin() + 0x3E, 0);
        early[510] = early[511] = 0;

        const Outcome outcome = ReadImage(early);
        ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
        EXPECT_EQ(FilesOf(outcome.disk), FilesOf(ReadImage(original).disk));
        EXPECT_EQ(outcome.disk.files.size(), 2u);
        EXPECT_EQ(outcome.disk.folders, std::vector<std::string>{"SUB"});

        Image otherMedia = early;
        // The first FAT starts at sector 1. Flipping the lowest bit turns each media byte into
        // that of another row, FEh into FFh or FCh into FDh and back, so it is a known byte but
        // belongs to a floppy of another size.
        otherMedia[512] ^= 0x01;
        EXPECT_EQ(ReadImage(otherMedia).reading, DiskReading::NotThisKind);
        Image secondFatDiffers = early;
        // The second FAT follows the first: at byte 1024 with one sector per FAT, at 1536 with
        // two. Its media byte has to agree as well.
        secondFatDiffers[512 + c.sectorsPerFat * 512] ^= 0x01;
        EXPECT_EQ(ReadImage(secondFatDiffers).reading, DiskReading::NotThisKind);
        Image longer = early;
        // The size must match exactly; a single sector more is no longer a known floppy.
        longer.resize(longer.size() + 512);
        EXPECT_EQ(ReadImage(longer).reading, DiskReading::NotThisKind);
    }
}

// ---------------------------------------------------------------- sizes and limits

// A file keeps what its chain holds when its size says more: no more is read
// or allocated than the clusters hold, whatever the entry claims.
TEST(FatImage, KeepsWhatTheChainHoldsWhereTheSizeSaysMore) {
    FatImage made(1440);
    const std::string bytes = PatternBytes(1200, 9);  // three clusters of 512
    made.Put("FILE.TXT", bytes);
    const Image original = made.Bytes();
    const size_t entry = EntryAt(original, "FILE    TXT");
    const size_t chainStart = ClusterOffset(original, FirstCluster(original, "FILE    TXT"));
    // Takes the clusters as neighbours, which holds for the first file on a fresh floppy. The 336
    // bytes after the file's end are included, because a larger size in the entry makes them part
    // of the file.
    const std::string chainBytes(original.begin() + chainStart,
                                 original.begin() + chainStart + 3 * 512);
    ASSERT_EQ(chainBytes.substr(0, 1200), bytes);

    const struct {
        const char* name;
        uint32_t size;
        std::string kept;
    } cases[] = {
        {"the size its bytes have", 1200, bytes},
        {"the size of its whole chain", 1536, chainBytes},
        {"one byte past its chain", 1537, chainBytes},
        {"4 GB", 0xFFFFFFFF, chainBytes},
        {"one byte", 1, bytes.substr(0, 1)},
        {"nothing", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Image image = original;
        // The file's size is the four bytes at 28 of its entry; the chain stays as it was. The
        // rows go to the edge on both sides: 1536 is all the chain holds, 1537 one byte more.
        SetLe(image, entry + 28, 4, c.size);
        const Outcome outcome = ReadImage(image);
        ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
        EXPECT_TRUE(FilesOf(outcome.disk) ==
                    (std::map<std::string, std::string>{{"FILE.TXT", c.kept}}));
        // The count follows the bytes kept, so a claim of 4 GB does not use up the disk's limit of
        // bytes.
        EXPECT_EQ(outcome.disk.bytes, c.kept.size());
    }

    // First cluster 0 means that the file has no chain. The entry still says 1200 bytes, and the
    // file reads as empty instead of being refused.
    Image noClusters = original;
    SetFirstCluster(noClusters, "FILE    TXT", 0);
    const Outcome outcome = ReadImage(noClusters);
    ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
    EXPECT_EQ(FilesOf(outcome.disk), (std::map<std::string, std::string>{{"FILE.TXT", ""}}));
}

// Writes `count` entries of empty files into the root of a FAT16 image whose
// root holds enough entries, after the entries already there.
Image WithEmptyFiles(const Image& original, size_t count) {
    Image image = original;
    const Layout layout = LayoutOf(image);
    // Finds the first entry that starts with a zero byte, which is the end of the folder. The rest
    // of a fresh root is zero too, so the folder still ends properly after the entries added here.
    size_t at = layout.rootOffset;
    while (image[at] != 0) at += 32;
    for (size_t i = 0; i < count; ++i, at += 32) {
        if (at + 32 > layout.rootOffset + layout.rootBytes)
            throw std::runtime_error("root too small");
        char name[32];  // room for any size_t, though i stays under 10,000,000
        // One letter, seven digits and "TXT" make exactly the 11 bytes of an entry's name: 16383
        // becomes "F0016383TXT", which reads as F0016383.TXT.
        std::snprintf(name, sizeof name, "F%07zuTXT", i);
        std::memcpy(&image[at], name, 11);
        // The attribute of an ordinary file. First cluster and size stay zero, so each file is
        // empty and the limit on bytes plays no part in the test.
        image[at + 11] = 0x20;
    }
    return image;
}

TEST(FatImage, ReadsAtMostTheDiskLimitOfFiles) {
    const Image original = FatImage(16384, {"-F", "16", "-r", "16400"}).Bytes();
    // The root must have room for one file more than the limit, or WithEmptyFiles would throw
    // before the reader is asked.
    ASSERT_GE(LayoutOf(original).rootBytes / 32, pc::kDiskMostFiles + 1);

    const Outcome atTheLimit = ReadImage(WithEmptyFiles(original, pc::kDiskMostFiles));
    ASSERT_EQ(atTheLimit.reading, DiskReading::Read) << atTheLimit.problem;
    EXPECT_EQ(atTheLimit.disk.files.size(), pc::kDiskMostFiles);
    // Counting starts at 0, so the last of 16384 files is number 16383: the limit itself is still
    // allowed and nothing is dropped at the end.
    EXPECT_EQ(atTheLimit.disk.files.back().path, "F0016383.TXT");

    const Outcome past = ReadImage(WithEmptyFiles(original, pc::kDiskMostFiles + 1));
    EXPECT_EQ(NameOf(past.reading), std::string("TooLarge"));
    EXPECT_NE(past.problem.find("more than 16384 files"), std::string::npos) << past.problem;
    EXPECT_TRUE(past.disk.files.empty());
}

// Entries that share one 1 MiB chain: a small image that unpacks to many times
// its size, as a bomb would, stops at the disk's limit of bytes.
Image SharingOneChain(const Image& original, size_t count) {
    // Copies the whole entry, with its first cluster and size, and then changes the name. Files
    // may share clusters in this way, while two folders that do so are refused. The entries behind
    // DATA.BIN must be free, as they are overwritten.
    Image image = original;
    const size_t data = EntryAt(image, "DATA    BIN");
    for (size_t i = 1; i < count; ++i) {
        const size_t at = data + 32 * i;
        std::copy(image.begin() + data, image.begin() + data + 32, image.begin() + at);
        char name[32];  // room for any size_t, though i stays under 10,000
        std::snprintf(name, sizeof name, "DATA%04zuBIN", i);
        std::memcpy(&image[at], name, 11);
    }
    return image;
}

TEST(FatImage, ReadsAtMostTheDiskLimitOfBytes) {
    FatImage made(16384, {"-F", "16", "-r", "512"});
    made.Put("DATA.BIN", PatternBytes(1 << 20, 10));
    const Image original = made.Bytes();
    // Each file is 1 MiB, or 1 << 20 bytes, so this many copies reach the limit to the byte and
    // one more goes past it.
    const size_t shares = pc::kDiskMostBytes >> 20;  // 64

    const Outcome atTheLimit = ReadImage(SharingOneChain(original, shares));
    ASSERT_EQ(atTheLimit.reading, DiskReading::Read) << atTheLimit.problem;
    EXPECT_EQ(atTheLimit.disk.bytes, pc::kDiskMostBytes);
    EXPECT_EQ(atTheLimit.disk.files.size(), shares);

    const Outcome outcome = ReadImage(SharingOneChain(original, shares + 1));
    EXPECT_EQ(NameOf(outcome.reading), std::string("TooLarge"));
    EXPECT_NE(outcome.problem.find("more than 64 MiB"), std::string::npos) << outcome.problem;
    EXPECT_EQ(outcome.disk.bytes, 0u);
}

// DOS names a path in 64 characters: folders nest at most 32 deep ("\A\A...").
TEST(FatImage, NestsFoldersAsDeepAsDosCanName) {
    // The last depth allowed and the first one refused.
    for (int depth : {32, 33}) {
        SCOPED_TRACE(depth);
        FatImage made(1440);
        std::string path;
        for (int level = 0; level < depth; ++level) {
            // Builds "A", "A/A" and so on, and makes each folder before the one inside it. At 32
            // levels the path has 32 letters and 31 slashes, and the leading backslash of DOS
            // makes it 64 characters.
            path += (path.empty() ? "" : "/") + std::string("A");
            made.MakeFolder(path);
        }
        made.Put(path + "/END.TXT", "end");
        const Outcome outcome = ReadImage(made.Bytes());
        if (depth == 32) {
            ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
            // With the file's name the path is longer than 64 characters and is still read, so the
            // limit is on the depth of folders and not on the length of a path.
            EXPECT_EQ(FilesOf(outcome.disk),
                      (std::map<std::string, std::string>{{path + "/END.TXT", "end"}}));
            EXPECT_EQ(outcome.disk.folders.size(), 32u);
        } else {
            EXPECT_EQ(NameOf(outcome.reading), std::string("Broken"));
            EXPECT_NE(outcome.problem.find("nest deeper than 32 levels"), std::string::npos)
                << outcome.problem;
        }
    }
}

}  // namespace
