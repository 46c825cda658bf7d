// The folders a site is written in, opened without following a link in their
// place, and the lock that keeps a second run out of a site's folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "output/site_lock.h"
#include "output/whole_file.h"
#include "support/disk_folder.h"

namespace exporter {
namespace {

bool IsLink(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool IsFolder(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

TEST(OpenFolderAt, NeverOpensThroughALinkAndReplacesOnlyWhatIsNoFolder) {
    enum class There { Nothing, Folder, LinkToFolder, File };
    struct Case {
        const char* name;
        There there;
        FolderOpening how;
        int error;  // 0 where it opens
    };
    const Case cases[] = {
        {"nothing there, as it is", There::Nothing, FolderOpening::Existing, ENOENT},
        {"nothing there, made", There::Nothing, FolderOpening::Made, 0},
        {"a folder, as it is", There::Folder, FolderOpening::Existing, 0},
        {"a folder is kept when replacing", There::Folder, FolderOpening::Replaced, 0},
        {"a link, as it is", There::LinkToFolder, FolderOpening::Existing, ELOOP},
        {"a link is not made over", There::LinkToFolder, FolderOpening::Made, ELOOP},
        {"a link is replaced", There::LinkToFolder, FolderOpening::Replaced, 0},
        {"a file is not made over", There::File, FolderOpening::Made, ENOTDIR},
        {"a file is replaced", There::File, FolderOpening::Replaced, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiskFolder top;
        top.Write("victim/keep.txt", "the user's own");
        top.Write("site/.keep", "");
        if (c.there == There::Folder) top.Write("site/place/mine.txt", "mine");
        if (c.there == There::LinkToFolder) {
            ASSERT_EQ(symlink(top.PathOf("victim").c_str(), top.PathOf("site/place").c_str()), 0);
        }
        if (c.there == There::File) top.Write("site/place", "a file");
        int site = open(top.PathOf("site").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(site, 0);
        errno = 0;
        int fd = OpenFolderAt(site, "place", c.how);
        int error = errno;
        if (c.error) {
            EXPECT_EQ(fd, -1);
            EXPECT_EQ(error, c.error);
        } else {
            ASSERT_GE(fd, 0) << std::strerror(error);
            EXPECT_EQ(WriteWholeFileAt(fd, "new.txt", "new"), 0);
            close(fd);
            EXPECT_TRUE(IsFolder(top.PathOf("site/place")));
            EXPECT_EQ(top.Read("site/place/new.txt"), "new");
        }
        if (c.there == There::Folder) {
            EXPECT_EQ(top.Read("site/place/mine.txt"), "mine");
        }
        if (c.there == There::LinkToFolder && c.error) {
            EXPECT_TRUE(IsLink(top.PathOf("site/place")));
        }
        // Whatever was there, what a link led to is as it was.
        EXPECT_EQ(top.Read("victim/keep.txt"), "the user's own");
        EXPECT_FALSE(top.Exists("victim/new.txt"));
        close(site);
    }
}

TEST(SiteLock, OneRunAtATimeAndNoneLeftBehind) {
    DiskFolder site;
    int folder = open(site.Path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    std::string problem;
    bool busy = true;
    {
        SiteLock first;
        ASSERT_TRUE(first.Take(folder, site.Path(), problem, busy)) << problem;
        EXPECT_FALSE(busy);
        EXPECT_EQ(site.Read(kLockName), std::to_string(getpid()));
        // A second run over the folder is refused at once, and told whose it is.
        SiteLock second;
        EXPECT_FALSE(second.Take(folder, site.Path(), problem, busy));
        EXPECT_TRUE(busy);
        EXPECT_NE(
            problem.find("another brevinor-export (process " + std::to_string(getpid()) + ")"),
            std::string::npos)
            << problem;
    }
    // Given back: the file is gone, and the lock can be taken again.
    EXPECT_FALSE(site.Exists(kLockName));
    {
        SiteLock again;
        EXPECT_TRUE(again.Take(folder, site.Path(), problem, busy)) << problem;
    }
    // The file of a run that was killed holds no lock: it is taken over.
    site.Write(kLockName, "999999");
    {
        SiteLock after;
        EXPECT_TRUE(after.Take(folder, site.Path(), problem, busy)) << problem;
        EXPECT_EQ(site.Read(kLockName), std::to_string(getpid()));
    }
    // A link under the lock's name is taken away, never written through.
    DiskFolder elsewhere;
    elsewhere.Write("victim", "the user's own");
    ASSERT_EQ(symlink(elsewhere.PathOf("victim").c_str(), site.PathOf(kLockName).c_str()), 0);
    {
        SiteLock linked;
        EXPECT_TRUE(linked.Take(folder, site.Path(), problem, busy)) << problem;
        EXPECT_FALSE(IsLink(site.PathOf(kLockName)));
    }
    EXPECT_EQ(elsewhere.Read("victim"), "the user's own");
    close(folder);
}

}  // namespace
}  // namespace exporter
