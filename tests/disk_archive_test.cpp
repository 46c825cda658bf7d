// Archives read into a disk in memory, each made at test time by the real tool
// (Info-ZIP zip, jlha, 7-Zip, GNU tar, genisoimage; Python's zipfile only for
// names that no tool writes): the files and folders come out with their bytes,
// names that reach outside the disk and links are left out, entries the library
// cannot unpack stay as unreadable files, and bad, huge and crowded archives end
// as their kind of failure with an empty disk, no descriptor left open and no
// temporary file left behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "disks/disk_archive.h"
#include "support/disk_folder.h"
#include "support/process_fds.h"

namespace {

using pc::DiskReading;
using Files = std::map<std::string, std::string>;
using Folders = std::vector<std::string>;

// Runs a shell command; the tools come from scripts/setup.sh, so a missing one
// fails the test like any other failure of the command.
void RunTool(const std::string& command) {
    if (std::system(("(" + command + ") >/dev/null").c_str()) != 0)
        throw std::runtime_error("failed: " + command);
}

// Runs a Python program given on its standard input.
void RunPython(const std::string& program) {
    std::FILE* python = popen("python3 -", "w");
    if (!python) throw std::runtime_error("cannot start python3");
    std::fwrite(program.data(), 1, program.size(), python);
    if (pclose(python) != 0) throw std::runtime_error("failed: python3 " + program);
}

struct Outcome {
    DiskReading reading;
    pc::MemoryDisk disk;
    std::string problem;
};

// Reads the archive, with a temporary folder of its own in TMPDIR, and checks
// that the reading left no descriptor open and no file in that folder.
Outcome ReadLeavingNothing(const std::string& hostPath) {
    DiskFolder temporary;
    const char* before = std::getenv("TMPDIR");
    std::string saved = before ? before : "";
    setenv("TMPDIR", temporary.Path().c_str(), 1);
    const int fds = ProcessFdCount();
    Outcome outcome;
    outcome.reading = pc::ReadArchive(hostPath, outcome.disk, outcome.problem);
    EXPECT_EQ(ProcessFdCount(), fds) << "a descriptor was left open";
    if (before)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(std::filesystem::is_empty(temporary.Path())) << "a temporary file was left";
    return outcome;
}

Files FilesOf(const pc::MemoryDisk& disk) {
    Files files;
    for (const pc::MemoryFile& file : disk.files) {
        EXPECT_EQ(file.unreadable, "") << file.path;
        files[file.path] = std::string(file.bytes.begin(), file.bytes.end());
    }
    return files;
}

Folders SortedFolders(const pc::MemoryDisk& disk) {
    Folders folders = disk.folders;
    std::sort(folders.begin(), folders.end());
    return folders;
}

void ExpectEmptyDisk(const pc::MemoryDisk& disk) {
    EXPECT_TRUE(disk.files.empty());
    EXPECT_TRUE(disk.folders.empty());
    EXPECT_EQ(disk.bytes, 0u);
}

std::string EveryByte() {
    std::string bytes;
    for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    return bytes;
}

// A DOS disk's files: upper-case names, CR LF texts ended by Ctrl-Z, a name
// beginning with '!', a binary file of every byte value, an empty file and
// an empty folder.
const Files kDosFiles = {
    {"BREVINOR.MNU", "HEADLINE \"Main menu\"\r\nSELECTION Leave\r\n"},
    {"README.TXT", "Line one\r\nLine two\r\n\x1a"},
    {"EMPTY.TXT", ""},
    {"TEXTS/!INTRO.TXT", "An {intro}.\r\n"},
    {"TEXTS/MORE/ALLBYTES.BIN", EveryByte()},
};
const Folders kDosFolders = {"EMPTYDIR", "TEXTS", "TEXTS/MORE"};

void WriteDosFiles(const DiskFolder& folder, const std::string& top) {
    for (const auto& [path, bytes] : kDosFiles) folder.Write(top + "/" + path, bytes);
    folder.MakeFolder(top + "/EMPTYDIR");
}

struct ToolCase {
    const char* name;
    const char* archive;
    const char* command;  // run in the folder "SRC" that holds the files; ARC is the archive
};
const ToolCase kToolCases[] = {
    {"Info-ZIP zip", "DISK.ZIP", "zip -q -r ARC ."},
    {"jlha (lzh)", "DISK.LZH", "jlha a ARC BREVINOR.MNU README.TXT EMPTY.TXT TEXTS EMPTYDIR"},
    {"7-Zip", "DISK.7Z", "7zz a -bso0 -bsp0 ARC ."},
    {"tar and gzip", "DISK.TGZ", "tar czf ARC ."},
    {"tar and xz", "DISK.TXZ", "tar cJf ARC ."},
    {"an ISO 9660 image", "DISK.ISO", "genisoimage -quiet -relaxed-filenames -o ARC . 2>/dev/null"},
};

std::string WithArchive(std::string command, const std::string& archive) {
    for (size_t place = command.find("ARC"); place != std::string::npos;
         place = command.find("ARC", place + archive.size()))
        command.replace(place, 3, archive);
    return command;
}

TEST(ArchiveReading, EachToolsArchiveHoldsItsFilesAndFoldersWithTheirBytes) {
    DiskFolder folder;
    WriteDosFiles(folder, "SRC");
    size_t allBytes = 0;
    for (const auto& [path, bytes] : kDosFiles) allBytes += bytes.size();
    for (const ToolCase& c : kToolCases) {
        SCOPED_TRACE(c.name);
        std::string archive = folder.PathOf(c.archive);
        RunTool("cd " + folder.PathOf("SRC") + " && " + WithArchive(c.command, archive));
        Outcome outcome = ReadLeavingNothing(archive);
        ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
        EXPECT_EQ(FilesOf(outcome.disk), kDosFiles);
        EXPECT_EQ(SortedFolders(outcome.disk), kDosFolders);
        EXPECT_EQ(outcome.disk.bytes, allBytes);

        std::string bytes = folder.Read(c.archive);
        pc::MemoryDisk inMemory;
        std::string problem;
        ASSERT_EQ(pc::ReadArchiveBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                       inMemory, problem),
                  DiskReading::Read)
            << problem;
        EXPECT_EQ(FilesOf(inMemory), kDosFiles);
        EXPECT_EQ(SortedFolders(inMemory), kDosFolders);
    }
}

