// The entries of a shelf: the same whether its archives and images are looked
// into by one reader or by many at once, each set of floppies in one image an
// entry for each of its disks, in the order of their paths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collection/collection_entries.h"
#include "support/disk_folder.h"
#include "support/fat_image.h"

namespace exporter {
namespace {

// An image holding the disks of the names, each as a folder of its own with a
// menu (one disk at its top where there is a single name "").
std::string ImageOf(const std::vector<std::string>& disks) {
    FatImage image(360);
    for (const std::string& disk : disks) {
        if (!disk.empty()) image.MakeFolder(disk);
        image.Put((disk.empty() ? "" : disk + "/") + "BREVINOR.MNU",
                  "HEADLINE \"" + disk + "\"\r\nSELECTION \"Leave\"\r\n");
    }
    std::vector<uint8_t> bytes = image.Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// Each entry as one line: its path below the shelf, from, the archive it is
// in, and what it is.
std::vector<std::string> Lines(const DiskFolder& shelf, int readers) {
    std::vector<CollectionEntry> entries;
    std::string problem;
    EXPECT_TRUE(ListCollection(shelf.Path(), "", entries, problem, readers)) << problem;
    std::vector<std::string> lines;
    const size_t top = shelf.Path().size() + 1;
    for (const CollectionEntry& entry : entries)
        lines.push_back(entry.path.substr(top) + " | " + entry.from + " | " +
                        (entry.archive.empty() ? "" : entry.archive.substr(top)) + " | " +
                        (entry.folder ? "folder" : "file") + " | " + entry.skipped);
    return lines;
}

TEST(CollectionShelf, ManyReadersFindTheEntriesOneFinds) {
    DiskFolder shelf;
    const std::string one = ImageOf({""}), two = ImageOf({"DISK1", "DISK2"}),
                      three = ImageOf({"A", "B", "C"});
    // Sets and single disks mixed, so that a set's disks put in another
    // entry's place show.
    for (int i = 0; i < 12; ++i) {
        const std::string number = std::to_string(10 + i);
        shelf.Write("image-" + number + ".img", i % 3 == 0 ? one : i % 3 == 1 ? two : three);
    }
    shelf.Write("broken.img", two.substr(0, 2000));
    shelf.Write("not-a-disk.txt", "papers\r\n");
    shelf.MakeFolder("folder");
    shelf.Write("folder/BREVINOR.MNU", "SELECTION \"Leave\"\r\n");

    const std::vector<std::string> alone = Lines(shelf, 1);
    // 4 single images, 4 sets of two, 4 of three, and the other three entries.
    ASSERT_EQ(alone.size(), 4u + 8u + 12u + 3u);
    EXPECT_EQ(alone[0], "broken.img | broken.img |  | file | ");
    EXPECT_EQ(alone[1], "folder | folder |  | folder | ");
    EXPECT_EQ(alone[2], "image-10.img | image-10.img |  | file | ");
    EXPECT_EQ(alone[3], "image-11.img//DISK1 | image-11.img/DISK1 | image-11.img | file | ");
    EXPECT_EQ(alone[4], "image-11.img//DISK2 | image-11.img/DISK2 | image-11.img | file | ");
    EXPECT_EQ(alone[7], "image-12.img//C | image-12.img/C | image-12.img | file | ");
    for (int readers : {2, 5, 16, 100}) EXPECT_EQ(Lines(shelf, readers), alone) << readers;
}

}  // namespace
}  // namespace exporter
