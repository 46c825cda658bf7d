// Opening the disk a user names: a folder, an archive or a FAT image told apart
// by what it holds; the disk's top where the menu is; an archive's one floppy
// image; and each disk that cannot be opened named with its reason. Archives
// and images are made by the real tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "disks/disk_open.h"
#include "menu/menu_file.h"
#include "support/disk_folder.h"
#include "support/fat_image.h"
#include "support/headless_pc.h"

namespace {

const std::string kMenu = "HEADLINE \"The disk's menu\"\r\nSELECTION \"Leave\"\r\n";

// Zips the files of the folder named, from inside the folder the zip's names
// run from.
void Zip(const DiskFolder& folder, const std::string& zipName, const std::string& names) {
    std::string command = "cd '" + folder.Path() + "' && zip -q -r -X '" + zipName + "' " + names;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

struct Opened {
    bool ok;
    std::string problem;
    pc::MachineSettings settings;
};

Opened Open(const std::string& name) {
    Opened opened{};
    opened.ok = pc::OpenDisk(name, opened.settings, opened.problem);
    return opened;
}

// A menu's headline as the program reads it from the opened disk: the main
// menu's unless another is named.
std::string MenuHeadline(const pc::MachineSettings& settings, const char* menu = "brevinor.mnu") {
    HeadlessPc pc(settings);
    int16_t column = 0, row = 0;
    RunResult result = pc.Run([&] { LoadMenu(menu, column, row); });
    return result.halted ? result.report : std::string(Menu.headline.View());
}

TEST(DiskOpening, TheDiskIsWhereTheMainMenuIs) {
    DiskFolder folder;
    folder.Write("BREVINOR.MNU", kMenu);
    folder.MakeFolder("DEEP");
    folder.MakeFolder("DEEP/DISK1");
    folder.Write("DEEP/DISK1/BREVINOR.MNU", kMenu);
    folder.MakeFolder("TWO");
    folder.MakeFolder("TWO/A");
    folder.MakeFolder("TWO/B");
    folder.Write("TWO/A/BREVINOR.MNU", kMenu);
    folder.Write("TWO/B/BREVINOR.MNU", kMenu);
    Zip(folder, "top.zip", "BREVINOR.MNU");
    Zip(folder, "deep.zip", "DEEP");
    Zip(folder, "two.zip", "TWO");
    struct TopCase { const char* name; std::string top; bool menu; };
    const TopCase cases[] = {
        {"top.zip", "", true},
        {"deep.zip", "DEEP/DISK1", true},
        {"two.zip", "", false},  // two disks: neither is chosen, the top has no menu
    };
    for (const TopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened = Open(folder.PathOf(c.name));
        ASSERT_TRUE(opened.ok) << opened.problem;
        ASSERT_NE(opened.settings.disk.memory, nullptr);
        EXPECT_EQ(opened.settings.disk.top, c.top);
        EXPECT_EQ(opened.settings.disk.name, folder.PathOf(c.name));
        if (c.menu)
            EXPECT_EQ(MenuHeadline(opened.settings), "The disk's menu");
        else
            EXPECT_TRUE(MenuHeadline(opened.settings).starts_with("Runtime error 002"));
    }
    // A folder is looked up where it is, as the current directory was.
    Opened asFolder = Open(folder.PathOf("DEEP/DISK1"));
    ASSERT_TRUE(asFolder.ok);
    EXPECT_EQ(asFolder.settings.disk.memory, nullptr);
    EXPECT_EQ(asFolder.settings.currentDirectory, folder.PathOf("DEEP/DISK1"));
    EXPECT_EQ(MenuHeadline(asFolder.settings), "The disk's menu");
}

// An archive whose top holds no menu opens the one FAT image it holds; with two
// images, or a menu of its own, it is the disk itself.
TEST(DiskOpening, AFloppyImageAndAnArchiveOfOneImageOpenThatImage) {
    FatImage image(1440, {"-F", "12"});
    image.Put("BREVINOR.MNU", kMenu);
    Opened opened = Open(image.Path());
    ASSERT_TRUE(opened.ok) << opened.problem;
    EXPECT_EQ(MenuHeadline(opened.settings), "The disk's menu");

    FatImage second(1440, {"-F", "12"});
    second.Put("BREVINOR.MNU", "HEADLINE \"The second image's menu\"\r\nSELECTION \"Leave\"\r\n");
    DiskFolder folder;
    std::string copy = "cp '" + image.Path() + "' '" + folder.PathOf("DISK1.IMA") + "' && cp '" +
                       second.Path() + "' '" + folder.PathOf("DISK2.IMA") + "'";
    ASSERT_EQ(std::system(copy.c_str()), 0);
    folder.Write("README.TXT", "the disk is in the image\r\n");
    folder.MakeFolder("OWN");
    folder.Write("OWN/BREVINOR.MNU", "HEADLINE \"The archive's menu\"\r\nSELECTION \"Leave\"\r\n");
    Zip(folder, "floppy.zip", "DISK1.IMA README.TXT");
    Zip(folder, "floppies.zip", "DISK1.IMA DISK2.IMA README.TXT");
    ASSERT_EQ(std::system(("cd '" + folder.PathOf("OWN") + "' && cp ../DISK1.IMA . && " +
                           "zip -q -X ../own.zip BREVINOR.MNU DISK1.IMA").c_str()), 0);
    const struct {
        const char* archive;
        const char* headline;  // of the main menu opened, or the start of the error
        size_t files;          // the disk's files
    } cases[] = {
        {"floppy.zip", "The disk's menu", 1},
        {"floppies.zip", "Runtime error 002", 3},  // neither image: the archive, with no menu
        {"own.zip", "The archive's menu", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.archive);
        opened = Open(folder.PathOf(c.archive));
        ASSERT_TRUE(opened.ok) << opened.problem;
        ASSERT_NE(opened.settings.disk.memory, nullptr);
        EXPECT_EQ(opened.settings.disk.memory->files.size(), c.files);
        EXPECT_EQ(opened.settings.disk.top, "");
        EXPECT_TRUE(MenuHeadline(opened.settings).starts_with(c.headline))
            << MenuHeadline(opened.settings);
    }
}

// A disk copied onto an image by mcopy, in a folder of a long name: the
// program opens its files by their long names and by their short ones.
TEST(DiskOpening, AnImageOpensItsFilesByTheirLongAndShortNames) {
    FatImage image(1440);
    image.MakeFolder("My old disk");
    image.Put("My old disk/brevinor.mnu", kMenu);
    image.Put("My old disk/Menu of many things.mnu",
              "HEADLINE \"Many things\"\r\nSELECTION \"Leave\"\r\n");
    Opened opened = Open(image.Path());
    ASSERT_TRUE(opened.ok) << opened.problem;
    EXPECT_EQ(opened.settings.disk.top, "My old disk");
    EXPECT_EQ(MenuHeadline(opened.settings), "The disk's menu");
    for (const char* name : {"Menu of many things.mnu", "MENU OF MANY THINGS.MNU", "MENUOF~1.MNU",
                             ".\\menuof~1.mnu"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MenuHeadline(opened.settings, name), "Many things");
    }
    EXPECT_TRUE(MenuHeadline(opened.settings, "MENUOF~2.MNU").starts_with("Runtime error 002"));
}

TEST(DiskOpening, ADiskThatCannotBeOpenedIsNamedWithItsReason) {
    DiskFolder folder;
    folder.Write("empty.zip", "");
    folder.Write("text.txt", "HEADLINE \"not an archive\"\r\n");
    folder.MakeFifo("fifo");
    // A zip bomb: 100 MB of zeros, a few hundred KiB zipped.
    std::string bomb = "cd '" + folder.Path() + "' && head -c 100000000 /dev/zero > ZEROS && " +
                       "zip -q bomb.zip ZEROS && rm ZEROS";
    ASSERT_EQ(std::system(bomb.c_str()), 0);
    // An image cut inside its menu's clusters.
    FatImage whole(1440, {"-F", "12"});
    whole.Put("BREVINOR.MNU", std::string(3000, 'x'));
    std::string cut = "head -c 18000 '" + whole.Path() + "' > '" + folder.PathOf("cut.img") + "'";
    ASSERT_EQ(std::system(cut.c_str()), 0);
    struct FailCase { std::string name; std::string reason; };
    const FailCase cases[] = {
        {folder.PathOf("missing.zip"), "No such file or directory"},
        {folder.PathOf("empty.zip"), "not a folder, an archive or a FAT disk image"},
        {folder.PathOf("text.txt"), "not a folder, an archive or a FAT disk image"},
        {folder.PathOf("fifo"), "not a folder, an archive or a FAT disk image"},
        {folder.PathOf("bomb.zip"), "holds more than 64 MiB or more than 16384 files"},
        {folder.PathOf("cut.img"), "cut short"},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened = Open(c.name);
        EXPECT_FALSE(opened.ok);
        EXPECT_TRUE(opened.problem.starts_with(c.name + ": ")) << opened.problem;
        EXPECT_NE(opened.problem.find(c.reason), std::string::npos) << opened.problem;
        EXPECT_EQ(opened.settings.disk.memory, nullptr);
    }
}

}  // namespace
