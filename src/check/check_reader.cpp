/*
 * Runs the program's own reading code on a machine reset for the disk and turns what it meets into
 * findings. A reader goes through RunReader, which makes an input or output error an error number;
 * ReadFileLines works inside such a run and hands over line after line. The checks report into
 * FileFindings, which holds back repeats until Close sums them up. The name helpers each have two
 * ways, one for a disk held in memory and one for a folder of the host. Texts are shown through
 * the code page in use, which is shared state that must be loaded beforehand.
 */
#include "check/check_reader.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "charset/ascii_case.h"
#include "charset/code_page.h"
#include "charset/cp437.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/machine.h"
#include "pc/text_file.h"

namespace {

constexpr char kLineFeed = 10;

// The name as the program opens it: held in 80 characters, the first 79 used.
std::string NameUsed(std::string_view dosName) {
    return std::string(pc::NameUsed(String80(dosName)));
}

}  // namespace

std::string Number(int64_t n) { return std::to_string(n); }

namespace {

// The length of the UTF-8 character of more than one byte that begins at i, or
// 0 where none does: a lead byte and its continuation bytes, no overlong form.
int Utf8CharacterAt(std::string_view text, size_t i) {
    // Tests the bound first, so a character cut off by the end of the text counts as none and
    // nothing past the end is read.
    auto inRange = [&](size_t at, uint8_t low, uint8_t high) {
        return at < text.size() && static_cast<uint8_t>(text[at]) >= low &&
               static_cast<uint8_t>(text[at]) <= high;
    };
    const uint8_t lead = static_cast<uint8_t>(text[i]);
    // Leads 0xC0 and 0xC1 are left out because they could begin nothing but overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) return inRange(i + 1, 0x80, 0xBF) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // After 0xE0 a second byte below 0xA0 would be an overlong form; after 0xED one above 0x9F
        // would be a surrogate.
        uint8_t low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return inRange(i + 1, low, high) && inRange(i + 2, 0x80, 0xBF) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // After 0xF0 a second byte below 0x90 would be overlong; after 0xF4 one above 0x8F would
        // pass U+10FFFF.
        uint8_t low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return inRange(i + 1, low, high) && inRange(i + 2, 0x80, 0xBF) && inRange(i + 3, 0x80, 0xBF)
                   ? 4
                   : 0;
    }
    return 0;
}

// The folder part of a DOS name, its separator included: "sub\" of "sub\a.mnu".
std::string FolderPartOf(std::string_view dosName) {
    size_t end = dosName.find_last_of("\\/");
    return end == std::string_view::npos ? "" : std::string(dosName.substr(0, end + 1));
}

// Sets the current directory before resolving, since a relative name depends on it. The setting
// stays changed after the call.
std::string HostPathOf(const pc::MachineSettings& disk, std::string_view dosName) {
    pc::SetCurrentDirectory(disk.currentDirectory);
    return pc::ResolveDosName(NameUsed(dosName));
}

// The disk's entry for a DOS name, or null where the name finds none; callers test for that.
const pc::MemoryFile* MemoryFileOf(const pc::MachineSettings& disk, std::string_view dosName) {
    return pc::FindOnDisk(disk.disk, NameUsed(dosName)).file;
}

}  // namespace

int RunReader(const pc::MachineSettings& disk, const std::function<void()>& reader) {
    pc::ResetMachine(disk);
    int errorNumber = pc::RunToItsEnd(reader).exitCode;
    // A reader stopped half-way leaves its file open, as DOS would at the end.
    pc::CloseAllHandles();
    return errorNumber;
}

std::string RunTimeErrorText(int errorNumber) {
    char number[8];
    // The remainder keeps the number to three digits, so it fits the buffer: 2 gives "002".
    std::snprintf(number, sizeof number, "%03d", errorNumber % 1000);
    std::string text = std::string("Runtime error ") + number;
    const char* name = pc::RunTimeErrorName(errorNumber);
    return *name ? text + ": " + name : text;
}

std::string OpenFailureText(const pc::MachineSettings& disk, std::string_view dosName,
                            int errorNumber) {
    std::string text = RunTimeErrorText(errorNumber);
    const pc::MemoryFile* file = MemoryFileOf(disk, dosName);
    if (file && !file->unreadable.empty()) text += " (" + file->unreadable + ")";
    return text;
}

void ReadFileLines(const std::string& name, const std::function<void(const FileLine&)>& visit) {
    ReadFileLines(name, kLineStartKept, visit);
}

void ReadFileLines(const std::string& name, int keptMost,
                   const std::function<void(const FileLine&)>& visit) {
    // One buffer serves all lines, so the text a visitor gets is overwritten by the next read; a
    // visitor that keeps it must copy it.
    std::vector<uint8_t> start(static_cast<size_t>(keptMost));
    pc::TextFile file;
    pc::AssignText(file, name);
    pc::CheckIo(pc::ResetText(file));
    bool atEnd = false;
    // Asked before the first read, so an empty file gives no lines at all.
    pc::CheckIo(pc::TextAtEnd(file, atEnd));
    int64_t number = 1;
    while (!atEnd) {
        int kept = 0;
        pc::LineMeasure measure;
        pc::CheckIo(pc::ReadTextLine(file, start.data(), keptMost, kept, measure));
        // Has to follow the read and precede the count of editor lines, which depends on whether
        // this line was the file's last.
        pc::CheckIo(pc::TextAtEnd(file, atEnd));
        FileLine line;
        line.number = number;
        line.text = {reinterpret_cast<const char*>(start.data()), static_cast<size_t>(kept)};
        line.length = measure.length;
        line.lineFeeds = measure.lineFeeds;
        // With "a", LF, "b", CR LF there is one bare LF, so the editor shows 1 + 1 = 2 lines. If
        // the file instead ends right after "a" and LF, that LF opens no further line: 1 + 1 - 1 =
        // 1.
        line.editorLines = 1 + measure.lineFeeds - (atEnd && measure.last == kLineFeed ? 1 : 0);
        visit(line);
        number += line.editorLines;
    }
    pc::CheckIo(pc::CloseText(file));
}