// DOS-made archives name folders with '\'; their names' other bytes are code
// page bytes, kept as they are (here 84h, an a-umlaut in code page 437).
TEST(ArchiveReading, DosNamesKeepTheirBytesAndTheirBackslashesSeparateFolders) {
    DiskFolder folder;
    folder.Write(
        "SRC/\x84"
        "BER.TXT",
        "umlaut\r\n");
    RunTool("cd " + folder.PathOf("SRC") + " && LC_ALL=C zip -q " + folder.PathOf("CP437.ZIP") +
            " *");
    RunPython(
        "import zipfile\n"
        "with zipfile.ZipFile('" +
        folder.PathOf("BACKSL.ZIP") +
        "', 'w') as z:\n"
        "    z.writestr('MENUS\\\\MAIN.MNU', 'main')\n"
        "    z.writestr('MENUS\\\\TEXTS\\\\!A.TXT', 'a')\n");

    Outcome codePage = ReadLeavingNothing(folder.PathOf("CP437.ZIP"));
    ASSERT_EQ(codePage.reading, DiskReading::Read) << codePage.problem;
    EXPECT_EQ(FilesOf(codePage.disk), (Files{{"\x84"
                                              "BER.TXT",
                                              "umlaut\r\n"}}));

    Outcome backslashes = ReadLeavingNothing(folder.PathOf("BACKSL.ZIP"));
    ASSERT_EQ(backslashes.reading, DiskReading::Read) << backslashes.problem;
    EXPECT_EQ(FilesOf(backslashes.disk),
              (Files{{"MENUS/MAIN.MNU", "main"}, {"MENUS/TEXTS/!A.TXT", "a"}}));
    EXPECT_EQ(SortedFolders(backslashes.disk), (Folders{"MENUS", "MENUS/TEXTS"}));
}

