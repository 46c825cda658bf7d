#include "check/disk_check.h"

#include <algorithm>
#include <map>

#include "charset/ascii_case.h"
#include "check/menu_check.h"
#include "check/text_check.h"
#include "pc/disk_names.h"
#include "pc/dos_files.h"

namespace {

constexpr char kTextMark = '!';

enum class FileKind { Text, Menu };

// One way from a file to another: a menu's entry, or F1 in a text.
struct Opening {
    int to;
    int64_t line;  // the entry's line; 0 for F1
};

struct DiskFile {
    FileKind kind;
    std::string name;  // the DOS name it was first opened by
    std::string file;  // the disk's file, as findings name it
    std::vector<MenuTarget> targets;
    std::vector<Opening> openings;
    bool anyKeyword = true;  // a menu with a line of one of the four keywords
};

// A finding of a file that is not there, and the name that opens it.
struct MissingFile {
    size_t finding;
    std::string name;
};

struct DiskWalk {
    pc::MachineSettings disk;
    std::vector<DiskFile> files;       // in the order the walk reached them
    std::map<std::string, int> known;  // kind and host file -> index in files
    int printerMenu = -1;
    std::vector<Finding> findings;
    std::vector<MissingFile> missing;
};

constexpr int kFileNotFound = 2;

// Opens a file as the program would and checks it the first time. Returns its
// index, or -1 and the run-time error that opening it ends the program with.
int Visit(DiskWalk& walk, FileKind kind, const std::string& name, bool printerMenu,
          int& errorNumber) {
    errorNumber = 0;
    std::string identity = FileIdentityOf(walk.disk, name);
    std::string key = (kind == FileKind::Text ? "text " : "menu ") + identity;
    if (!identity.empty()) {
        auto known = walk.known.find(key);
        if (known != walk.known.end()) return known->second;
    }
    DiskFile file{kind, name, DiskFileOf(walk.disk, name), {}, {}};
    MenuRead read;
    errorNumber = kind == FileKind::Text
                      ? CheckTextFile(walk.disk, name, file.file, walk.findings)
                      : CheckMenuFile(walk.disk, name, file.file, printerMenu, walk.findings, read);
    file.targets = std::move(read.targets);
    file.anyKeyword = kind == FileKind::Text || read.anyKeyword;
    if (errorNumber != 0) return -1;
    int index = static_cast<int>(walk.files.size());
    walk.files.push_back(std::move(file));
    if (!identity.empty()) walk.known[key] = index;
    return index;
}

// One of the three files the program opens by its fixed name; a run-time error
// there is a finding of the file as a whole.
int VisitFixedFile(DiskWalk& walk, FileKind kind, const char* name, bool printerMenu,
                   const char* what, const char* consequence) {
    int errorNumber = 0;
    int index = Visit(walk, kind, name, printerMenu, errorNumber);
    if (index < 0) {
        if (errorNumber == kFileNotFound) walk.missing.push_back({walk.findings.size(), name});
        walk.findings.push_back({DiskFileOf(walk.disk, name), 0,
                                 std::string(what) + ": " +
                                     OpenFailureText(walk.disk, name, errorNumber) + "; " +
                                     consequence});
    }
    return index;
}

std::string EntryOpens(const MenuTarget& target) {
    if (target.hidden)
        return "with CR LF line ends entry " + std::to_string(target.entry) + " would open " +
               Quoted(target.target);
    return "entry " + std::to_string(target.entry) + " opens " + Quoted(target.target);
}

// A menu target whose file has no line of a menu: most likely a text named
// without its "!", which the program opens as a menu without entries.
void ReportTextAsMenu(DiskWalk& walk, int index, const MenuTarget& target, int to) {
    if (walk.files[to].anyKeyword) return;
    walk.findings.push_back(
        {walk.files[index].file, target.line,
         EntryOpens(target) +
             " as a menu, but the file has no HEADLINE, "
             "SELECTION, STATUS or POSITION line: the program shows an empty box; "
             "a text's name begins with \"!\" (name the file and the target " +
             Quoted("!" + target.target) + ")"});
}

// A target that opens a file outside the disk's folder works here, if at all,
// but not on a copy of the disk.
void ReportOutsideTheDisk(DiskWalk& walk, int index, const MenuTarget& target) {
    std::string why = OutsideTheDisk(target.target);
    if (why.empty()) return;
    walk.findings.push_back({walk.files[index].file, target.line,
                             EntryOpens(target) + ", outside the disk: " + why +
                                 "; a copy of the disk elsewhere opens another file there, or "
                                 "none"});
}

// A name of more than DOS's 8.3 opens in a folder of the host and on an image
// that keeps long names, but a DOS PC, or an image without them, has no such
// name: on an image, its short name is the one that opens everywhere.
void ReportLongName(DiskWalk& walk, int index, const MenuTarget& target) {
    if (!OutsideTheDisk(target.target).empty() || pc::IsShortDosName(target.target)) return;
    std::string problem = EntryOpens(target) +
                          ", which is not a DOS name of 8.3 characters (up to 8, a dot and up "
                          "to 3): it opens in a folder and on FAT images with long names, but "
                          "not on a DOS PC or on an image without them";
    const std::string shortName = ShortDosNameOf(walk.disk, target.target);
    if (!shortName.empty()) problem += "; on this image its short name is " + Quoted(shortName);
    walk.findings.push_back({walk.files[index].file, target.line, problem});
}

// Follows what a file opens: a text opens the printer menu with F1, a menu the
// target of each entry.
void Follow(DiskWalk& walk, int index) {
    if (walk.files[index].kind == FileKind::Text) {
        if (walk.printerMenu >= 0) walk.files[index].openings.push_back({walk.printerMenu, 0});
        return;
    }
    const std::vector<MenuTarget> targets = walk.files[index].targets;
    for (const MenuTarget& target : targets) {
        ReportOutsideTheDisk(walk, index, target);
        FileKind kind = target.target[0] == kTextMark ? FileKind::Text : FileKind::Menu;
        int errorNumber = 0;
        int to = Visit(walk, kind, target.target, false, errorNumber);
        if (to >= 0) {
            if (kind == FileKind::Menu) ReportTextAsMenu(walk, index, target, to);
            if (!target.hidden) walk.files[index].openings.push_back({to, target.line});
        } else {
            if (errorNumber == kFileNotFound)
                walk.missing.push_back({walk.findings.size(), target.target});
            walk.findings.push_back({walk.files[index].file, target.line,
                                     EntryOpens(target) + ": " +
                                         OpenFailureText(walk.disk, target.target, errorNumber)});
        }
        ReportLongName(walk, index, target);
    }
}

// Two names this close are taken for one mistyped: a typo or two, or the same
// name with another extension ("brevinor.prn" for "brevinor.lpt").
constexpr int kMostTypos = 2;

std::string StemOf(const std::string& name) { return name.substr(0, name.rfind('.')); }

// What a name is to the program: a text (it begins with "!"), the main menu or
// the printer menu (their fixed names), or any other menu.
enum class NameRole { Text, MainMenu, PrinterMenu, Menu };

NameRole RoleOf(const std::string& lowerCaseName) {
    if (!lowerCaseName.empty() && lowerCaseName[0] == kTextMark) return NameRole::Text;
    if (lowerCaseName == pc::kMainMenuName) return NameRole::MainMenu;
    if (lowerCaseName == pc::kPrinterMenuName) return NameRole::PrinterMenu;
    return NameRole::Menu;
}

std::string ExtensionOf(const std::string& name) {
    size_t dot = name.rfind('.');
    size_t slash = name.find_last_of("\\/");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    return name.substr(dot);
}

// A file of the same kind as the one wanted: the same extension, or a name the
// program could open in its place. A menu's name may stand for the main menu
// or the printer menu, mistyped, but the main menu's name is never the printer
// menu's, nor a text's a menu's.
bool IsSameKind(const std::string& wanted, const std::string& found) {
    std::string extension = ExtensionOf(wanted);
    if (!extension.empty() && extension == ExtensionOf(found)) return true;
    NameRole want = RoleOf(wanted), have = RoleOf(found);
    bool fixedMenu = want == NameRole::MainMenu || want == NameRole::PrinterMenu;
    return want == have || (have == NameRole::Menu && fixedMenu);
}

bool IsNearMiss(const std::string& wanted, const std::string& found) {
    std::string a = pc::AsciiLowerCase(wanted), b = pc::AsciiLowerCase(found);
    return a != b && IsSameKind(a, b) &&
           (EditDistance(a, b) <= kMostTypos || StemOf(a) == StemOf(b));
}

// For each file that is not there, the file beside it of the same kind that
// nothing on the disk opens and whose name is a near miss: "did you mean".
void ReportNearMisses(DiskWalk& walk) {
    for (const MissingFile& missing : walk.missing) {
        std::string nearest;
        int nearestDistance = 0;
        for (const std::string& name : NamesBeside(walk.disk, missing.name)) {
            std::string identity = FileIdentityOf(walk.disk, name);
            if (walk.known.count("text " + identity) || walk.known.count("menu " + identity))
                continue;
            if (!IsNearMiss(missing.name, name)) continue;
            int distance = EditDistance(pc::AsciiLowerCase(missing.name), pc::AsciiLowerCase(name));
            if (nearest.empty() || distance < nearestDistance) {
                nearest = name;
                nearestDistance = distance;
            }
        }
        if (!nearest.empty())
            walk.findings[missing.finding].problem +=
                "; did you mean " + Quoted(nearest) + ", which nothing opens?";
    }
}

// A step of the walk along the openings: a file, and how many of its openings
// have been taken.
struct Step {
    int file;
    size_t taken;
};

// A round of more files than this is shown by its first and last few.
constexpr size_t kRoundShown = 8, kRoundEnds = 3;

// The path from path[from] round to it again: each of its files opens the next.
void ReportCycle(DiskWalk& walk, const std::vector<Step>& path, size_t from) {
    std::vector<std::string> round{Quoted(walk.files[path[from].file].name)};
    const Opening* lastEntry = nullptr;
    int lastEntryFile = -1;
    for (size_t k = from; k < path.size(); ++k) {
        const Opening& opening = walk.files[path[k].file].openings[path[k].taken - 1];
        round.push_back((opening.line == 0 ? "F1 > " : "") + Quoted(walk.files[opening.to].name));
        if (opening.line > 0) {
            lastEntry = &opening;
            lastEntryFile = path[k].file;
        }
    }
    // Every round passes through a menu's entry: a text opens only the printer menu.
    if (!lastEntry) return;
    if (round.size() > kRoundShown) {
        size_t left = round.size() - 2 * kRoundEnds;
        round.erase(round.begin() + kRoundEnds, round.end() - kRoundEnds);
        round.insert(round.begin() + kRoundEnds, "(" + std::to_string(left) + " more)");
    }
    std::string shown;
    for (const std::string& step : round) shown += (shown.empty() ? "" : " > ") + step;
    walk.findings.push_back({walk.files[lastEntryFile].file, lastEntry->line,
                             "the menus open each other in a cycle: " + shown +
                                 "; each round nests one more menu, until the program ends "
                                 "with a run-time error"});
}

// Finds the cycles of openings, each one once, by a depth-first walk that keeps
// its path on a list of its own rather than on the call stack.
void ReportCycles(DiskWalk& walk) {
    enum State : uint8_t { Unseen, OnPath, Done };
    std::vector<State> state(walk.files.size(), Unseen);
    for (size_t root = 0; root < walk.files.size(); ++root) {
        if (state[root] != Unseen) continue;
        std::vector<Step> path{{static_cast<int>(root), 0}};
        state[root] = OnPath;
        while (!path.empty()) {
            Step& step = path.back();
            const std::vector<Opening>& openings = walk.files[step.file].openings;
            if (step.taken == openings.size()) {
                state[step.file] = Done;
                path.pop_back();
                continue;
            }
            int to = openings[step.taken++].to;
            if (state[to] == Unseen) {
                state[to] = OnPath;
                path.push_back({to, 0});
            } else if (state[to] == OnPath) {
                size_t from = 0;
                while (path[from].file != to) ++from;
                ReportCycle(walk, path, from);
            }
        }
    }
}

// Findings file by file, in the order the walk reached the files, and by line.
void SortFindings(DiskWalk& walk) {
    std::map<std::string, size_t> order;
    for (const char* root : {pc::kOpeningTextName, pc::kMainMenuName, pc::kPrinterMenuName})
        order.emplace(DiskFileOf(walk.disk, root), order.size());
    for (const DiskFile& file : walk.files) order.emplace(file.file, order.size());
    std::stable_sort(walk.findings.begin(), walk.findings.end(),
                     [&order](const Finding& a, const Finding& b) {
                         size_t orderA = order.at(a.file), orderB = order.at(b.file);
                         return orderA != orderB ? orderA < orderB : a.line < b.line;
                     });
}

}  // namespace

std::vector<Finding> CheckDisk(const pc::MachineSettings& disk) {
    DiskWalk walk;
    walk.disk = disk;
    VisitFixedFile(walk, FileKind::Text, pc::kOpeningTextName, false, "the opening text",
                   "the program ends at its start");
    VisitFixedFile(walk, FileKind::Menu, pc::kMainMenuName, false, "the main menu",
                   "the program ends after the opening text");
    walk.printerMenu = VisitFixedFile(walk, FileKind::Menu, pc::kPrinterMenuName, true,
                                      "the printer menu", "F1 in any text ends the program");
    // The walk reaches new files as it follows the ones it has.
    for (size_t i = 0; i < walk.files.size(); ++i) Follow(walk, static_cast<int>(i));
    ReportCycles(walk);
    ReportNearMisses(walk);
    SortFindings(walk);
    return walk.findings;
}

std::string FormatFinding(const Finding& finding) {
    // A file's name reaches the terminal too; its UTF-8 characters stay as the
    // host spells them, for editors to open the file, but no control.
    std::string file = Printable(finding.file, false);
    if (finding.line == 0) return file + ": " + finding.problem;
    return file + ":" + std::to_string(finding.line) + ": " + finding.problem;
}