void FileFindings::Report(int64_t line, std::string problem) {
    findings_.push_back({file_, line, std::move(problem)});
}

// Shows the first kSameProblemShown findings of a kind and afterwards just counts, noting the
// first and last line left out. Those are lost unless Close is called once the lines are done.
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
    // Bare LFs come first and end the check, so a line gets one finding at most; a cut is then
    // told within it, where lines are joined.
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
    // A line of exactly the maximum is read whole and gives no finding.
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
    // The slash keeps a neighbour apart: with the folder "/disk", the path "/disk2/a" does not
    // match and stays absolute.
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

std::string Quoted(std::string_view text) { return "\"" + pc::Printable(text, true) + "\""; }

// One well-formed sequence is enough. It is a sign and no proof: the bytes C3 A9 are "é" in UTF-8
// but also two valid characters in code page 437.
bool HoldsUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (Utf8CharacterAt(text, i) > 0) return true;
    return false;
}

// The text appears twice in the message: once with its UTF-8 left whole, as its writer meant it,
// and once byte by byte, as the PC shows it.
void ReportUtf8(int64_t line, const std::string& what, std::string_view text,
                FileFindings& findings) {
    const std::string codePage = "code page " + Number(pc::CurrentCodePage());
    findings.Report(LineProblem::Utf8, line,
                    what + " \"" + pc::Printable(text, false) +
                        "\" is written in UTF-8: the "
                        "disk is shown in " +
                        codePage + ", where it shows as " + AsShown(text) + "; save the file in " +
                        codePage);
}

std::string AsShown(std::string_view bytes) {
    std::string glyphs;
    // Each byte becomes a glyph of its own, so the two bytes of a UTF-8 "é" show as two
    // characters, "├⌐" in code page 437.
    for (char c : bytes) glyphs += pc::Utf8Of(pc::CodePageToUnicode(static_cast<uint8_t>(c)));
    return "\"" + pc::Printable(glyphs, false) + "\"";
}

std::vector<std::string> NamesBeside(const pc::MachineSettings& disk, const std::string& dosName) {
    const std::string folderPart = FolderPartOf(NameUsed(dosName));
    std::vector<std::string> names;
    if (disk.disk.memory) {
        // Builds the folder as the disk's paths spell it, in lower case: the top "DISK1" and the
        // name "sub\a.mnu" give "disk1/sub/".
        std::string folder = disk.disk.top.empty() ? "" : disk.disk.top + "/";
        for (char c : folderPart) folder += c == '\\' ? '/' : c;
        folder = pc::AsciiLowerCase(folder);
        for (const pc::MemoryFile& file : disk.disk.memory->files) {
            const size_t slash = file.path.rfind('/'), shortSlash = file.shortPath.rfind('/');
            const std::string parent =
                slash == std::string::npos ? "" : file.path.substr(0, slash + 1);
            const std::string shortParent =
                shortSlash == std::string::npos ? "" : file.shortPath.substr(0, shortSlash + 1);
            // A file belongs here if its parent matches by the long or the short spelling. The
            // whole parent is compared, so files in deeper folders stay out.
            if (pc::AsciiLowerCase(parent) != folder &&
                (file.shortPath.empty() || pc::AsciiLowerCase(shortParent) != folder))
                continue;
            names.push_back(folderPart + file.path.substr(parent.size()));
            const std::string shortName = file.shortPath.substr(shortParent.size());
            // The short name is added when it differs, so a file whose two names are equal is
            // listed once.
            if (!file.shortPath.empty() && shortName != file.path.substr(parent.size()))
                names.push_back(folderPart + shortName);
        }
        return names;
    }
    std::error_code error;
    std::filesystem::path host(HostPathOf(disk, dosName));
    // With the error code given, a folder that cannot be opened yields an empty iteration instead
    // of an exception, and so no names.
    for (const auto& entry : std::filesystem::directory_iterator(host.parent_path(), error))
        if (entry.is_regular_file(error))
            names.push_back(folderPart + entry.path().filename().string());
    return names;
}

std::string ShortDosNameOf(const pc::MachineSettings& disk, const std::string& dosName) {
    if (!disk.disk.memory) return "";
    const pc::MemoryFile* file = MemoryFileOf(disk, dosName);
    if (!file || file->shortPath.empty()) return "";
    std::string name = file->shortPath;
    // The disk's top is a folder of the image: the name starts below it.
    const std::string& top = disk.disk.top;
    if (!top.empty()) {
        // The top is removed by its number of parts and not by its text, since the short path may
        // spell those folders differently. The top "Long Folder/Sub" has one slash, so two parts
        // go, and "LONGFO~1/SUB/A.TXT" leaves "A.TXT".
        const size_t parts = static_cast<size_t>(std::count(top.begin(), top.end(), '/')) + 1;
        for (size_t i = 0; i < parts; ++i) name.erase(0, name.find('/') + 1);
    }
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}
