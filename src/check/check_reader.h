#pragma once
// What the disk check reads with: the program's own readers, run one at a time
// on a fresh PC set up with the disk (its folder, or a disk held in memory), and
// the findings they lead to.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "charset/printable_text.h"
#include "pc/file_identity.h"
#include "pc/fixed_string.h"
#include "pc/machine.h"

// One problem of the disk: a file, the line in it (0 for the file as a whole)
// and what goes wrong there.
struct Finding {
    std::string file;
    int64_t line = 0;
    std::string problem;
};

// Runs a reader of the program on a fresh PC set to the disk's folder. Returns 0
// when it came to its end, or the run-time error number that ended it, as the
// user of the disk would see it.
int RunReader(const pc::MachineSettings& disk, const std::function<void()>& reader);

// "Runtime error 002: file not found".
std::string RunTimeErrorText(int errorNumber);

// The same for a file of the disk that did not open, with why the disk holds
// no bytes for it where it is such a file of an archive ("Runtime error 005:
// access denied (encrypted, which this program cannot unpack)").
std::string OpenFailureText(const pc::MachineSettings& disk, std::string_view dosName,
                            int errorNumber);

// The first characters of a line that the checks look at: as many as a menu
// line holds, the longest line the program reads.
constexpr int kLineStartKept = String255::kMax;

// One line as the program reads it, before it is cut to its string's maximum:
// its first characters and the counts of the whole line.
struct FileLine {
    int64_t number = 0;       // the line number an editor shows: an LF alone ends a line there
    std::string_view text;    // its first characters (kLineStartKept unless asked), while visited
    int64_t length = 0;       // all its characters
    int64_t lineFeeds = 0;    // LFs without CR in it: line ends the program does not see
    int64_t editorLines = 1;  // the lines an editor shows for it: an LF at the file's end ends one
};

// Reads the named file of the disk line by line by the program's line reading
// and hands each line to visit as it is read; one line is held at a time. Runs
// under RunReader; a file that cannot be opened or read ends it with its DOS
// error, after the lines read until then.
void ReadFileLines(const std::string& name, const std::function<void(const FileLine&)>& visit);
// The same, with the first `kept` characters of each line in its text.
void ReadFileLines(const std::string& name, int kept,
                   const std::function<void(const FileLine&)>& visit);

// The kinds of finding that can come on any number of lines of a file.
enum class LineProblem : uint8_t {
    LineFeeds,
    Cut,
    ShownWidth,
    OpenHighlight,
    OpenInverse,
    NoKeyword,
    UnquotedHeadline,
    UnquotedStatus,
    PositionNumber,
    Utf8,
    Tab,
};
constexpr int kLineProblems = static_cast<int>(LineProblem::Tab) + 1;

// Of each kind of line problem a file shows this many; one more finding then
// counts the rest, so that the findings stay few however long the file is.
constexpr int kSameProblemShown = 100;

// The findings of one file while its lines are checked.
class FileFindings {
public:
    FileFindings(const std::string& file, std::vector<Finding>& findings)
        : file_(file), findings_(findings) {}
    // A finding of a line, or of the file as a whole at line 0.
    void Report(int64_t line, std::string problem);
    // A finding of a kind that a file can have on many lines.
    void Report(LineProblem kind, int64_t line, std::string problem);
    // Adds a finding for each kind that had more lines than were shown: "... and
    // 5 more lines like line 120, up to line 300", at the first line left out.
    void Close();

private:
    struct LeftOut {
        int shown = 0;
        int64_t lastShown = 0, first = 0, last = 0, count = 0;
    };
    const std::string& file_;
    std::vector<Finding>& findings_;
    LeftOut leftOut_[kLineProblems];
};

// The finding of a line of a file that the line reading does not read as it looks:
// LFs without CR inside it, or more characters than the line's maximum.
void CheckLineReading(const FileLine& line, int maximum, FileFindings& findings);

// The UTF-8 byte-order mark that Notepad and others put before a file's text.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether the text holds a character of more than one byte written in UTF-8.
bool HoldsUtf8(std::string_view text);

// The finding of a text shown on the screen ("the line", "the label") that holds
// characters written in UTF-8 rather than in the code page, with how it shows.
void ReportUtf8(int64_t line, const std::string& what, std::string_view text,
                FileFindings& findings);

// The bytes as the PC shows them in the code page in use, as UTF-8 in double
// quotes, safe for a terminal.
std::string AsShown(std::string_view bytes);

// The disk's files in the folder that a DOS name would be in, as DOS names in
// the same folder ("sub\a.mnu" beside "sub\b.mnu"), by their short names too
// where the disk keeps them; none where the folder is not there.
std::vector<std::string> NamesBeside(const pc::MachineSettings& disk, const std::string& dosName);

// The disk's file that a DOS name opens, relative to the disk's folder (as the
// host names it: the case matched, '\' as '/'); absolute for an absolute name.
std::string DiskFileOf(const pc::MachineSettings& disk, const std::string& dosName);

// The DOS name of the disk's file that a DOS name opens, by the short names of
// its folders and its own, from the disk's top ("LONGFO~1\!CALEN~1.TXT");
// "" where the disk keeps no short names or the name opens nothing.
std::string ShortDosNameOf(const pc::MachineSettings& disk, const std::string& dosName);

// Why a DOS name opens a file outside the disk's folder, which a copy of the
// disk elsewhere does not have there: "the name is absolute", ...; "" when
// the name stays inside.
std::string OutsideTheDisk(const std::string& dosName);

using pc::FileIdentityOf;  // two names of one file give the same key

using pc::Printable;  // the text made safe for a terminal

// A number in decimal, as every finding writes it.
std::string Number(int64_t n);

// The text in double quotes, its control characters and bytes above 126 as \xNN.
std::string Quoted(std::string_view text);
