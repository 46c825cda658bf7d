// A disk's export called as a function, as the command and the collection's
// workers call it: what it writes, what it says failed, and the kind of each
// error it ends with.
#include "site/disk_export.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "output/site_record.h"
#include "support/disk_folder.h"
#include "support/fat_image.h"

namespace exporter {
namespace {

// A small disk: the opening text, a main menu with a text and a text that is
// missing, and a printer menu whose entries all print.
void WriteSmallDisk(const DiskFolder& disk) {
    disk.WriteLines("!brevnor.1st", "Welcome\n");
    disk.WriteLines("brevinor.mnu",
                    "HEADLINE \"Main\"\nSELECTION \"One\" !one.txt\n"
                    "SELECTION \"Gone\" !gone.txt\n");
    disk.WriteLines("!one.txt", "One\n");
    disk.WriteLines("brevinor.lpt", "HEADLINE \"Print on\"\nSELECTION \" LPT1 \"\n");
}

// No pagefind: each test says what it expects of the search itself.
class DiskExport : public ::testing::Test {
protected:
    void SetUp() override { setenv("BREVINOR_PAGEFIND", "/nonexistent/pagefind", 1); }
    void TearDown() override { unsetenv("BREVINOR_PAGEFIND"); }
    DiskFolder disk, site;
};

int FilesIn(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') ++count;
    return count;
}

TEST_F(DiskExport, WritesEveryPageAndListsTheTargetsThatDoNotOpen) {
    WriteSmallDisk(disk);
    DiskExportRequest request{.disk = disk.Path(), .folder = site.PathOf("out")};
    DiskExportResult result = ExportDisk(request);
    ASSERT_EQ(result.error, DiskExportError::None) << result.problem;
    EXPECT_TRUE(site.Exists("out/index.html"));
    EXPECT_TRUE(site.Exists("out/menu-brevinor.mnu.html"));
    EXPECT_TRUE(site.Exists("out/text-one.txt.html"));
    EXPECT_TRUE(site.Exists("out/text-gone.txt.html"));  // the page says why
    // Every page it counts is a file of the site, besides the style, the script,
    // the icon and the list of the site's problems.
    EXPECT_EQ(result.pagesWritten + 4, FilesIn(site.PathOf("out")));
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].target, "!gone.txt (brevinor.mnu entry 2)");
    EXPECT_EQ(result.failures[0].reason.rfind("Runtime error 002", 0), 0u)
        << result.failures[0].reason;
    EXPECT_EQ(
        ReadSiteProblems(AT_FDCWD, site.PathOf("out")),
        std::vector<std::string>{result.failures[0].target + ": " + result.failures[0].reason});
    // Without a pagefind the pages have no box, and the result says why.
    EXPECT_NE(result.searchOff.find("BREVINOR_PAGEFIND names no program"), std::string::npos);
    EXPECT_EQ(site.Read("out/index.html").find("brevinor-search"), std::string::npos);
}

TEST_F(DiskExport, ADiskOfACollectionSearchesTheIndexAboveIt) {
    WriteSmallDisk(disk);
    DiskExportResult result =
        ExportDisk({.disk = disk.Path(), .folder = site.PathOf("out"), .inCollection = true});
    ASSERT_EQ(result.error, DiskExportError::None) << result.problem;
    EXPECT_EQ(result.searchOff, "");  // no pagefind is looked for
    EXPECT_NE(site.Read("out/text-one.txt.html").find("data-bundle=\"../pagefind/\""),
              std::string::npos);
    EXPECT_TRUE(site.Exists("out/brevinor-search.js"));
}