struct NameCase {
    const char* entryName;
    bool kept;
    const char* path;
};
const NameCase kNameCases[] = {
    {"README.TXT", true, "README.TXT"},
    {"MENUS\\MAIN.MNU", true, "MENUS/MAIN.MNU"},
    {"./MENUS/MAIN.MNU", true, "MENUS/MAIN.MNU"},
    {".\\MENUS\\MAIN.MNU", true, "MENUS/MAIN.MNU"},
    {"MENUS//./MAIN.MNU", true, "MENUS/MAIN.MNU"},
    {"MENUS/", true, "MENUS"},
    {"MENUS/../README.TXT", true, "README.TXT"},
    {"A/B/../../README.TXT", true, "README.TXT"},
    {"\x84"
     "BER.TXT",
     true,
     "\x84"
     "BER.TXT"},
    {"NAME:WITH.COLON", true, "NAME:WITH.COLON"},
    {"./", true, ""},
    {"..", false, ""},
    {"../README.TXT", false, ""},
    {"..\\README.TXT", false, ""},
    {"MENUS/../../README.TXT", false, ""},
    {"/etc/passwd", false, ""},
    {"\\README.TXT", false, ""},
    {"C:\\README.TXT", false, ""},
    {"c:README.TXT", false, ""},
    {"C:", false, ""},
};

TEST(ArchiveReading, EntryNamesBecomeDiskPathsOrAreLeftOut) {
    for (const NameCase& c : kNameCases) {
        SCOPED_TRACE(c.entryName);
        std::string path = "untouched";
        EXPECT_EQ(pc::ArchiveEntryPath(c.entryName, path), c.kept);
        if (c.kept) {
            EXPECT_EQ(path, c.path);
        }
    }
}

// The same rule in real archives: tar stores absolute and ".." names when told
// to (-P); Python's zipfile writes the drive and backslash names DOS tools did.
TEST(ArchiveReading, NamesThatReachOutsideTheDiskAreLeftOutOfRealArchives) {
    DiskFolder folder;
    folder.Write("SRC/SUB/KEPT.TXT", "kept");
    folder.Write("SRC/UP.TXT", "up");
    folder.Write("ABS.TXT", "absolute");
    RunTool("cd " + folder.PathOf("SRC/SUB") + " && tar cPf " + folder.PathOf("NAMES.TAR") +
            " ./KEPT.TXT ../UP.TXT " + folder.PathOf("ABS.TXT") + " 2>/dev/null");
    RunPython(
        "import zipfile\n"
        "with zipfile.ZipFile('" +
        folder.PathOf("NAMES.ZIP") +
        "', 'w') as z:\n"
        "    for name in ['C:\\\\DRIVE.TXT', 'C:REL.TXT', '\\\\ROOT.TXT', '/ROOT2.TXT',\n"
        "                 'SUB\\\\..\\\\..\\\\CLIMB.TXT', 'SUB\\\\..\\\\BACK.TXT']:\n"
        "        z.writestr(name, name)\n");

    Outcome tar = ReadLeavingNothing(folder.PathOf("NAMES.TAR"));
    ASSERT_EQ(tar.reading, DiskReading::Read) << tar.problem;
    EXPECT_EQ(FilesOf(tar.disk), (Files{{"KEPT.TXT", "kept"}}));

    Outcome zip = ReadLeavingNothing(folder.PathOf("NAMES.ZIP"));
    ASSERT_EQ(zip.reading, DiskReading::Read) << zip.problem;
    EXPECT_EQ(FilesOf(zip.disk), (Files{{"BACK.TXT", "SUB\\..\\BACK.TXT"}}));
    EXPECT_EQ(SortedFolders(zip.disk), Folders{});
}

