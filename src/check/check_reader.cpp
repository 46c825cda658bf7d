#include "check/check_reader.h"

#include <sys/stat.h>

#include <cstdio>
#include <vector>

#include "platform/dos_files.h"
#include "platform/halt.h"
#include "platform/machine.h"
#include "platform/text_file.h"

namespace {

constexpr char kLineFeed = 10;

struct ErrorName {
    int number;
    const char* name;
};

// The run-time errors that reading a disk can end with.
constexpr ErrorName kErrorNames[] = {
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {103, "file not open"},
    {104, "file not open for input"},
    {152, "drive not ready"},
    {161, "device read fault"},
    {162, "hardware failure"},
    {201, "range check error"},
    {202, "stack overflow error"},
    {203, "heap overflow error"},
};

// The name as the program opens it: held in 80 characters, the first 79 used.
std::string NameUsed(std::string_view dosName) {
    String80 name(dosName);
    return std::string(name.View().substr(0, pc::kFileNameUsed));
}

std::string Number(int64_t n) { return std::to_string(n); }

// Characters that a terminal acts on, or that turn the text after them around
// and so disguise it: C0 controls, DEL, C1 controls, the bidirectional
// embeddings and overrides, and the bidirectional isolates.
struct CharacterRange {
    char32_t first, last;
};
constexpr CharacterRange kEscapedCharacters[] = {
    {0x00, 0x1F}, {0x7F, 0x7F}, {0x80, 0x9F}, {0x202A, 0x202E}, {0x2066, 0x2069},
};

bool IsEscaped(char32_t character) {
    for (const CharacterRange& range : kEscapedCharacters)
        if (character >= range.first && character <= range.last) return true;
    return false;
}

// The length of the well-formed UTF-8 character that the text starts with, and
// the character; 0 when it starts with none (an overlong form, a surrogate, a
// byte out of place).
size_t Utf8CharacterAt(std::string_view text, char32_t& character) {
    auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    const size_t length = lead < 0x80 ? 1
                          : lead >= 0xC2 && lead <= 0xDF ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                          : 0;
    if (length == 0 || text.size() < length) return 0;
    character = length == 1 ? lead : lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        character = character << 6 | (byte(i) & 0x3F);
    }
    constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (character < kLeast[length] || character > 0x10FFFF ||
        (character >= 0xD800 && character <= 0xDFFF))
        return 0;
    return length;
}

// "\x1B" for each byte.
void AppendEscaped(std::string& printable, std::string_view bytes) {
    for (char c : bytes) {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(c));
        printable += escape;
    }
}

std::string HostPathOf(const pc::MachineSettings& disk, std::string_view dosName) {
    pc::SetCurrentDirectory(disk.currentDirectory);
    return pc::ResolveDosName(NameUsed(dosName));
}

const pc::MemoryFile* MemoryFileOf(const pc::MachineSettings& disk, std::string_view dosName) {
    return pc::FindOnDisk(disk.disk, NameUsed(dosName)).file;
}

}  // namespace

int RunReader(const pc::MachineSettings& disk, const std::function<void()>& reader) {
    pc::ResetMachine(disk);
    int errorNumber = 0;
    try {
        reader();
    } catch (const pc::ProgramHalt& halt) {
        errorNumber = halt.exitCode;
    }
    // A reader stopped half-way leaves its file open, as DOS would at the end.
    pc::CloseAllHandles();
    return errorNumber;
}

std::string RunTimeErrorText(int errorNumber) {
    char number[8];
    std::snprintf(number, sizeof number, "%03d", errorNumber % 1000);
    std::string text = std::string("Runtime error ") + number;
    for (const ErrorName& error : kErrorNames)
        if (error.number == errorNumber) return text + ": " + error.name;
    return text;
}

void ReadFileLines(const std::string& name, const std::function<void(const FileLine&)>& visit) {
    uint8_t start[kLineStartKept];
    pc::TextFile file;
    pc::AssignText(file, name);
    pc::CheckIo(pc::ResetText(file));
    bool atEnd = false;
    pc::CheckIo(pc::TextAtEnd(file, atEnd));
    int64_t number = 1;
    while (!atEnd) {
        int kept = 0;
        pc::LineMeasure measure;
        pc::CheckIo(pc::ReadTextLine(file, start, kLineStartKept, kept, measure));
        pc::CheckIo(pc::TextAtEnd(file, atEnd));
        FileLine line;
        line.number = number;
        line.text = {reinterpret_cast<const char*>(start), static_cast<size_t>(kept)};
        line.length = measure.length;
        line.lineFeeds = measure.lineFeeds;
        line.editorLines = 1 + measure.lineFeeds - (atEnd && measure.last == kLineFeed ? 1 : 0);
        visit(line);
        number += line.editorLines;
    }
    pc::CheckIo(pc::CloseText(file));
}

