// brevinor's command line: the options, their errors, --help and --version, and
// a DISK that cannot be opened, all before the terminal is touched.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "support/disk_folder.h"

namespace {

// What one run of the command wrote on its two streams.
struct Captured {
    int status;
    std::string out, err;
};
// Runs the command on two in-memory streams instead of the process's own, so a test can compare
// the exact bytes of each.
Captured RunCommand(const std::vector<std::string>& arguments) {
    char* outText = nullptr;
    char* errText = nullptr;
    size_t outSize = 0, errSize = 0;
    std::FILE* out = open_memstream(&outText, &outSize);
    std::FILE* err = open_memstream(&errText, &errSize);
    int status = RunBrevinorCommand(arguments, out, err);
    // A memory stream sets its pointer and size only on a flush or a close, so both streams are
    // closed before the texts are read. The buffers then belong to the caller and are released
    // with free, after the strings have copied them.
    std::fclose(out);
    std::fclose(err);
    Captured captured{status, std::string(outText, outSize), std::string(errText, errSize)};
    std::free(outText);
    std::free(errText);
    return captured;
}

TEST(CommandLine, OptionsAndTheDiskAreRead) {
    struct ParseCase {
        const char* name;
        std::vector<std::string> arguments;
        pc::DisplayChoice display;
        int codePage;
        std::string disk;
    };
    using pc::DisplayChoice;
    const ParseCase cases[] = {
        {"nothing: the current folder", {}, DisplayChoice::Automatic, 0, ""},
        {"a disk", {"old.zip"}, DisplayChoice::Automatic, 0, "old.zip"},
        {"options before and after",
         {"--mono", "old.zip", "--codepage", "866"},
         DisplayChoice::Monochrome,
         866,
         "old.zip"},
        {"the value after =", {"--codepage=850", "--color"}, DisplayChoice::Colour, 850, ""},
        {"the last display wins", {"--color", "--mono"}, DisplayChoice::Monochrome, 0, ""},
        {"-- ends the options", {"--", "--mono"}, DisplayChoice::Automatic, 0, "--mono"},
        {"a lone - is a disk", {"-"}, DisplayChoice::Automatic, 0, "-"},
    };
    // The test relies on codePage being an empty optional when no --codepage was given:
    // value_or(0) turns that into the 0 in the rows. A row therefore cannot tell a missing option
    // from a value of 0.
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new CommandLine for each row, so an option read in one row cannot carry over into the
        // next.
        CommandLine line;
        std::string problem;
        ASSERT_TRUE(ParseCommandLine(c.arguments, line, problem)) << problem;
        EXPECT_EQ(line.display, c.display);
        EXPECT_EQ(line.codePage.value_or(0), c.codePage);
        EXPECT_EQ(line.disk, c.disk);
    }
}

TEST(CommandLine, UsageErrorsNameTheProblemAndExitWith2) {
    struct ErrorCase {
        std::vector<std::string> arguments;
        const char* problem;
    };
    const ErrorCase cases[] = {
        {{"--bogus"}, "brevinor: unknown option --bogus\n"},
        {{"-x", "disk"}, "brevinor: unknown option -x\n"},
        {{"a.zip", "b.zip"}, "brevinor: one DISK at most\n"},
        {{"--codepage"}, "brevinor: option --codepage needs a value\n"},
        {{"--codepage", "cp850"},
         "brevinor: --codepage takes the number of a code page, such as 850, not \"cp850\"\n"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.problem);
        Captured run = RunCommand(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        // A usage error is exactly two lines, the problem and then the usage line, with nothing on
        // standard output.
        EXPECT_EQ(run.err, c.problem + UsageLine() + "\n");
    }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
    Captured help = RunCommand({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"usage: brevinor [OPTION]... [DISK]", "--codepage N", "--mono",
                             "BREVINOR_LPT1", "BREVINOR_CODEPAGE", "Exit status", "66"})
        EXPECT_NE(help.out.find(part), std::string::npos) << part;
    EXPECT_EQ(help.err, "");
    Captured version = RunCommand({"-V"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("brevinor ") + BREVINOR_VERSION + "\n");
}

TEST(CommandLine, ADiskThatCannotBeOpenedIsNamedWithItsReason) {
    DiskFolder folder;
    // Two files with different contents and one name that is never written: the missing name fails
    // with the system's reason, while the other two exist and are refused for what they hold.
    folder.Write("plain.txt", "just a text\r\n");
    folder.Write("empty", "");
    struct DiskCase {
        std::string disk;
        std::string reason;
    };
    const DiskCase cases[] = {
        {folder.PathOf("missing.zip"), "No such file or directory"},
        {folder.PathOf("plain.txt"), "not a folder, an archive or a FAT disk image"},
        {folder.PathOf("empty"), "not a folder, an archive or a FAT disk image"},
    };
    // A name is written out with nothing in it that a terminal would act on.
    Captured title = RunCommand({"\x1b]0;owned\x07.zip"});
    EXPECT_EQ(title.status, 66);
    // Only the control bytes are spelled out: 0x1B becomes the four characters \x1B and 0x07
    // becomes \x07, while ]0;owned passes unchanged.
    EXPECT_EQ(title.err, "brevinor: \\x1B]0;owned\\x07.zip: No such file or directory\n");
    // The literal is split because a hex escape takes as many hex digits as follow, so \x9b2J in
    // one piece would take the 2 as well. The leading -- makes this an option, which shows that
    // usage errors spell out control bytes too.
    Captured csi =
        RunCommand({"--\x9b"
                    "2J"});
    EXPECT_EQ(csi.status, 2);
    EXPECT_EQ(csi.err, "brevinor: unknown option --\\x9B2J\n" + UsageLine() + "\n");
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.disk);
        Captured run = RunCommand({c.disk});
        EXPECT_EQ(run.status, 66);
        // One line alone: unlike status 2, status 66 does not print the usage line.
        EXPECT_EQ(run.err, "brevinor: " + c.disk + ": " + c.reason + "\n");
    }
}

}  // namespace
