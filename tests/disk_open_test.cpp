// Opening the disk a user names: a folder, an archive or a FAT image told apart
// by what it holds; the disk's top where the menu is; an archive's one floppy
// image; and each disk that cannot be opened named with its reason. Archives
// and images are made by the real tools.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "disks/disk_open.h"
#include "disks/disks_inside.h"
#include "menu/menu_file.h"
#include "pc/disk_names.h"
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
    struct TopCase {
        const char* name;
        std::string top;
        bool menu;
    };
    const TopCase cases[] = {
        {"top.zip", "", true},
        {"deep.zip", "DEEP/DISK1", true},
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
                           "zip -q -X ../own.zip BREVINOR.MNU DISK1.IMA")
                              .c_str()),
              0);
    const struct {
        const char* archive;
        const char* headline;  // of the main menu opened, or the start of the error
        size_t files;          // the disk's files
    } cases[] = {
        {"floppy.zip", "The disk's menu", 1},
        {"floppies.zip//DISK2.IMA", "The second image's menu", 1},  // two images: a set
        {"floppies.zip//disk1.ima", "The disk's menu", 1},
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
    opened = Open(folder.PathOf("floppies.zip"));
    EXPECT_FALSE(opened.ok);
    EXPECT_NE(opened.problem.find("holds 2 disks, DISK1.IMA and DISK2.IMA"), std::string::npos)
        << opened.problem;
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

// A two-floppy set, DISK1/ and DISK2/, as a folder, a zip and a FAT image with
// two folders: each named after "//" opens its own disk; named alone the set
// is refused with its disks; a path the host has is always itself.
TEST(DiskOpening, ASetOfTwoFloppiesOpensTheDiskNamedInsideIt) {
    DiskFolder folder;
    folder.MakeFolder("SET");
    folder.MakeFolder("SET/DISK1");
    folder.MakeFolder("SET/DISK1/SUB");
    folder.MakeFolder("SET/DISK2");
    folder.MakeFolder("SET/NOTES");
    const std::string first = "HEADLINE \"First floppy\"\r\nSELECTION \"Leave\"\r\n";
    const std::string second = "HEADLINE \"Second floppy\"\r\nSELECTION \"Leave\"\r\n";
    folder.Write("SET/DISK1/BREVINOR.MNU", first);
    folder.Write("SET/DISK1/SUB/BREVINOR.MNU",
                 kMenu);  // inside the first disk: part of it
    folder.Write("SET/DISK2/!BREVNOR.1ST", "The second floppy\r\n");
    folder.Write("SET/DISK2/BREVINOR.MNU", second);
    folder.Write("SET/NOTES/README.TXT", "no disk here\r\n");
    Zip(folder, "set.zip", "SET/DISK1 SET/DISK2 SET/NOTES");  // the disks in SET/
    FatImage image(1440, {"-F", "12"});
    for (const char* inner : {"DISK1", "DISK2"}) image.MakeFolder(inner);
    image.Put("DISK1/BREVINOR.MNU", first);
    image.Put("DISK2/BREVINOR.MNU", second);
    // Paths the host has that look like a disk named inside a file.
    folder.MakeFolder("far");
    ASSERT_EQ(
        std::system(("cp '" + folder.PathOf("set.zip") + "' '" + folder.PathOf("far/set.zip") + "'")
                        .c_str()),
        0);
    folder.MakeFolder("dir.zip");
    folder.MakeFolder("dir.zip/DISK2");
    folder.Write("dir.zip/DISK2/BREVINOR.MNU", kMenu);

    const std::string zip = folder.PathOf("set.zip");
    struct NameCase {
        std::string name;
        const char* headline;  // of the main menu opened; null where it is refused
        std::string problem;   // the refusal, where it is refused
        bool memory = true;    // opened from a file, not a host folder
    };
    const NameCase cases[] = {
        {zip + "//SET/DISK1", "First floppy", ""},
        {zip + "//set/disk2", "Second floppy", ""},  // letter case as DOS takes it
        {zip + "///SET/DISK2/", "Second floppy", ""},
        {image.Path() + "//DISK2", "Second floppy", ""},
        {image.Path() + "//disk1", "First floppy", ""},
        {folder.Path() + "//far//set.zip//SET/DISK1", "First floppy", ""},
        {folder.PathOf("dir.zip") + "//DISK2", "The disk's menu", "", false},  // the folder itself
        {zip + "//", "Runtime error 002", ""},  // the archive's top, which holds no menu
        {zip, nullptr,
         zip + ": holds 2 disks, SET/DISK1 and SET/DISK2; name one as " + zip + "//SET/DISK1"},
        {image.Path(), nullptr,
         image.Path() + ": holds 2 disks, DISK1 and DISK2; name one as " + image.Path() +
             "//DISK1"},
        {zip + "//SET/DISK3", nullptr,
         zip + ": holds no disk SET/DISK3; it holds the disks SET/DISK1 and "
               "SET/DISK2"},
        {zip + "//SET/NOTES", nullptr,
         zip + ": holds no disk SET/NOTES; it holds the disks SET/DISK1 and "
               "SET/DISK2"},
        {folder.PathOf("missing.zip") + "//DISK1", nullptr,
         folder.PathOf("missing.zip") + "//DISK1: No such file or directory"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        Opened opened = Open(c.name);
        if (c.headline) {
            ASSERT_TRUE(opened.ok) << opened.problem;
            EXPECT_TRUE(MenuHeadline(opened.settings).starts_with(c.headline))
                << MenuHeadline(opened.settings);
            EXPECT_EQ(opened.settings.disk.name, c.memory ? c.name : "");
            continue;
        }
        EXPECT_FALSE(opened.ok);
        EXPECT_EQ(opened.settings.disk.memory, nullptr);
        EXPECT_EQ(opened.problem, c.problem);
    }

    // The disks each holds, as a collection lists them.
    folder.MakeFolder("ONLY");
    folder.MakeFolder("ONLY/TEXTS");
    folder.Write("ONLY/TEXTS/!BREVNOR.1ST", "an opening text and no menu\r\n");
    Zip(folder, "only.zip", "ONLY");
    const struct {
        std::string name;
        std::vector<std::string> disks;
    } listed[] = {
        {zip, {"SET/DISK1", "SET/DISK2"}},          {image.Path(), {"DISK1", "DISK2"}},
        {folder.PathOf("SET"), {"DISK1", "DISK2"}}, {folder.PathOf("only.zip"), {"ONLY/TEXTS"}},
        {folder.PathOf("SET/DISK1"), {""}},         {folder.PathOf("SET/NOTES"), {}},
    };
    for (const auto& c : listed) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> disks{"stale"};
        std::string problem;
        ASSERT_TRUE(pc::DisksInside(c.name, disks, problem)) << problem;
        EXPECT_EQ(disks, c.disks);
    }
    std::vector<std::string> disks;
    std::string problem;
    EXPECT_FALSE(pc::DisksInside(folder.PathOf("SET/NOTES/README.TXT"), disks, problem));
    EXPECT_EQ(problem, folder.PathOf("SET/NOTES/README.TXT") +
                           ": not a folder, an archive or a FAT disk image");
}

// A folder is a disk's top when it holds the opening text or the main menu by
// name, in any letter case; the printer menu alone, or a disk one folder down,
// does not make one.
TEST(DiskOpening, AFolderIsADiskByTheOpeningTextOrTheMainMenu) {
    const struct {
        const char* name;
        bool mark;
    } names[] = {
        {"brevinor.mnu", true},
        {"BREVINOR.MNU", true},
        {"!Brevnor.1ST", true},
        {"brevinor.lpt", false},
        {"brevnor.1st", false},
        {"brevinor.mn", false},
        {"brevinor.mnu.bak", false},
        {"xbrevinor.mnu", false},
        {"SUB/BREVINOR.MNU", false},
        {"!brevnor.1s", false},
        {"", false},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pc::IsDiskMarkName(c.name), c.mark);
    }

    DiskFolder folder;
    const struct {
        const char* folder;
        const char* file;  // the one file in it, if any
        bool disk;
    } folders[] = {
        {"MENU", "BREVINOR.MNU", true},     {"TEXT", "!brevnor.1St", true},
        {"PRINTER", "brevinor.lpt", false}, {"DEEPER", "SUB/BREVINOR.MNU", false},
        {"HIDDEN", ".brevinor.mnu", false}, {"EMPTY", nullptr, false},
    };
    for (const auto& c : folders) {
        SCOPED_TRACE(c.folder);
        folder.MakeFolder(c.folder);
        if (c.file && std::string(c.file).starts_with("SUB/"))
            folder.MakeFolder(std::string(c.folder) + "/SUB");
        if (c.file) folder.Write(std::string(c.folder) + "/" + c.file, kMenu);
        EXPECT_EQ(pc::FolderHoldsDisk(folder.PathOf(c.folder)), c.disk);
    }
    EXPECT_FALSE(pc::FolderHoldsDisk(folder.PathOf("MISSING")));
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
    struct FailCase {
        std::string name;
        std::string reason;
    };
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