TEST(ArchiveReading, SymbolicLinksAreLeftOutAndAHardLinkIsTheMemberItNames) {
    DiskFolder folder;
    folder.Write("SRC/REAL.TXT", "real\r\n");
    RunTool("cd " + folder.PathOf("SRC") +
            " && ln -s REAL.TXT LINK.TXT && ln -s /etc/passwd PASSWD && ln REAL.TXT HARD.TXT" +
            " && ln REAL.TXT THIRD.TXT");
    RunTool("cd " + folder.PathOf("SRC") + " && tar cf " + folder.PathOf("LINKS.TAR") +
            " REAL.TXT LINK.TXT PASSWD HARD.TXT THIRD.TXT");
    // cpio's newc keeps the bytes with the last link only; odc with every one.
    for (const char* kind : {"odc", "newc"})
        RunTool(
            "cd " + folder.PathOf("SRC") +
            " && printf 'REAL.TXT\\nLINK.TXT\\nPASSWD\\nHARD.TXT\\nTHIRD.TXT\\n' | cpio -o -H " +
            kind + " > " + folder.PathOf(std::string("LINKS.") + kind) + " 2>/dev/null");
    RunTool("cd " + folder.PathOf("SRC") + " && zip -q -y " + folder.PathOf("LINKS.ZIP") +
            " REAL.TXT LINK.TXT PASSWD");
    const Files linked{
        {"HARD.TXT", "real\r\n"}, {"REAL.TXT", "real\r\n"}, {"THIRD.TXT", "real\r\n"}};
    for (const char* archive : {"LINKS.TAR", "LINKS.odc", "LINKS.newc"}) {
        SCOPED_TRACE(archive);
        Outcome outcome = ReadLeavingNothing(folder.PathOf(archive));
        ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
        EXPECT_EQ(FilesOf(outcome.disk), linked);
        EXPECT_EQ(outcome.disk.bytes, 18u);
    }
    // A link whose member is gone from the archive is no file.
    RunTool("cp " + folder.PathOf("LINKS.TAR") + " " + folder.PathOf("ORPHAN.TAR") +
            " && tar --delete -f " + folder.PathOf("ORPHAN.TAR") + " REAL.TXT");
    Outcome orphan = ReadLeavingNothing(folder.PathOf("ORPHAN.TAR"));
    ASSERT_EQ(orphan.reading, DiskReading::Read) << orphan.problem;
    EXPECT_EQ(FilesOf(orphan.disk), Files{});
    Outcome zip = ReadLeavingNothing(folder.PathOf("LINKS.ZIP"));
    ASSERT_EQ(zip.reading, DiskReading::Read) << zip.problem;
    EXPECT_EQ(FilesOf(zip.disk), (Files{{"REAL.TXT", "real\r\n"}}));
}

// Names that 7z and Joliet keep in UTF-16 and a zip flags as UTF-8 come out in
// UTF-8 as a folder's names do on the host, in the C locale too.
TEST(ArchiveReading, NamesOutsideAsciiComeOutInUtf8) {
    DiskFolder folder;
    folder.Write("SRC/!caf\xC3\xA9.txt", "caf\xC3\xA9\r\n");
    folder.Write("SRC/plain.txt", "plain\r\n");
    RunTool("cd " + folder.PathOf("SRC") + " && 7zz a -bd " + folder.PathOf("NAMES.7Z") + " .");
    RunTool("genisoimage -quiet -J -o " + folder.PathOf("NAMES.ISO") + " " + folder.PathOf("SRC"));
    RunPython("import zipfile\nwith zipfile.ZipFile('" + folder.PathOf("NAMES.ZIP") +
              "', 'w') as z:\n    z.writestr('!caf\\u00e9.txt', 'caf\\u00e9\\r\\n')\n"
              "    z.writestr('plain.txt', 'plain\\r\\n')\n");
    for (const char* archive : {"NAMES.7Z", "NAMES.ISO", "NAMES.ZIP"}) {
        SCOPED_TRACE(archive);
        Outcome outcome = ReadLeavingNothing(folder.PathOf(archive));
        ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
        EXPECT_EQ(FilesOf(outcome.disk),
                  (Files{{"!caf\xC3\xA9.txt", "caf\xC3\xA9\r\n"}, {"plain.txt", "plain\r\n"}}));
    }
}

// Sets the compression method of the zip's first entry, in its local header and
// in its central directory record, as an archiver of the 1980s would have.
void SetFirstZipMethod(const DiskFolder& folder, const std::string& name, uint16_t method) {
    std::string zip = folder.Read(name);
    size_t central = zip.find("PK\x01\x02");
    if (zip.compare(0, 4, "PK\x03\x04") != 0 || central == std::string::npos)
        throw std::runtime_error("not a zip: " + name);
    for (size_t field : {size_t{8}, central + 10}) {
        zip[field] = static_cast<char>(method & 0xFF);
        zip[field + 1] = static_cast<char>(method >> 8);
    }
    folder.Write(name, zip);
}

struct UnpackCase {
    const char* name;
    const char* command;  // run in SRC; makes ARC with OLD.TXT first
    int patchedMethod;    // -1: none
    const char* reason;
};
const UnpackCase kUnpackCases[] = {
    {"shrink", "zip -q -0 ARC OLD.TXT NEW.TXT", 1,
     "compression method 1 (shrinking), which this program cannot unpack"},
    {"implode", "zip -q -0 ARC OLD.TXT NEW.TXT", 6,
     "compression method 6 (imploded), which this program cannot unpack"},
    {"encrypted", "zip -q -P secret ARC OLD.TXT && zip -q ARC NEW.TXT", -1,
     "encrypted, which this program cannot unpack"},
};

