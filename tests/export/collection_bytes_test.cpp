// The size of a site as the collection tells it: the bytes of its regular
// files, eight folders deep at most, the same however many threads weigh it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "collection/collection_sites.h"
#include "support/disk_folder.h"

namespace exporter {
namespace {

TEST(CollectionBytes, ManyReadersWeighWhatOneWeighs) {
    DiskFolder site;
    uint64_t expected = 0;
    site.Write("index.html", std::string(100, 'i'));
    expected += 100;
    for (int i = 0; i < 20; ++i) {
        const std::string disk = "disk-" + std::to_string(i);
        site.MakeFolder(disk);
        site.Write(disk + "/page.html", std::string(1000 + i, 'p'));
        site.MakeFolder(disk + "/texts");
        site.Write(disk + "/texts/text.html", std::string(7 * i, 't'));
        expected += 1000 + i + 7 * i;
    }
    // A link is no file of the site's, and a folder nine deep is not weighed.
    ASSERT_EQ(symlink("disk-0/page.html", site.PathOf("link").c_str()), 0);
    std::string deep = "disk-3";
    for (int depth = 1; depth <= 8; ++depth) {
        deep += "/d";
        site.MakeFolder(deep);
        site.Write(deep + "/f", std::string(depth, 'd'));
        if (depth < 8) expected += depth;
    }
    for (int readers : {1, 2, 7, 50}) EXPECT_EQ(FolderBytes(site.Path(), readers), expected) << readers;
}

}  // namespace
}  // namespace exporter
