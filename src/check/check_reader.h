#pragma once
// What the disk check reads with: the program's own readers, run one at a time
// on a fresh PC whose current directory is the disk, and the findings they lead to.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// One problem of the disk: a file, the line in it (0 for the file as a whole)
// and what goes wrong there.
struct Finding {
    std::string file;
    int line = 0;
    std::string problem;
};

// Runs a reader of the program on a fresh PC set to the disk's folder. Returns 0
// when it came to its end, or the run-time error number that ended it, as the
// user of the disk would see it.
int RunReader(const std::string& directory, const std::function<void()>& reader);

// "Runtime error 002: file not found".
std::string RunTimeErrorText(int errorNumber);

// The longest line kept whole by ReadFileLines; longer ones are kept to here.
constexpr int kLongestLineRead = 1 << 20;

// One line as the program reads it, before it is cut to its string's maximum.
struct FileLine {
    int number = 0;      // the line number an editor shows: an LF alone ends a line there
    std::string text;    // the whole line, or its first kLongestLineRead characters
    bool longer = false; // the line has more characters than text holds
    int lineFeeds = 0;   // LFs without CR in it: line ends the program does not see
    int editorLines = 1; // the lines an editor shows for it: an LF at the file's end ends one
};

// Reads the named file of the disk line by line by the program's line reading,
// each line whole. Runs under RunReader; a file that cannot be opened or read
// ends it with its DOS error, and the lines read until then are kept.
void ReadFileLines(const std::string& name, std::vector<FileLine>& lines);

// The finding of a line of a file that the line reading does not read as it looks:
// LFs without CR inside it, or more characters than the line's maximum.
void CheckLineReading(const FileLine& line, int maximum, const std::string& file,
                      std::vector<Finding>& findings);

// The disk's file that a DOS name opens, relative to the disk's folder (as the
// host names it: the case matched, '\' as '/'); absolute for an absolute name.
std::string DiskFileOf(const std::string& directory, const std::string& dosName);

// The host file that a DOS name opens, as its device and inode: two names of one
// file give the same key. "" when the name opens no regular file.
std::string FileIdentityOf(const std::string& directory, const std::string& dosName);

// The text with its control characters, and if asked its bytes above 127, shown
// as \xNN, so that nothing of a disk reaches the terminal as a control code.
std::string Printable(std::string_view text, bool highBytesToo);

// The text in double quotes, its control characters and bytes above 126 as \xNN.
std::string Quoted(std::string_view text);
