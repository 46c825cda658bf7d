/*
 * Holds the one table of the command's options, with the parser and the texts made from it. The
 * help, the mdoc items, the word list and the parser all go over kExportOptions, so a new row
 * shows up in each of them, while storing its value takes a case in TakeValues.
 * ReadExportCommandLine works in two passes: it gathers the options and settles the mode, then
 * checks each option against that mode and stores its values, and last looks at the operands. A
 * refusal leaves one line in `problem` and a mode for ExportUsageLine to go by.
 */
#include "export/export_options.h"

#include <algorithm>
#include <cstdlib>

#include "charset/printable_text.h"
#include "pc/settings.h"
#include "site/disk_export.h"

namespace exporter {

namespace {

// One bit for each mode, so that a row can name several: kDisk | kCollection | kList marks an
// option that those three take. ReadExportCommandLine tests the bits against the mode of the run,
// and ModesWords spells them out for a refusal.
constexpr unsigned kDisk = ModeBit(ExportMode::Disk);
constexpr unsigned kCollection = ModeBit(ExportMode::Collection);
constexpr unsigned kNameOf = ModeBit(ExportMode::NameOf);
constexpr unsigned kList = ModeBit(ExportMode::List);

}  // namespace

// clang-format off
const std::vector<ExportOption> kExportOptions = {
    {OptionName::Output, "output", 'o', "FOLDER", kDisk | kCollection,
     "where the site goes (made if missing); for a collection,\n"
     "its SITE",
     "Where the site goes; made if missing.\n"
     "For a collection, its\n"
     ".Ar SITE ."},
    {OptionName::Mono, "mono", '\0', "", kDisk | kCollection,
     "the screens of a monochrome display",
     "The screens of a monochrome display."},
    {OptionName::CodePage, "codepage", '\0', "N", kDisk | kCollection | kList,
     "the disk's bytes in code page N, as brevinor takes it;\n"
     "for a collection, of the entries DIR/.brevinor-codepages\n"
     "gives none",
     "The disk's bytes in code page\n"
     ".Ar N ,\n"
     "as\n"
     ".Xr brevinor 1\n"
     "takes it.\n"
     "For a collection, of the entries\n"
     ".Pa DIR/.brevinor-codepages\n"
     "gives no code page of their own\n"
     ".Pq see Sx A collection ."},
    {OptionName::Force, "force", '\0', "", kDisk | kCollection,
     "replace what FOLDER holds under the site's names, even\n"
     "files, links or FIFOs the export did not write; for a\n"
     "collection, what SITE holds under the catalogue's names",
     "Replace what\n"
     ".Ar FOLDER\n"
     "holds under the site's names, even files, links or FIFOs the export did not\n"
     "write: the name is replaced, never what a link leads to.\n"
     "For a collection, what\n"
     ".Ar SITE\n"
     "holds under the names of the catalogue and its index."},
    {OptionName::Pagefind, "pagefind", '\0', "PATH", kDisk | kCollection,
     "the pagefind program to index the texts with; else the\n"
     "one BREVINOR_PAGEFIND names, else pagefind on PATH",
     "The pagefind program to index the texts with; else the one\n"
     ".Ev BREVINOR_PAGEFIND\n"
     "names, else\n"
     ".Li pagefind\n"
     "on\n"
     ".Ev PATH .\n"
     "One that names no program turns the search off."},
    {OptionName::Program, "program", '\0', "", kDisk | kCollection,
     "the program itself in the site: program.html runs brevinor\n"
     "in the reader's browser on the site's copy of the disk\n"
     "(in FOLDER/program/), linked from the opening page (for a\n"
     "collection, from each disk's card too); needs the program\n"
     "built for a web browser (make web) or installed",
     "The program itself in the site:\n"
     ".Pa program.html\n"
     "runs\n"
     ".Xr brevinor 1\n"
     "in the reader's web browser on the site's copy of the disk, in\n"
     ".Pa program/ ,\n"
     "and the opening page (for a collection, each disk's card too) links to it.\n"
     "The program's files are those of\n"
     ".Fl \\-program-files ,\n"
     "else of\n"
     ".Ev BREVINOR_PROGRAM ,\n"
     "else of the build the export was run from\n"
     ".Pq Li make web ,\n"
     "else those installed in\n"
     ".Pa share/brevinor/program ;\n"
     "where none are found the export writes nothing and exits 69."},
    {OptionName::ProgramFiles, "program-files", '\0', "DIR", kDisk | kCollection,
     "with --program: the folder of the program's files\n"
     "(brevinor.js, brevinor.wasm, index.html); else the one\n"
     "BREVINOR_PROGRAM names, else the build's, else the\n"
     "installed ones",
     "With\n"
     ".Fl \\-program :\n"
     "the folder of the program's files\n"
     ".Pq Pa brevinor.js , brevinor.wasm , index.html ."},
    {OptionName::InCollection, "in-collection", '\0', "", kDisk,
     "a disk of a collection (SITE/NAME): its pages search\n"
     "the collection's index (SITE/pagefind), made by the\n"
     "collection's --catalogue-only run, and it makes none",
     "A disk of a collection, exported into\n"
     ".Pa SITE/NAME :\n"
     "its pages search the collection's one index,\n"
     ".Pa SITE/pagefind/ ,\n"
     "which the collection's run (or its\n"
     ".Fl \\-catalogue-only\n"
     "run) writes, and it makes no index of its own."},
    {OptionName::Collection, "collection", '\0', "DIR", kCollection,
     "every disk under DIR (a folder, an archive or a FAT image;\n"
     "folders that are no disk are walked in turn) its own site in\n"
     "SITE/NAME, and a catalogue of them: SITE/index.html, with the\n"
     "entries that hold no disk or fail, and the disks exported with\n"
     "problems, in SITE/skipped.html. Run\n"
     "again, it exports only the disks whose bytes changed and\n"
     "takes away the sites of disks that are gone",
     "Every disk under\n"
     ".Ar DIR\n"
     "its own site in\n"
     ".Pa SITE/NAME ,\n"
     "and the catalogue."},
    {OptionName::Jobs, "jobs", 'j', "N", kCollection,
     "N worker processes for a collection (default: the cores)",
     "With\n"
     ".Fl \\-collection ,\n"
     ".Ar N\n"
     "worker processes (the default: one a core)."},
    {OptionName::MaxSiteSize, "max-site-size", '\0', "SIZE", kDisk | kCollection,
     "the most a disk's site may weigh, in bytes or with K, M or\n"
     "G (KiB, MiB, GiB) after it; 256M unless given. A disk whose\n"
     "pages pass it is stopped there and not exported",
     "The most a disk's site may weigh: bytes, or a number with\n"
     ".Ql K ,\n"
     ".Ql M\n"
     "or\n"
     ".Ql G\n"
     "(KiB, MiB, GiB) after it; 256M unless given.\n"
     "The pages are counted as they are written, and a disk whose pages pass it\n"
     "is stopped there and not exported."},
    {OptionName::CatalogueOnly, "catalogue-only", '\0', "", kCollection,
     "with --collection: export no disk, write the catalogue of\n"
     "the sites already in SITE (each made by\n"
     "brevinor-export DISK -o SITE/NAME)",
     "With\n"
     ".Fl \\-collection :\n"
     "export no disk; write the catalogue of the disks' sites already in\n"
     ".Ar SITE ."},
    {OptionName::EachCopy, "each-copy", '\0', "", kCollection,
     "with --collection: a site and a card for every entry, even\n"
     "those that hold the same files as another (without it,\n"
     "copies of a disk share the first one's by path, its card\n"
     "naming them \"also as\")",
     "With\n"
     ".Fl \\-collection :\n"
     "a site and a card for every entry.\n"
     "Without it, entries that hold the same files (their names as DOS takes them\n"
     "and their bytes, whether a folder, an archive, an image or a disk of a set\n"
     "holds them) are one disk: the first by path is exported, and its card names\n"
     "the others\n"
     ".Pq Dq also as ."},
    {OptionName::NameOf, "name-of", '\0', "DIR ENTRY", kNameOf,
     "print the NAME the collection DIR gives ENTRY: its path in\n"
     "DIR in lower case, '/' as '-', other characters but\n"
     "letters, digits, '-', '_' and '.' as '_'; names that come\n"
     "out the same, the site's own (catalogue, pagefind, ...) and\n"
     "those past 241 bytes (cut) get '-' and 8 hex digits of a\n"
     "hash of the path, a distinct NAME for every entry",
     "Print the\n"
     ".Ar NAME\n"
     "the collection\n"
     ".Ar DIR\n"
     "gives\n"
     ".Ar ENTRY ."},
    {OptionName::List, "list", '\0', "DIR", kList,
     "print NAME, a tab and the path of each disk of DIR, a line\n"
     "each: what brevinor-export PATH -o SITE/NAME exports; in\n"
     "the path a backslash, a tab, a line feed and a carriage\n"
     "return are written \\\\, \\t, \\n and \\r, other control\n"
     "bytes as \\xNN",
     "Print each disk of\n"
     ".Ar DIR ,\n"
     "its\n"
     ".Ar NAME ,\n"
     "a tab and its path, a line each.\n"
     "In the path a backslash, a tab, a line feed and a carriage return are written\n"
     ".Ql \\e\\e ,\n"
     ".Ql \\et ,\n"
     ".Ql \\en\n"
     "and\n"
     ".Ql \\er ,\n"
     "any other control byte as\n"
     ".Ql \\exNN ,\n"
     "so that each line is one disk."},
    {OptionName::Null, "null", '\0', "", kList,
     "with --list: NAME and the path as they are, each ended by\n"
     "a NUL byte, for parallel --null -N 2 or xargs -0 -n 2",
     "With\n"
     ".Fl \\-list :\n"
     "each disk's\n"
     ".Ar NAME\n"
     "and its path as they are, each ended by a NUL byte, as\n"
     ".Ql parallel \\-\\-null \\-N 2\n"
     "and\n"
     ".Ql xargs \\-0 \\-n 2\n"
     "read them."},
    {OptionName::Help, "help", 'h', "", kEveryMode,
     "show this help and exit",
     "Show the usage, the options and the exit statuses, and exit."},
    {OptionName::Version, "version", 'V', "", kEveryMode,
     "show the version and exit",
     "Show the program's name and version, and exit."},
};
// clang-format on

// The help and the man page say the default.
static_assert(kMostSiteBytes == uint64_t{256} << 20);

namespace {

// The bytes of a --max-site-size: digits, and K, M or G for KiB, MiB or GiB;
// from one byte to one TiB. False for anything else.
bool ParseSiteSize(const std::string& text, uint64_t& bytes) {
    // With digits alone find_first_not_of gives npos, which min turns into the whole length; the
    // suffix is then empty and the number counts bytes.
    size_t digits = std::min(text.find_first_not_of("0123456789"), text.size());
    // 1 TiB is 1099511627776, 13 digits, so nothing longer can be in range and strtoull below
    // cannot overflow. Leading zeros count too: a number padded past 13 digits is refused.
    if (digits == 0 || digits > 13) return false;
    const std::string suffix = text.substr(digits);
    // The suffix is nothing or exactly one capital letter; "300m", "300MB" and "1.5G" all come out
    // as -1.
    const int shift = suffix.empty()  ? 0
                      : suffix == "K" ? 10
                      : suffix == "M" ? 20
                      : suffix == "G" ? 30
                                      : -1;
    if (shift < 0) return false;
    uint64_t number = std::strtoull(text.substr(0, digits).c_str(), nullptr, 10);
    // The limit is compared before the shift, in the unit given: for G it is 1 << 10, so 1024G
    // passes and 1025G does not. "300M" is held against 1 << 20 and then gives 300 << 20 =
    // 314572800 bytes. On a refusal `bytes` stays as it was.
    if (number == 0 || number > (uint64_t{1} << (40 - shift))) return false;
    bytes = number << shift;
    return true;
}

// "--" ends the options; it has no row, as it is no option.
constexpr const char* kEndHelp = "end of the options";
// Ends without a line break, like the manual texts in the table; ExportOptionsManual adds it.
constexpr const char* kEndManual =
    "End of the options: what follows is\n"
    ".Ar DISK .";

// Where an option's description begins in --help's list.
constexpr size_t kHelpColumn = 21;

// The options that choose the mode.
bool ChoosesMode(OptionName name, ExportMode& mode) {
    switch (name) {
    case OptionName::Collection: mode = ExportMode::Collection; return true;
    case OptionName::NameOf: mode = ExportMode::NameOf; return true;
    case OptionName::List: mode = ExportMode::List; return true;
    // `mode` must stay untouched here: ModeAskedFor ignores the result and keeps using the mode it
    // passed in.
    default: return false;
    }
}

// How a mode is named to the user: what the command line gives for it.
std::string ModeWords(ExportMode mode) {
    // These words go straight into messages. Disk has no option that chooses it, so it is named by
    // its operand.
    switch (mode) {
    case ExportMode::Disk: return "a DISK";
    case ExportMode::Collection: return "--collection";
    case ExportMode::NameOf: return "--name-of";
    case ExportMode::List: return "--list";
    }
    return "";
}

// A long option must be spelled in full, as no abbreviation is looked for. The pointer leads into
// kExportOptions, which is const and lives as long as the program, so a GivenOption can keep it.
// Null means that no row has the name.
const ExportOption* FindLong(const std::string& name) {
    for (const ExportOption& option : kExportOptions)
        if (name == option.longName) return &option;
    return nullptr;
}

// Rows without a short form hold '\0', and the test on shortName keeps them from matching a NUL
// character. Case counts: -V is a row and -v is not.
const ExportOption* FindShort(char name) {
    for (const ExportOption& option : kExportOptions)
        if (option.shortName && name == option.shortName) return &option;
    return nullptr;
}

// The mode the words from `at` on ask for, up to any "--": what a command line
// cut short by a bad argument was meant to be, for its usage line.
ExportMode ModeAskedFor(const std::vector<std::string>& arguments, size_t at, ExportMode mode) {
    // Begins with the mode already settled, and each later word that chooses a mode replaces it,
    // so the last one wins. "--bogus --list DIR" gives List, and the usage shown is that of
    // --list. Words that are really the values of other options are looked at in the same way.
    for (; at < arguments.size() && arguments[at] != "--"; ++at) {
        const std::string& argument = arguments[at];
        if (argument.compare(0, 2, "--") != 0) continue;
        // Without a '=' find gives npos, and npos - 2 is still longer than any argument, so substr
        // takes all that follows the dashes. In "--collection=DIR" the '=' is at 12, and 12 - 2
        // leaves the ten letters of the name.
        const ExportOption* option = FindLong(argument.substr(2, argument.find('=') - 2));
        if (option) ChoosesMode(option->name, mode);
    }
    return mode;
}

// The count comes from the words the help shows, so a row's argument text is grammar as well as
// wording: "" takes no value, "FOLDER" one and "DIR ENTRY" two. A space added to the text of a
// one-value option would make ReadOption ask for a second value.
size_t ValueCount(const ExportOption& option) {
    std::string argument = option.argument;
    if (argument.empty()) return 0;
    size_t count = 1;
    for (char c : argument) count += c == ' ';
    return count;
}

// One option as the command line gave it: its row, how it was written, its values.
struct GivenOption {
    // A row of kExportOptions, not owned. It is null where ReadOption found no row, so it may be
    // followed only after ReadOption gave true.
    const ExportOption* option;
    // The name without a joined value, "-j" for "-j4" and "--output" for "--output=site", so that
    // a refusal quotes the form the user chose.
    std::string written;
    // Exactly as many as ValueCount asks for once ReadOption gave true, which is why TakeValues
    // indexes them without a check.
    std::vector<std::string> values;
};

// Reads the option at `at` and its values, moving `at` past them. False, with
// the problem, for an unknown option or a missing or unwanted value.
bool ReadOption(const std::vector<std::string>& arguments, size_t& at, GivenOption& given,
                std::string& problem) {
    const std::string& argument = arguments[at];
    std::vector<std::string> joined;  // a value written in the same argument
    if (argument.compare(0, 2, "--") == 0) {
        // The cut is at the first '=', so a value may hold more of them: "--output=a=b" gives
        // "a=b". "--output=" joins an empty value, which still counts as one, and the next
        // argument is left alone.
        size_t equals = argument.find('=');
        given.written = argument.substr(0, equals);
        given.option = FindLong(given.written.substr(2));
        if (equals != std::string::npos) joined.push_back(argument.substr(equals + 1));
    } else {
        // A short option is one letter, and whatever stands right after it is its value: "-j4"
        // gives "4". A '=' is not skipped here, so "-o=site" names the folder "=site".
        given.written = argument.substr(0, 2);
        given.option = FindShort(argument[1]);
        if (argument.size() > 2) joined.push_back(argument.substr(2));
    }
    // A short option without a value is a word of its own: "-hV" is no option.
    if (!given.option || (!joined.empty() && argument[1] != '-' && !*given.option->argument)) {
        problem = "unknown option " + pc::Printable(argument, false);
        return false;
    }
    size_t wanted = ValueCount(*given.option);
    // Only a long option, such as "--mono=x", can get this far with a value it does not want; a
    // short one was refused just above.
    if (wanted == 0 && !joined.empty()) {
        problem = "option " + given.written + " takes no value";
        return false;
    }
    given.values = joined;
    // Values are taken whatever they look like, even with a '-' in front: "-o --mono" names a
    // folder "--mono". A joined value counts as the first, so "--name-of=DIR ENTRY" takes one more
    // argument. `at` ends on the last value, and the caller's loop steps past it.
    while (given.values.size() < wanted) {
        if (at + 1 >= arguments.size()) {
            // An option of several values names them all: "--name-of DIR" with nothing after it
            // gives "--name-of takes DIR ENTRY".
            problem = wanted == 1 ? "option " + given.written + " needs a value"
                                  : given.written + " takes " + given.option->argument;
            return false;
        }
        given.values.push_back(arguments[++at]);
    }
    return true;
}

// "a DISK or --collection", "a DISK, --collection or --list".
std::string ModesWords(unsigned modes) {
    // For the modes of --codepage the words are "a DISK", "--collection" and "--list". The first
    // gets nothing before it, the last " or " and those between ", ". As the first place is tested
    // before the last, a single mode comes out as its words alone.
    std::vector<std::string> words;
    for (ExportMode mode :
         {ExportMode::Disk, ExportMode::Collection, ExportMode::NameOf, ExportMode::List})
        if (modes & ModeBit(mode)) words.push_back(ModeWords(mode));
    std::string text;
    for (size_t i = 0; i < words.size(); ++i)
        text += (i == 0 ? "" : i + 1 == words.size() ? " or " : ", ") + words[i];
    return text;
}

// Puts an option's values where the command line keeps them; false, with the
// problem, for a value it cannot take.
bool TakeValues(const GivenOption& given, ExportCommandLine& line, std::string& problem) {
    // Runs once the mode is settled and the option is known to go with it. Options are stored in
    // the order they were given, so one given twice keeps its last value. Where a value is
    // refused, those stored before it stay in `line`.
    const std::vector<std::string>& values = given.values;
    switch (given.option->name) {
    case OptionName::Output: line.folder = values[0]; break;
    case OptionName::Mono: line.mono = true; break;
    case OptionName::Force: line.force = true; break;
    case OptionName::InCollection: line.inCollection = true; break;
    case OptionName::Program: line.program = true; break;
    case OptionName::ProgramFiles:
        line.programFiles = values[0];
        // An empty name has to be refused here, because ReadExportCommandLine takes an empty
        // programFiles to mean that the option was not given.
        if (line.programFiles.empty()) {
            problem = "--program-files names the folder of the program's files";
            return false;
        }
        break;
    case OptionName::CatalogueOnly: line.catalogueOnly = true; break;
    case OptionName::EachCopy: line.eachCopy = true; break;
    case OptionName::Null: line.null = true; break;
    // --collection, --list and --name-of share line.collection. They cannot overwrite one another,
    // since ReadExportCommandLine refuses two different modes on one line.
    case OptionName::Collection:
    case OptionName::List: line.collection = values[0]; break;
    case OptionName::NameOf:
        line.collection = values[0];
        line.entry = values[1];
        break;
    case OptionName::CodePage:
        if (!pc::ParseCodePageNumber(values[0], line.codePage)) {
            problem = "--codepage takes the number of a code page, such as 850";
            return false;
        }
        break;
    case OptionName::Pagefind:
        line.pagefind = values[0];
        if (line.pagefind.empty()) {
            problem = "--pagefind names the pagefind program";
            return false;
        }
        break;
    case OptionName::Jobs: {
        char* end = nullptr;
        long jobs = std::strtol(values[0].c_str(), &end, 10);
        // strtol stops at the first character it cannot use, so *end refuses "4x". A number too
        // large for a long comes back as the largest long and fails the test against 1024, so
        // errno need not be read and the cast to int loses nothing.
        if (values[0].empty() || *end || jobs < 1 || jobs > 1024) {
            problem = "-j takes a number of workers from 1 to 1024";
            return false;
        }
        line.jobs = static_cast<int>(jobs);
        break;
    }
    case OptionName::MaxSiteSize:
        if (!ParseSiteSize(values[0], line.mostSiteBytes)) {
            problem = "--max-site-size takes a size from 1 byte to 1024G, such as 300M";
            return false;
        }
        break;
    // ReadExportCommandLine returns as soon as it reads either of these, so neither is stored;
    // their cases keep the switch complete without a default.
    case OptionName::Help:
    case OptionName::Version: break;
    }
    return true;
}

// What the mode cannot do without, and the DISK only a DISK's run takes.
bool CheckOperands(const std::vector<std::string>& operands, ExportCommandLine& line,
                   std::string& problem) {
    // `problem` must be empty on entry, as it is the result as well as the message: a test that
    // fails fills it, and that alone makes the function give false. The tests are chained, so one
    // line at most is told, the number of operands before a missing -o.
    if (line.mode == ExportMode::Disk) {
        if (operands.size() > 1)
            problem = "one DISK at most";
        else if (operands.empty())
            problem = "name the DISK to export";
        else if (line.folder.empty())
            problem = "-o FOLDER names where the site goes";
        if (!problem.empty()) return false;
        line.disk = operands[0];
        return true;
    }
    // In these modes DIR came as an option's value, so an operand is a word too many: for "--list
    // DIR disk.zip" the message names disk.zip. line.collection is empty only where the value
    // itself was, as in "--list=". Only a collection's run needs -o as well.
    if (!operands.empty())
        problem =
            "no DISK goes with " + ModeWords(line.mode) + ": " + pc::Printable(operands[0], false);
    else if (line.collection.empty())
        problem = ModeWords(line.mode) + " DIR names the collection's folder";
    else if (line.mode == ExportMode::Collection && line.folder.empty())
        problem = "-o SITE names where the collection's site goes";
    return problem.empty();
}

// "-o FOLDER, --output=FOLDER": an option's forms as --help shows them, the
// argument after the short one and joined to the long one by '=' (an argument
// of two words follows the long one as it is). ManualTag writes the same in mdoc.
std::string HelpTag(const ExportOption& option) {
    // Four shapes come out: "-o FOLDER, --output=FOLDER"; "--mono" by itself; "--pagefind PATH,
    // --pagefind=PATH"; and "--name-of DIR ENTRY", with no '=' form. Where there is no short form,
    // four spaces take the place of "-h, " so that the long names line up.
    std::string argument = option.argument;
    bool oneWord = !argument.empty() && argument.find(' ') == std::string::npos;
    std::string tag = option.shortName ? std::string("-") + option.shortName : "  ";
    if (option.shortName && !argument.empty()) tag += " " + argument;
    tag += option.shortName ? ", " : "  ";
    tag += std::string("--") + option.longName;
    if (oneWord) {
        // A long option alone is shown in both forms, as it is taken.
        if (!option.shortName) tag += " " + argument + ", --" + option.longName;
        tag += "=" + argument;
    } else if (!argument.empty()) {
        tag += " " + argument;
    }
    return tag;
}

// One item of --help's list: the tag, then its description from kHelpColumn,
// on the tag's line where it leaves room.
std::string HelpItem(const std::string& tag, const std::string& description) {
    // At least two spaces must part the tag from its text. "-h, --help" is 12 characters with the
    // indent and is padded to 21. The tag of --in-collection comes to 21 with its indent, so its
    // text starts on the next line, under the same column.
    std::string item = "  " + tag;
    if (item.size() + 2 <= kHelpColumn)
        item.resize(kHelpColumn, ' ');
    else
        item += "\n" + std::string(kHelpColumn, ' ');
    // Nothing is wrapped here: a description carries its own line breaks, and each gets the
    // column's indent after it. How wide the help runs is thus decided by the texts in the table.
    for (char c : description) {
        item += c;
        if (c == '\n') item += std::string(kHelpColumn, ' ');
    }
    return item + "\n";
}

// The same forms as mdoc: "Fl o Ar FOLDER , Fl \-output Ns = Ns Ar FOLDER".
std::string ManualTag(const ExportOption& option) {
    // Fl writes a dash of its own, so the short form is the bare letter and the long one needs
    // only one more, escaped. Ns takes away the space mdoc would set on either side of the '='.
    // --jobs comes out as "Fl j Ar N , Fl \-jobs Ns = Ns Ar N".
    std::string argument = option.argument;
    bool oneWord = !argument.empty() && argument.find(' ') == std::string::npos;
    std::string longForm = std::string("Fl \\-") + option.longName;
    std::string tag;
    if (option.shortName) {
        tag = std::string("Fl ") + option.shortName;
        if (!argument.empty()) tag += " Ar " + argument;
        tag += " , ";
    } else if (oneWord) {
        // Without a short form the long one is written twice, first with its value as a separate
        // word and then with '='. An argument of two words skips this and follows the one name, as
        // in "Fl \-name-of Ar DIR ENTRY".
        tag = longForm + " Ar " + argument + " , ";
    }
    tag += longForm;
    if (oneWord)
        tag += " Ns = Ns Ar " + argument;
    else if (!argument.empty())
        tag += " Ar " + argument;
    return tag;
}

}  // namespace

CommandLineReading ReadExportCommandLine(const std::vector<std::string>& arguments,
                                         ExportCommandLine& line, std::string& problem) {
    // Options are only gathered in the first loop, because the mode they are checked against may
    // come last: in "-j 4 --collection DIR" the -j is read before any mode is chosen.
    std::vector<GivenOption> given;
    std::vector<std::string> operands;
    bool options = true;  // until "--": after it every argument is an operand
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // Operands may stand before, between or after the options. The test on the size makes "-"
        // and an empty argument operands, and it is also what lets ReadOption look at argument[1].
        if (!options || argument.size() < 2 || argument[0] != '-') {
            operands.push_back(argument);
            continue;
        }
        if (argument == "--") {
            options = false;
            continue;
        }
        GivenOption option;
        // Kept because ReadOption moves `at` while it takes values. For "--name-of DIR" with no
        // ENTRY `at` is already on DIR when it fails, and only from `start` does ModeAskedFor see
        // the --name-of that picks the usage line.
        size_t start = at;
        if (!ReadOption(arguments, at, option, problem)) {
            line.mode = ModeAskedFor(arguments, start, line.mode);
            return CommandLineReading::Bad;
        }
        // Help and version win over whatever follows them, bad or not, and the options gathered so
        // far are dropped unchecked. An argument refused before them has already ended the
        // reading.
        if (option.option->name == OptionName::Help) return CommandLineReading::Help;
        if (option.option->name == OptionName::Version) return CommandLineReading::Version;
        ExportMode mode;
        if (ChoosesMode(option.option->name, mode)) {
            // Disk counts here as no mode chosen yet, so the first option that chooses one passes,
            // and the same one may be given again. "--list A --collection B" is refused with the
            // mode left at List, whose usage is then shown.
            if (line.mode != ExportMode::Disk && line.mode != mode) {
                problem = ModeWords(line.mode) + " and " + ModeWords(mode) + " do not go together";
                return CommandLineReading::Bad;
            }
            line.mode = mode;
        }
        given.push_back(option);
    }
    for (const GivenOption& option : given) {
        // Tested before the value is looked at, so an option in the wrong kind of run is told as
        // such even when its value is bad too. -j with a DISK gives "option -j goes with
        // --collection, not with a DISK".
        if (!(option.option->modes & ModeBit(line.mode))) {
            problem = "option " + option.written + " goes with " +
                      ModesWords(option.option->modes) + ", not with " + ModeWords(line.mode);
            return CommandLineReading::Bad;
        }
        if (!TakeValues(option, line, problem)) return CommandLineReading::Bad;
    }
    // Checked once all values are stored, because the two options may come in either order.
    if (!line.programFiles.empty() && !line.program) {
        problem = "--program-files goes with --program";
        return CommandLineReading::Bad;
    }
    return CheckOperands(operands, line, problem) ? CommandLineReading::Run
                                                  : CommandLineReading::Bad;
}

