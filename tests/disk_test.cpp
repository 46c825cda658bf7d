// A disk held in memory: how DOS names find its files (case, '\', "..", names
// that would leave the disk), the errors of names that find none, files read
// through the program's own readers, and a file that could not be unpacked.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "menu/menu_file.h"
#include "pc/disk.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "support/headless_pc.h"

namespace {

// Every test builds a fresh disk from these entries through TestDisk. The first asks
// pc::FindOnDisk directly and compares the error and the file found; the other two give the disk
// to a HeadlessPc and run LoadMenu on it, so a failed lookup shows as the exit code of a halted
// run. A non-empty third argument marks an entry that cannot be unpacked, and its text comes back
// in the closing remarks.
pc::MemoryFile File(std::string path, std::string text, std::string unreadable = "") {
    return {std::move(path), std::vector<uint8_t>(text.begin(), text.end()), std::move(unreadable)};
}

// A disk in the folder DISK of an archive, with a file beside it outside the disk.
pc::MountedDisk TestDisk() {
    auto memory = std::make_shared<pc::MemoryDisk>();
    memory->files = {
        File("DISK/BREVINOR.MNU", "HEADLINE \"From memory\"\r\nSELECTION \"Leave\"\r\n"),
        File("DISK/SUB/!A.TXT", "a text\r\n"),
        File("DISK/same.txt", "lower"),
        File("DISK/SAME.TXT", "upper"),
        File("DISK/!OLD.TXT", "",
             "compression method 1 (shrink), which this program cannot unpack"),
        File("OUTSIDE.TXT", "outside"),
    };
    memory->folders = {"DISK", "DISK/SUB", "DISK/EMPTY"};
    return {memory, "DISK", "old.zip"};
}

TEST(MemoryDisk, NamesFindTheirFilesWithinTheDiskOnly) {
    struct LookupCase {
        const char* name;
        DosError error;
        const char* path;  // of the file found
    };
    // The error tells how far a name got: a missing last part gives FileNotFound, a missing folder
    // or a file used as one PathNotFound, and a folder itself AccessDenied.
    // "sub/../../OUTSIDE.TXT" enters SUB, returns to the root and then climbs above it, so it
    // finds nothing although the archive holds that file. "Same.Txt" matches neither spelling
    // exactly and gets the entry listed first.
    const LookupCase cases[] = {
        {"brevinor.mnu", DosError::None, "DISK/BREVINOR.MNU"},
        {"sub\\!a.txt", DosError::None, "DISK/SUB/!A.TXT"},
        {"SUB/./!A.TXT", DosError::None, "DISK/SUB/!A.TXT"},
        {"sub\\..\\BREVINOR.MNU", DosError::None, "DISK/BREVINOR.MNU"},
        {"same.txt", DosError::None, "DISK/same.txt"},
        {"SAME.TXT", DosError::None, "DISK/SAME.TXT"},
        {"Same.Txt", DosError::None, "DISK/same.txt"},
        {"..\\OUTSIDE.TXT", DosError::FileNotFound, nullptr},
        {"sub/../../OUTSIDE.TXT", DosError::FileNotFound, nullptr},
        {"/OUTSIDE.TXT", DosError::FileNotFound, nullptr},
        {"\\DISK\\BREVINOR.MNU", DosError::FileNotFound, nullptr},
        {"C:\\DISK\\BREVINOR.MNU", DosError::FileNotFound, nullptr},
        {"c:BREVINOR.MNU", DosError::FileNotFound, nullptr},
        {"missing.txt", DosError::FileNotFound, nullptr},
        {"nosuch\\a.txt", DosError::PathNotFound, nullptr},
        {"brevinor.mnu\\a.txt", DosError::PathNotFound, nullptr},
        {"sub", DosError::AccessDenied, nullptr},
        {"EMPTY", DosError::AccessDenied, nullptr},
        {".", DosError::AccessDenied, nullptr},
    };
    pc::MountedDisk disk = TestDisk();
    for (const LookupCase& c : cases) {
        SCOPED_TRACE(c.name);
        pc::DiskLookup found = pc::FindOnDisk(disk, c.name);
        EXPECT_EQ(found.error, c.error);
        if (c.path) {
            // Must stop the test on null, since the next check dereferences the file.
            ASSERT_NE(found.file, nullptr);
            EXPECT_EQ(found.file->path, c.path);
        } else {
            EXPECT_EQ(found.file, nullptr);
        }
    }
}

// Names are the same ignoring ASCII's letter case alone, as the memory disk's
// lookup and the host folder's both take them.
TEST(MemoryDisk, NamesIgnoreTheCaseOfAsciiLettersAlone) {
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"BREVINOR.MNU", "brevinor.mnu", true},
        {"!Brevnor.1st", "!BREVNOR.1ST", true},
        {"a.mnu", "a.mnu", true},
        {"", "", true},
        {"a.mnu", "ab.mnu", false},
        {"@.mnu", "`.mnu", false},  // 40h and 60h
        {"[.mnu", "{.mnu", false},
        {"\x90.TXT", "\x82.txt", false},  // 437's E acute
        {"\xC9.TXT", "\xE9.txt", false},  // Latin-1's E acute
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " and " + c.b);
        EXPECT_EQ(pc::SameIgnoringCase(c.a, c.b), c.same);
        EXPECT_EQ(pc::SameIgnoringCase(c.b, c.a), c.same);
    }
}

TEST(MemoryDisk, TheProgramReadsItsFilesAsFromAFolder) {
    HeadlessPc pc({.disk = TestDisk()});
    int16_t column = 0, row = 0;
    RunResult result = pc.Run([&] { LoadMenu("BREVINOR.MNU", column, row); });
    ASSERT_FALSE(result.halted) << result.report;
    EXPECT_EQ(Menu.headline.View(), "From memory");
    EXPECT_EQ(Menu.entryCount, 1);
    EXPECT_EQ(pc::OpenHandleCount(), 0);

    // SUB exists, so only the file is missing (2); "nowhere" is no folder, hence 3 below. The same
    // machine runs again after each halt.
    result = pc.Run([&] { LoadMenu("sub/missing.mnu", column, row); });
    EXPECT_EQ(result.exitCode, 2);
    result = pc.Run([&] { LoadMenu("nowhere/missing.mnu", column, row); });
    EXPECT_EQ(result.exitCode, 3);
}

TEST(MemoryDisk, AFileThatCouldNotBeUnpackedFailsToOpenAndIsNamedAtTheEnd) {
    HeadlessPc pc({.disk = TestDisk()});
    int16_t column = 0, row = 0;
    RunResult result = pc.Run([&] { LoadMenu("!old.txt", column, row); });
    // 5 is the DOS code for access denied: the name is found, but its contents cannot be had.
    EXPECT_EQ(result.exitCode, 5);
    EXPECT_TRUE(result.report.starts_with("Runtime error 005 at ")) << result.report;
    // The remark joins the name as the program asked for it, the archive, the path inside it and
    // the entry's reason.
    EXPECT_EQ(pc::TakeClosingRemarks(),
              std::vector<std::string>{"!old.txt: in old.zip as DISK/!OLD.TXT, compression "
                                       "method 1 (shrink), which this program cannot unpack"});
    EXPECT_EQ(pc::OpenHandleCount(), 0);
}

}  // namespace
