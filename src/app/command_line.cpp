/*
 * Turns the words of the command line into machine settings and runs the program on the terminal,
 * or ends early with a text and an exit status. Each argument is offered first to the shared
 * options, then to an option reader the caller may supply, and what neither takes is the end mark,
 * an error or the disk's name. Failures travel up as a result plus a problem text, which is
 * printed only at the top. No state is kept between calls.
 */
#include "app/command_line.h"

#include "app/program.h"
#include "charset/code_page.h"
#include "charset/printable_text.h"
#include "disks/disk_open.h"
#include "pc/command_options.h"
#include "terminal/terminal_run.h"

using pc::IsOption;
using pc::OptionValue;

// The position is a reference because an option's value may be the next argument, as in
// "--codepage 850"; the caller's loop goes on from wherever it is left. Repeated options overwrite
// each other, so "--mono --color" ends as colour. Help and version only set a flag, and reading
// goes on.
OptionReading ReadSharedOption(const std::vector<std::string>& arguments, size_t& at,
                               SharedOptions& options, std::string& problem) {
    const std::string& argument = arguments[at];
    if (argument == "-h" || argument == "--help") {
        options.help = true;
    } else if (argument == "-V" || argument == "--version") {
        options.version = true;
    } else if (argument == "--mono") {
        options.display = pc::DisplayChoice::Monochrome;
    } else if (argument == "--color" || argument == "--colour") {
        options.display = pc::DisplayChoice::Colour;
    } else if (IsOption(argument, "--codepage")) {
        std::string value;
        if (!OptionValue(arguments, at, "--codepage", value, problem)) return OptionReading::Bad;
        int number = 0;
        if (!pc::ParseCodePageNumber(value, number)) {
            problem =
                "--codepage takes the number of a code page, such as 850, not \"" + value + "\"";
            return OptionReading::Bad;
        }
        // Stored only once the value has parsed, so a bad one leaves the earlier setting as it
        // was.
        options.codePage = number;
    } else {
        // Not a failure: the problem stays untouched and the caller decides what the word is.
        return OptionReading::Other;
    }
    return OptionReading::Taken;
}

// The arguments must not include the program's own name, as reading starts at index 0 and it would
// be taken for the disk. On false, the options and the disk may already be partly filled. With no
// disk named, the caller's value stays.
bool ReadArguments(const std::vector<std::string>& arguments, SharedOptions& line,
                   std::string& disk, const OwnOptionReader& own, std::string& problem) {
    bool options = true;
    bool haveDisk = false;
    for (size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        // After "--" neither reader is asked, so "-- --mono" names a disk called "--mono".
        OptionReading reading =
            options ? ReadSharedOption(arguments, at, line, problem) : OptionReading::Other;
        // The own reader may be empty, as ParseCommandLine passes it, and must then not be called.
        if (reading == OptionReading::Other && options && own)
            reading = own(arguments, at, problem);
        if (reading == OptionReading::Bad) return false;
        if (reading == OptionReading::Taken) continue;
        // Only the first "--" ends the options; a second one is a disk name. A lone "-" is a name
        // too, because the unknown-option test below needs more than one character.
        if (options && argument == "--") {
            options = false;
        } else if (options && argument.size() > 1 && argument[0] == '-') {
            problem = "unknown option " + argument;
            return false;
        } else if (haveDisk) {
            problem = "one DISK at most";
            return false;
        } else {
            disk = argument;
            // A flag of its own, not a test for an empty name, so that an empty argument also
            // counts as the one disk.
            haveDisk = true;
        }
    }
    return true;
}

bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& problem) {
    return ReadArguments(arguments, line, line.disk, nullptr, problem);
}

std::string UsageLine() {
    return "usage: brevinor [OPTION]... [DISK]   (brevinor --help tells more)";
}

// Starting from a std::string makes + join text; two string literals cannot be added.
std::string VersionText() { return std::string("brevinor ") + BREVINOR_VERSION; }