TEST_F(DiskExport, EachErrorHasItsKind) {
    WriteSmallDisk(disk);
    site.Write("junk.bin", std::string(1000, 'x'));
    site.Write("a-file", "not a folder");
    struct Case {
        const char* name;
        DiskExportRequest request;
        DiskExportError error;
        pc::DiskOpenError diskError;
        const char* said;
    };
    const Case cases[] = {
        {"a disk that is not there",
         {.disk = site.PathOf("missing"), .folder = site.PathOf("o1")},
         DiskExportError::Disk,
         pc::DiskOpenError::Unreadable,
         "No such file or directory"},
        {"a file that is no disk",
         {.disk = site.PathOf("junk.bin"), .folder = site.PathOf("o2")},
         DiskExportError::Disk,
         pc::DiskOpenError::NotADisk,
         "not a folder, an archive or a FAT disk image"},
        {"a code page iconv does not know",
         {.disk = disk.Path(), .folder = site.PathOf("o3"), .codePage = 65000},
         DiskExportError::CodePage,
         pc::DiskOpenError::None,
         "65000"},
        {"the program asked for where its files are not",
         {.disk = disk.Path(),
          .folder = site.PathOf("o4"),
          .program = true,
          .programFiles = site.PathOf("junk.bin")},
         DiskExportError::NoProgram,
         pc::DiskOpenError::None,
         "holds no build of the program"},
        {"a site folder that is a file",
         {.disk = disk.Path(), .folder = site.PathOf("a-file")},
         DiskExportError::Folder,
         pc::DiskOpenError::None,
         "a-file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DiskExportResult result = ExportDisk(c.request);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.diskError, c.diskError);
        EXPECT_NE(result.problem.find(c.said), std::string::npos) << result.problem;
        EXPECT_EQ(result.pagesWritten, 0);
    }
    EXPECT_EQ(site.Read("a-file"), "not a folder");
    EXPECT_FALSE(site.Exists("o4"));  // refused before the folder is made
}

TEST_F(DiskExport, RefusesToReplaceWhatItDidNotWriteUnlessForced) {
    WriteSmallDisk(disk);
    site.Write("out/index.html", "the user's own page");
    DiskExportResult refused = ExportDisk({.disk = disk.Path(), .folder = site.PathOf("out")});
    EXPECT_EQ(refused.error, DiskExportError::Foreign);
    EXPECT_NE(refused.problem.find("index.html"), std::string::npos) << refused.problem;
    EXPECT_EQ(site.Read("out/index.html"), "the user's own page");
    EXPECT_FALSE(site.Exists("out/menu-brevinor.mnu.html"));  // nothing written before the refusal

    DiskExportResult forced =
        ExportDisk({.disk = disk.Path(), .folder = site.PathOf("out"), .force = true});
    EXPECT_EQ(forced.error, DiskExportError::None) << forced.problem;
    EXPECT_NE(site.Read("out/index.html"), "the user's own page");
}

TEST_F(DiskExport, AgainOverItsOwnSiteItTakesAwayWhatTheDiskNoLongerHas) {
    WriteSmallDisk(disk);
    ASSERT_EQ(ExportDisk({.disk = disk.Path(), .folder = site.PathOf("out")}).error,
              DiskExportError::None);
    disk.WriteLines("brevinor.mnu", "HEADLINE \"Main\"\nSELECTION \"Gone\" !gone.txt\n");
    DiskExportResult again = ExportDisk({.disk = disk.Path(), .folder = site.PathOf("out")});
    ASSERT_EQ(again.error, DiskExportError::None) << again.problem;
    EXPECT_FALSE(site.Exists("out/text-one.txt.html"));
    EXPECT_TRUE(site.Exists("out/text-gone.txt.html"));
}

// The files of a build of the program for a web browser, as make web leaves them.
void WriteProgramFiles(const DiskFolder& program) {
    program.Write("brevinor.js", "var Module;");
    program.Write("brevinor.wasm", std::string("\0asm\1\0\0\0", 8));
    program.Write("brevinor-page.js", "// the page");
    program.Write("index.html",
                  "<!DOCTYPE html>\n<html>\n<head>\n<title>brevinor</title>\n"
                  "</head>\n<body>\n<script src=\"brevinor.js\"></script>\n"
                  "</body>\n</html>\n");
}

TEST_F(DiskExport, TheProgramInTheSiteRunsTheSitesCopyOfTheDiskAndGoesWithoutIt) {
    WriteSmallDisk(disk);
    disk.Write("sub/!deep.txt", "Deep\r\n");
    DiskFolder program;
    WriteProgramFiles(program);
    // The site inside the disk's folder: the disk's copy leaves it out.
    const std::string folder = disk.PathOf("site");
    for (int run = 0; run < 2; ++run) {
        DiskExportResult result = ExportDisk({.disk = disk.Path(),
                                              .folder = folder,
                                              .program = true,
                                              .programFiles = program.Path()});
        ASSERT_EQ(result.error, DiskExportError::None) << result.problem;
    }
    EXPECT_EQ(disk.Read("site/program/brevinor.wasm"), program.Read("brevinor.wasm"));
    EXPECT_EQ(disk.Read("site/program/index.html"), program.Read("index.html"));
    EXPECT_EQ(disk.Read("site/program/disk/!one.txt"), disk.Read("!one.txt"));
    EXPECT_EQ(disk.Read("site/program/disk/sub/!deep.txt"), "Deep\r\n");
    EXPECT_FALSE(disk.Exists("site/program/disk/site"));
    const std::string list = disk.Read("site/program/disk.json");
    EXPECT_NE(list.find("\"sub/!deep.txt\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"codePage\": 437"), std::string::npos) << list;
    // The page is the program's own, its files in the program's folder, the disk
    // named to open at once.
    const std::string page = disk.Read("site/program.html");
    EXPECT_NE(page.find("<head>\n<base href=\"program/\">"), std::string::npos) << page;
    EXPECT_NE(page.find("<body data-disk=\"disk.json\">"), std::string::npos) << page;
    EXPECT_NE(disk.Read("site/index.html").find("<a href=\"program.html\">Run the program</a>"),
              std::string::npos);
    EXPECT_EQ(disk.Read("site/text-one.txt.html").find("program.html"), std::string::npos);
    // The record knows every file, so that an export without the program takes
    // them away, and the folders they leave empty.
    const std::string record = disk.Read(std::string("site/") + kRecordName);
    for (const char* name : {"program.html", "program/brevinor.wasm", "program/disk.json",
                             "program/disk/sub/!deep.txt"})
        EXPECT_NE(record.find(std::string(" ") + name + "\n"), std::string::npos) << name;
    DiskExportResult without = ExportDisk({.disk = disk.Path(), .folder = folder});
    ASSERT_EQ(without.error, DiskExportError::None) << without.problem;
    EXPECT_FALSE(disk.Exists("site/program.html"));
    EXPECT_FALSE(disk.Exists("site/program"));
    EXPECT_EQ(disk.Read("site/index.html").find("program.html"), std::string::npos);
}

// A disk named through links, as a user may name it: an image, and the
// installed program's files that are links (a packager's) are copied as the
// files they lead to.
TEST_F(DiskExport, TheProgramsCopyOfADiskImageIsTheImageThroughItsLink) {
    FatImage image(360);
    image.Put("BREVNOR.1ST", "Welcome\r\n");
    image.Put("BREVINOR.MNU", "HEADLINE \"Main\"\r\nSELECTION \"One\" !ONE.TXT\r\n");
    image.Put("!ONE.TXT", "One\r\n");
    DiskFolder program, elsewhere;
    WriteProgramFiles(program);
    elsewhere.Write("brevinor.wasm", program.Read("brevinor.wasm"));
    program.Remove("brevinor.wasm");
    ASSERT_EQ(symlink(elsewhere.PathOf("brevinor.wasm").c_str(),
                      program.PathOf("brevinor.wasm").c_str()),
              0);
    ASSERT_EQ(symlink(image.Path().c_str(), disk.PathOf("floppy.img").c_str()), 0);
    DiskExportResult result = ExportDisk({.disk = disk.PathOf("floppy.img"),
                                          .folder = site.PathOf("out"),
                                          .program = true,
                                          .programFiles = program.Path()});
    ASSERT_EQ(result.error, DiskExportError::None) << result.problem;
    const std::vector<uint8_t> bytes = image.Bytes();
    EXPECT_EQ(site.Read("out/program/disk/floppy.img"), std::string(bytes.begin(), bytes.end()));
    EXPECT_EQ(site.Read("out/program/brevinor.wasm"), elsewhere.Read("brevinor.wasm"));
    const std::string list = site.Read("out/program/disk.json");
    EXPECT_NE(list.find("\"open\": \"floppy.img\""), std::string::npos) << list;
    EXPECT_NE(list.find("\"files\": [\n  \"floppy.img\"\n]"), std::string::npos) << list;
}

}  // namespace
}  // namespace exporter