void FileFindings::Report(int64_t line, std::string problem) {
    findings_.push_back({file_, line, std::move(problem)});
}

void FileFindings::Report(LineProblem kind, int64_t line, std::string problem) {
    LeftOut& left = leftOut_[static_cast<int>(kind)];
    if (left.shown < kSameProblemShown) {
        ++left.shown;
        left.lastShown = line;
        Report(line, std::move(problem));
        return;
    }
    if (left.count++ == 0) left.first = line;
    left.last = line;
}

void FileFindings::Close() {
    for (LeftOut& left : leftOut_) {
        if (left.count == 0) continue;
        std::string more = left.count == 1 ? "1 more line" : Number(left.count) + " more lines";
        std::string upTo = left.count == 1 ? "" : ", up to line " + Number(left.last);
        Report(left.first, "... and " + more + " like line " + Number(left.lastShown) + upTo);
        left = LeftOut{};
    }
}

void CheckLineReading(const FileLine& line, int maximum, FileFindings& findings) {
    const std::string size = Number(line.length);
    const std::string cut = line.length > maximum ? ", cut at " + Number(maximum) : "";
    if (line.lineFeeds > 0) {
        int64_t following = line.editorLines - 1;
        std::string problem =
            following > 0
                ? "line ends in LF without CR: the program reads this line and the " +
                      Number(following) + " after it as one line of " + size + " characters" + cut
                : "the last line ends in LF without CR: the program reads the LF as a "
                  "character of the line";
        findings.Report(LineProblem::LineFeeds, line.number, problem);
        return;
    }
    if (line.length > maximum) {
        findings.Report(LineProblem::Cut, line.number,
                        "line of " + size + " characters is cut at " + Number(maximum) +
                            ": the program never reads the rest");
    }
}

std::string DiskFileOf(const pc::MachineSettings& disk, const std::string& dosName) {
    if (disk.disk.memory) {
        const pc::MemoryFile* file = MemoryFileOf(disk, dosName);
        return file ? file->path : NameUsed(dosName);
    }
    std::string path = HostPathOf(disk, dosName);
    std::string prefix = disk.currentDirectory + "/";
    if (path.compare(0, prefix.size(), prefix) == 0) path.erase(0, prefix.size());
    return path;
}

std::string OutsideTheDisk(const std::string& dosName) {
    switch (pc::ReachOf(NameUsed(dosName))) {
    case pc::NameReach::Inside: return "";
    case pc::NameReach::Drive: return "the name has a drive";
    case pc::NameReach::Absolute: return "the name is absolute";
    case pc::NameReach::AboveCurrentDirectory: return "the name climbs above the disk's folder";
    }
    return "";
}

std::string FileIdentityOf(const pc::MachineSettings& disk, const std::string& dosName) {
    if (disk.disk.memory) {
        const pc::MemoryFile* file = MemoryFileOf(disk, dosName);
        return file ? std::to_string(file - disk.disk.memory->files.data()) : "";
    }
    struct stat info;
    if (stat(HostPathOf(disk, dosName).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return "";
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

std::string Printable(std::string_view text, bool highBytesToo) {
    std::string printable;
    while (!text.empty()) {
        char32_t character = 0;
        size_t length = Utf8CharacterAt(text, character);
        // A byte that starts no UTF-8 character is shown by an 8-bit terminal
        // as itself, 0x9B as the control CSI.
        if (length == 0) {
            length = 1;
            character = static_cast<unsigned char>(text[0]);
        }
        if (IsEscaped(character) || (highBytesToo && character > 127))
            AppendEscaped(printable, text.substr(0, length));
        else
            printable += text.substr(0, length);
        text.remove_prefix(length);
    }
    return printable;
}

std::string Quoted(std::string_view text) { return "\"" + Printable(text, true) + "\""; }