// The limits, code pages, variables and exit statuses told here are plain text, so a change to any
// of them in the code must be repeated by hand.
std::string HelpText() {
    return "usage: brevinor [OPTION]... [DISK]\n"
           "A menu-driven reader for a disk of DOS text documents: its menus over a\n"
           "blue title screen, its texts in a viewer that scrolls and prints.\n"
           "\n"
           "DISK is the folder that holds brevinor.mnu and !brevnor.1st (the current\n"
           "folder when left out), an archive (zip, lzh, 7z, cab, tar and its\n"
           "compressions, an ISO 9660 image, ...) or a FAT disk image (FAT12, FAT16 or\n"
           "FAT32: a floppy image such as .img, .ima or .vfd), told apart by what the\n"
           "file holds. In an archive or image the disk may sit in one folder; it is\n"
           "read whole at start (at most 64 MiB and 16384 files) and nothing is\n"
           "unpacked onto the host. One that holds several disks (DISK1/ and DISK2/)\n"
           "names one after two slashes: set.zip//DISK2 (a path that is there is\n"
           "always itself). Archives and images inside are read through, one // a\n"
           "step: imgs.zip//d1.img, cd.iso//GAMES/SET.ZIP//DISK1; at most 3 deep, the\n"
           "limits counted over the whole chain.\n"
           "\n"
           "Options:\n"
           "  -h, --help         show this help and exit\n"
           "  -V, --version      show the version and exit\n"
           "      --mono         show the screen as a monochrome display does\n"
           "      --color, --colour\n"
           "                     show colours even where the terminal or NO_COLOR says not\n"
           "      --codepage N, --codepage=N\n"
           "                     show the disk's bytes in code page N: 437 (the default),\n"
           "                     737, 775, 850, 852, 855, 857, 860, 861, 862, 863, 865, 866,\n"
           "                     869, or another single-byte code page iconv knows as CPn\n"
           "                     or IBMn\n"
           "  --                 end of the options\n"
           "An option wins over the setting of the environment that does the same.\n"
           "\n"
           "Environment:\n"
           "  BREVINOR_LPT1, BREVINOR_LPT2, BREVINOR_LPT3\n"
           "                     where each printer port prints: a file or device path\n"
           "                     (relative to the folder brevinor was started in), or\n"
           "                     |command (run by /bin/sh, the text on its input).\n"
           "                     Unset: /dev/lp0, /dev/lp1, /dev/lp2 where it exists,\n"
           "                     else the print system's default printer through lp -s\n"
           "                     (CUPS), else the port is not ready (run-time error 152)\n"
           "  BREVINOR_DISPLAY   mono, or color (or colour), as --mono and --color\n"
           "  BREVINOR_CODEPAGE  as --codepage\n"
           "  NO_COLOR           when set and not empty: monochrome\n"
           "\n"
           "Keys: arrows, PgUp, PgDn, Home, End and Enter move and open; Esc goes back;\n"
           "F1 in a text prints it. Ctrl-C ends brevinor, Ctrl-Z suspends it.\n"
           "\n"
           "Exit status:\n"
           "  0        the main menu was left\n"
           "  1        no terminal, or one that cannot move its cursor\n"
           "  2        a bad command line, or a code page that is not known (also\n"
           "           run-time error 002: a file of the disk is missing)\n"
           "  66       the DISK cannot be opened\n"
           "  70       an internal fault of brevinor, named on standard error\n"
           "  255      Ctrl-C (or q or Esc at the request to enlarge the terminal)\n"
           "  128 + N  ended by signal N (SIGTERM, SIGHUP, ...)\n"
           "  other    a run-time error, whose report (\"Runtime error 005 at ...\")\n"
           "           is the last line on the terminal\n";
}

namespace {
// Writes by length, so a percent sign in a quoted argument is not read as a format.
void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}
}  // namespace

int RunBrevinorCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    CommandLine line;
    std::string problem;
    if (!ParseCommandLine(arguments, line, problem)) {
        // The problem may quote an argument as it was typed, so it passes through Printable first.
        Write(err, "brevinor: " + pc::Printable(problem, false) + "\n" + UsageLine() + "\n");
        return kUsageExitStatus;
    }
    // Help and version are answered before any disk is opened, so "--help nosuch.zip" still
    // returns 0. A bad line wins over both: "--help --bogus" has already returned the usage
    // status.
    if (line.help) {
        Write(out, HelpText());
        return 0;
    }
    if (line.version) {
        Write(out, VersionText() + "\n");
        return 0;
    }
    pc::MachineSettings settings = pc::SettingsFromEnvironment(line.display);
    // Laid over the environment's settings, and only when the option was given: with 437 in the
    // environment, "--codepage=850" gives 850.
    if (line.codePage) settings.codePage = *line.codePage;
    if (!pc::OpenDisk(line.disk, settings, problem)) {
        Write(err, "brevinor: " + pc::Printable(problem, false) + "\n");
        return kNoDiskExitStatus;
    }
    // Text still buffered in the streams must go out before the terminal run starts, or it could
    // appear in the middle of the screen later.
    std::fflush(out);
    std::fflush(err);
    return pc::RunOnTerminal(settings, RunProgram);
}