TEST(ArchiveReading, AnEntryTheLibraryCannotUnpackIsKeptWithoutBytesAndWithTheReason) {
    DiskFolder folder;
    folder.Write("SRC/OLD.TXT", "packed in 1989\r\n");
    folder.Write("SRC/NEW.TXT", "packed later\r\n");
    for (const UnpackCase& c : kUnpackCases) {
        SCOPED_TRACE(c.name);
        std::string name = std::string(c.name) + ".ZIP";
        RunTool("cd " + folder.PathOf("SRC") + " && " +
                WithArchive(c.command, folder.PathOf(name)));
        if (c.patchedMethod >= 0) SetFirstZipMethod(folder, name, c.patchedMethod);
        Outcome outcome = ReadLeavingNothing(folder.PathOf(name));
        ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
        ASSERT_EQ(outcome.disk.files.size(), 2u);
        const pc::MemoryFile& old = outcome.disk.files[0];
        EXPECT_EQ(old.path, "OLD.TXT");
        EXPECT_TRUE(old.bytes.empty());
        EXPECT_EQ(old.unreadable, c.reason);
        const pc::MemoryFile& later = outcome.disk.files[1];
        EXPECT_EQ(std::string(later.bytes.begin(), later.bytes.end()), "packed later\r\n");
        EXPECT_EQ(later.unreadable, "");
        EXPECT_EQ(outcome.disk.bytes, later.bytes.size());
    }
}