// Each line ends with its own line break, as RunExportCommand writes it as it is after the
// problem. --name-of and --list share one line that shows both.
std::string ExportUsageLine(ExportMode mode) {
    switch (mode) {
    case ExportMode::Disk:
        return "usage: brevinor-export [OPTION]... DISK -o FOLDER   (--help tells more)\n";
    case ExportMode::Collection:
        return "usage: brevinor-export [OPTION]... --collection DIR -o SITE   "
               "(--help tells more)\n";
    case ExportMode::NameOf:
    case ExportMode::List:
        return "usage: brevinor-export --name-of DIR ENTRY | --list DIR [--null]   (--help tells "
               "more)\n";
    }
    return "";
}

// The numbers in this text are written by hand. The chain of 3, the 64 MiB and the 16384 files
// repeat kDiskMostNesting, kDiskMostBytes and kDiskMostFiles, and statuses such as 65 and 75
// repeat constants of export_command.h, so a change there has to be made here too. The 256M in the
// options' own text is held to kMostSiteBytes by the static_assert above.
std::string ExportHelpText() {
    std::string options;
    // The table's order is the order the reader sees. "--" has no row, so its item is added after
    // the loop.
    for (const ExportOption& option : kExportOptions)
        options += HelpItem(HelpTag(option), option.help);
    options += HelpItem("--", kEndHelp);
    return "usage: brevinor-export [OPTION]... DISK -o FOLDER\n"
           "   or: brevinor-export [OPTION]... --collection DIR -o SITE [-j N] [--catalogue-only]\n"
           "       [--each-copy]\n"
           "   or: brevinor-export --name-of DIR ENTRY | --list DIR [--null]\n"
           "Writes the disk as a static web site: a page for each menu and text the\n"
           "program can reach from its opening text, the printer menu of each text\n"
           "(print-PAGE), index.html (the opening text), brevinor.css, brevinor.js and\n"
           "the icon, favicon.svg.\n"
           "With Pagefind (the npm package pagefind) the texts can be searched: the\n"
           "export runs pagefind over FOLDER once the pages are written, its index goes\n"
           "into FOLDER/pagefind/ and every page gets a search box (\"/\" focuses it)\n"
           "whose results open a text at the row where the words stand. Without it, or\n"
           "where pagefind fails or runs past 10 minutes (it is then stopped), the\n"
           "export says once that search is off and the pages have no box.\n"
           "Running it again over FOLDER replaces what it wrote there before and\n"
           "nothing else; it refuses (exit 73) to replace a file it did not write, or\n"
           "anything but a file, unless --force is given. One export at a time writes\n"
           "FOLDER (or SITE): another one over it meanwhile exits 75 at once.\n"
           "A collection writes only inside SITE, never through a link there, and\n"
           "refuses before it writes anything where SITE holds what it did not write.\n"
           "DIR/.brevinor-codepages gives entries a code page of their own, one\n"
           "PATTERN N a line: PATTERN a shell glob over the entry's path in DIR whose\n"
           "'*' matches no '/', naming the entry or a folder it lies in (russian/*);\n"
           "N, the last field, as --codepage takes it; '#' comments; the first line\n"
           "that names an entry wins; a bad line is refused with its number (exit 2).\n"
           "\n"
           "DISK is as brevinor takes it: a folder, an archive or a FAT disk image;\n"
           "set.zip//DISK2 names one disk of several inside an archive or image, and\n"
           "cd.iso//GAMES/SET.ZIP//DISK2 one inside an archive inside it (at most 3\n"
           "deep, the limits of 64 MiB and 16384 files counted over the chain); a\n"
           "collection has an entry for each.\n"
           "An option given to a kind of run it is not for (-j with a DISK, -o with\n"
           "--list) is refused.\n"
           "\n"
           "Options:\n" +
           options +
           "\n"
           "A target that does not open, one outside the disk or one whose page would\n"
           "weigh more than 2 MB gets a page saying why; the export then lists them on\n"
           "standard error. A text longer than the viewer holds (1021 lines, 23984\n"
           "characters) is shown cut, as the program shows it, and said so on its page\n"
           "and once on standard error.\n"
           "\n"
           "Exit status:\n"
           "  0   every page was exported\n"
           "  1   some targets got a page saying why they were not, or a text is shown\n"
           "      cut (listed); for a collection, a disk failed or was exported with\n"
           "      such problems (counted, and listed in SITE/skipped.html)\n"
           "  2   a bad command line or code page (a line of DIR/.brevinor-codepages\n"
           "      too); SITE being DIR itself\n"
           "  65  the disk's site would weigh more than --max-site-size: stopped there,\n"
           "      and what the export wrote in FOLDER is taken away\n"
           "  66  the DISK cannot be opened (for want of memory too), or DIR read\n"
           "  69  --program, and the program's files are not found (nothing written)\n"
           "  70  memory ran out once the disk was open\n"
           "  73  FOLDER not written, or holding what the export did not write under\n"
           "      the site's names, without --force\n"
           "  75  another export is writing FOLDER or SITE\n";
}

// Gives the items of an mdoc list without the macros that open and close it. mdoc knows a macro by
// the dot at the start of a line, so the breaks after the tag and after each text are needed:
// without them the next ".It" would be read as plain words.
std::string ExportOptionsManual() {
    std::string items;
    for (const ExportOption& option : kExportOptions)
        items += ".It " + ManualTag(option) + "\n" + option.manual + "\n";
    return items + ".It Fl \\-\n" + kEndManual + "\n";
}

// One line of words parted by single spaces, short form before long: "-o --output --mono" and so
// on up to "--version --". The closing "--" is added after the loop, which leaves no space at the
// end.
std::string ExportOptionWords() {
    std::string words;
    for (const ExportOption& option : kExportOptions) {
        if (option.shortName) words += std::string("-") + option.shortName + " ";
        words += std::string("--") + option.longName + " ";
    }
    return words + "--";
}

}  // namespace exporter
