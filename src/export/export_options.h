#pragma once
// brevinor-export's options as one table, and what follows from it: the one
// reading of the command line for a disk and for a collection, the option list
// of --help, the man page's OPTIONS and the words the bash completion offers.
#include <cstdint>
#include <string>
#include <vector>

#include "site/disk_export.h"

namespace exporter {

// What a run does, as its options choose it: a DISK unless --collection,
// --name-of or --list is given before any "--".
enum class ExportMode { Disk, Collection, NameOf, List };

// The modes an option goes with, as a set of bits.
constexpr unsigned ModeBit(ExportMode mode) { return 1u << static_cast<unsigned>(mode); }
constexpr unsigned kEveryMode = ModeBit(ExportMode::Disk) | ModeBit(ExportMode::Collection) |
                                ModeBit(ExportMode::NameOf) | ModeBit(ExportMode::List);

enum class OptionName {
    Output,
    Mono,
    CodePage,
    Force,
    Pagefind,
    Program,
    ProgramFiles,
    InCollection,
    Collection,
    Jobs,
    MaxSiteSize,
    CatalogueOnly,
    EachCopy,
    NameOf,
    List,
    Null,
    Help,
    Version,
};

struct ExportOption {
    OptionName name;
    const char* longName;  // without its "--"
    char shortName;        // '\0' where it has none
    const char* argument;  // what it takes ("N", "DIR ENTRY": a value a word); "" for nothing
    unsigned modes;        // the ModeBits it goes with
    const char* help;      // --help's description, its lines apart by '\n'
    const char* manual;    // the man page's description, lines of mdoc
};

extern const std::vector<ExportOption> kExportOptions;

// Everything a command line can say, whichever the mode.
struct ExportCommandLine {
    ExportMode mode = ExportMode::Disk;
    std::string disk;                         // DISK
    std::string folder;                       // -o: FOLDER, or a collection's SITE
    std::string collection;                   // the DIR of --collection, --name-of or --list
    std::string entry;                        // the ENTRY of --name-of
    std::string pagefind;                     // "" to look for one
    std::string programFiles;                 // --program-files; "" to look for them
    int codePage = 0;                         // 0 for the settings'
    int jobs = 0;                             // 0 for one a core
    uint64_t mostSiteBytes = kMostSiteBytes;  // --max-site-size
    bool mono = false, force = false, inCollection = false, catalogueOnly = false;
    bool program = false;   // --program: the program itself in the site
    bool eachCopy = false;  // --each-copy: no copies of a disk share a site
    bool null = false;      // --list's fields each ending with a NUL byte
};

enum class CommandLineReading { Run, Help, Version, Bad };

// Reads the arguments (the program's name left out), GNU style: "--" ends the
// options everywhere, a value as "--opt VALUE", "--opt=VALUE" or "-oVALUE".
// -h and -V win wherever they stand, unless a bad argument comes before them.
// Bad, with the problem in a few words, for an unknown option, a missing or bad
// value, an option the mode has no use for, or a missing or extra DISK.
CommandLineReading ReadExportCommandLine(const std::vector<std::string>& arguments,
                                         ExportCommandLine& line, std::string& problem);

// The short usage line a bad command line of the mode ends with.
std::string ExportUsageLine(ExportMode mode);
// The whole of --help: usage, the options from the table, the exit statuses.
std::string ExportHelpText();
// The man page's OPTIONS, the items of its tag list as mdoc lines.
std::string ExportOptionsManual();
// Every option word, short and long, and "--", a space apart: what bash offers.
std::string ExportOptionWords();

}  // namespace exporter