// The library's words as they reach the reason: the zip reader's method turned
// round; anything not quite that form, to its very end, passed on whole.
TEST(ArchiveReading, TheReasonNamesAZipMethodOnlyWhenTheWordsHaveItsForm) {
    const std::string cannot = ", which this program cannot unpack";
    const struct {
        const char* words;
        const char* reason;  // before ", which this program cannot unpack"
    } cases[] = {
        {"Unsupported ZIP compression method (1: shrinking)", "compression method 1 (shrinking)"},
        {"compression method (12: bzip2) and more", "compression method 12 (bzip2)"},
        {"compression method (3: )", "compression method 3 ()"},
        {"compression method (x: y) then compression method (6: imploded)",
         "compression method 6 (imploded)"},
        {"compression method (", "compression method ("},
        {"compression method (7", "compression method (7"},
        {"compression method (7:", "compression method (7:"},
        {"compression method (7: never closed", "compression method (7: never closed"},
        {"compression method (: none)", "compression method (: none)"},
        {"compression method (7:none)", "compression method (7:none)"},
        {"Encrypted file is unsupported", "Encrypted file is unsupported"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(pc::UnpackReason(c.words), c.reason + cannot);
    }
}

// An archive may hold a name twice (tar -r appends a newer copy): the later
// entry wins. A name that is a folder of the disk is never a file as well.
TEST(ArchiveReading, TheLaterEntryOfANameWinsAndAFolderOutranksAFile) {
    DiskFolder folder;
    std::string archive = folder.PathOf("TWICE.TAR");
    folder.Write("SRC/A.TXT", "first, and longer\r\n");
    folder.Write("SRC/X", "a file");
    RunTool("cd " + folder.PathOf("SRC") + " && tar cf " + archive + " A.TXT X");
    folder.Write("SRC/A.TXT", "second\r\n");
    folder.Remove("SRC/X");
    folder.Write("SRC/X/Y.TXT", "in the folder");
    RunTool("cd " + folder.PathOf("SRC") + " && tar rf " + archive + " A.TXT X");

    Outcome outcome = ReadLeavingNothing(archive);
    ASSERT_EQ(outcome.reading, DiskReading::Read) << outcome.problem;
    EXPECT_EQ(FilesOf(outcome.disk),
              (Files{{"A.TXT", "second\r\n"}, {"X/Y.TXT", "in the folder"}}));
    EXPECT_EQ(SortedFolders(outcome.disk), Folders{"X"});
    EXPECT_EQ(outcome.disk.bytes, std::string("second\r\nin the folder").size());
}

struct BadCase {
    const char* name;
    const char* command;  // run in the test's folder; makes BAD
    DiskReading reading;
    const char* problem;  // a part of it
};
const BadCase kBadCases[] = {
    {"an empty file", ": > BAD", DiskReading::NotThisKind, ""},
    {"a text file", "printf 'A text\\r\\nof two lines\\r\\n\\032' > BAD", DiskReading::NotThisKind,
     ""},
    {"a compressed text file", "printf 'A text\\r\\n' | gzip -c > BAD", DiskReading::NotThisKind,
     ""},
    // An mtree manifest names host files; read, it would take their bytes.
    {"an mtree manifest", "printf '#mtree\\nPASSWD type=file contents=/etc/passwd\\n' > BAD",
     DiskReading::NotThisKind, ""},
    {"a folder", "mkdir BAD", DiskReading::NotThisKind, ""},
    {"a missing file", "true", DiskReading::Broken, "cannot open "},
    {"a zip cut in half", "head -c $(($(stat -c %s GOOD.ZIP) / 2)) GOOD.ZIP > BAD",
     DiskReading::Broken, "the zip archive is truncated"},
    {"a zip cut in its first header", "head -c 20 GOOD.ZIP > BAD", DiskReading::Broken,
     "the zip archive is truncated"},
    {"a tar.gz cut in half", "head -c $(($(stat -c %s GOOD.TGZ) / 2)) GOOD.TGZ > BAD",
     DiskReading::Broken, " archive is truncated"},
    {"a tar cut in half", "head -c $(($(stat -c %s GOOD.TAR) / 2)) GOOD.TAR > BAD",
     DiskReading::Broken, "the tar archive is truncated"},
    // A 7z keeps its header at its end: cut, it ends before the header.
    {"a 7z cut in half", "head -c $(($(stat -c %s GOOD.7Z) / 2)) GOOD.7Z > BAD",
     DiskReading::Broken, "the 7z archive is truncated"},
    // Four bytes of the first entry's deflated data overwritten.
    {"a zip with damaged data",
     "cp GOOD.ZIP BAD && printf 'XXXX' | dd of=BAD bs=1 seek=1000 conv=notrunc 2>/dev/null",
     DiskReading::Broken, "the zip archive is damaged: "},
};

TEST(ArchiveReading, BadInputEndsAsItsKindWithAnEmptyDisk) {
    DiskFolder folder;
    folder.Write("SRC/README.TXT", NumberedLines(2000));
    folder.Write("SRC/MORE.TXT", NumberedLines(2000, 20));
    RunTool("cd " + folder.PathOf("SRC") + " && zip -q ../GOOD.ZIP README.TXT MORE.TXT");
    RunTool("cd " + folder.PathOf("SRC") + " && tar czf ../GOOD.TGZ README.TXT MORE.TXT");
    RunTool("cd " + folder.PathOf("SRC") + " && tar cf ../GOOD.TAR README.TXT MORE.TXT");
    RunTool("cd " + folder.PathOf("SRC") + " && 7zz a -bso0 -bsp0 ../GOOD.7Z README.TXT MORE.TXT");
    for (const BadCase& c : kBadCases) {
        SCOPED_TRACE(c.name);
        RunTool("cd " + folder.Path() + " && rm -rf BAD && " + c.command);
        Outcome outcome = ReadLeavingNothing(folder.PathOf("BAD"));
        EXPECT_EQ(outcome.reading, c.reading) << outcome.problem;
        EXPECT_NE(outcome.problem.find(c.problem), std::string::npos) << outcome.problem;
        if (c.reading == DiskReading::NotThisKind) {
            EXPECT_EQ(outcome.problem, "");
        }
        ExpectEmptyDisk(outcome.disk);
    }
}

// VmHWM and VmRSS of this process, in KiB.
long StatusKib(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    return -1;
}

// Starts a new peak of resident memory from what is resident now.
bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// 100 MB of zeros packs into 100 KB: the reading stops at the limit, having
// held no more than the limit, however large the header says the entry is.
TEST(ArchiveReading, AZipBombIsTooLargeAndStopsAtTheLimit) {
    DiskFolder folder;
    RunTool("cd " + folder.Path() + " && head -c 100000000 /dev/zero > ZEROS.BIN && " +
            "zip -q BOMB.ZIP ZEROS.BIN && rm ZEROS.BIN");
    ASSERT_TRUE(ResetPeakMemory());
    const long residentBefore = StatusKib("VmRSS");
    Outcome outcome = ReadLeavingNothing(folder.PathOf("BOMB.ZIP"));
    const long growth = StatusKib("VmHWM") - residentBefore;
    EXPECT_EQ(outcome.reading, DiskReading::TooLarge);
    ExpectEmptyDisk(outcome.disk);
    EXPECT_LT(growth, 96L << 10) << "KiB at the peak";
}

struct LimitCase {
    const char* name;
    const char* command;  // run in SRC, which holds HALF1, HALF2 (32 MiB each) and ONE
    DiskReading reading;
};
const LimitCase kByteLimitCases[] = {
    {"64 MiB in two files", "tar cf ../ARC.TAR HALF1 HALF2", DiskReading::Read},
    {"one byte more", "tar cf ../ARC.TAR HALF1 HALF2 ONE", DiskReading::TooLarge},
    // The bytes of an entry that gives way to a later one were unpacked too.
    {"32 MiB given three times",
     "tar cf ../ARC.TAR HALF1 && tar rf ../ARC.TAR HALF1 && tar rf ../ARC.TAR HALF1",
     DiskReading::TooLarge},
};

TEST(ArchiveReading, UnpackedBytesCountAgainstTheLimitAcrossEntries) {
    DiskFolder folder;
    RunTool("mkdir " + folder.PathOf("SRC") + " && cd " + folder.PathOf("SRC") +
            " && head -c 33554432 /dev/zero > HALF1 && head -c 33554432 /dev/zero > HALF2 && " +
            "printf x > ONE");
    for (const LimitCase& c : kByteLimitCases) {
        SCOPED_TRACE(c.name);
        RunTool("cd " + folder.PathOf("SRC") + " && rm -f ../ARC.TAR && " + c.command);
        Outcome outcome = ReadLeavingNothing(folder.PathOf("ARC.TAR"));
        EXPECT_EQ(outcome.reading, c.reading) << outcome.problem;
        if (c.reading == DiskReading::Read) {
            EXPECT_EQ(outcome.disk.bytes, pc::kDiskMostBytes);
        } else {
            ExpectEmptyDisk(outcome.disk);
        }
    }
}

// Files and folders count together, the folders that hold the files too; a
// name the archive holds twice counts once. SUB holds 16,384 empty files, MORE
// another 3,616.
const LimitCase kEntryLimitCases[] = {
    {"16,384 files", "tar cf ../ARC.TAR -C SUB .", DiskReading::Read},
    {"16,383 files in a folder", "tar cf ../ARC.TAR -T ../IN_A_FOLDER", DiskReading::Read},
    {"16,384 files in a folder", "tar cf ../ARC.TAR SUB", DiskReading::TooLarge},
    // A name given again (an update appended) is still one file of the disk.
    {"16,384 files, one of them twice",
     "tar cf ../ARC.TAR -C SUB . && tar rf ../ARC.TAR -C SUB ./F08000", DiskReading::Read},
    {"20,000 files", "tar cf ../ARC.TAR -C SUB . -C ../MORE .", DiskReading::TooLarge},
};

TEST(ArchiveReading, MoreFilesAndFoldersThanTheDiskHoldsAreTooLarge) {
    DiskFolder folder;
    std::string inAFolder;
    for (size_t n = 1; n <= 20000; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "F%05zu", n);
        bool inSub = n <= pc::kDiskMostFiles;
        folder.Write(std::string(inSub ? "SRC/SUB/" : "SRC/MORE/") + name, "");
        if (n < pc::kDiskMostFiles) inAFolder += std::string("SUB/") + name + "\n";
    }
    folder.Write("IN_A_FOLDER", inAFolder);
    for (const LimitCase& c : kEntryLimitCases) {
        SCOPED_TRACE(c.name);
        RunTool("cd " + folder.PathOf("SRC") + " && rm -f ../ARC.TAR && " + c.command);
        Outcome outcome = ReadLeavingNothing(folder.PathOf("ARC.TAR"));
        EXPECT_EQ(outcome.reading, c.reading) << outcome.problem;
        if (c.reading == DiskReading::Read) {
            EXPECT_EQ(outcome.disk.files.size() + outcome.disk.folders.size(), pc::kDiskMostFiles);
        } else {
            ExpectEmptyDisk(outcome.disk);
        }
    }
}

}  // namespace
