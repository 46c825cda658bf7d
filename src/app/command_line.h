#pragma once
// brevinor's command line: brevinor [OPTION]... [DISK]. The options choose the
// PC the program runs on (the disk, the display, the code page); the program
// itself takes no arguments. Nothing here touches the terminal.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pc/settings.h"

constexpr int kUsageExitStatus = 2;
constexpr int kNoDiskExitStatus = 66;  // the DISK cannot be opened

// The options brevinor shares with its picture tool: -h/--help, -V/--version,
// --mono, --color (or --colour) and --codepage N.
struct SharedOptions {
    bool help = false;
    bool version = false;
    pc::DisplayChoice display = pc::DisplayChoice::Automatic;  // --mono, --color
    std::optional<int> codePage;                               // --codepage N
};

struct CommandLine : SharedOptions {
    std::string disk;  // "": the current folder
};

// Reads the argument at `at` if it is one of the shared options (moving `at` on
// past a value it takes): Taken; Other for any other argument; Bad, with the
// problem, for a missing or bad value.
enum class OptionReading { Other, Taken, Bad };
OptionReading ReadSharedOption(const std::vector<std::string>& arguments, size_t& at,
                               SharedOptions& options, std::string& problem);

// Reads the arguments of brevinor or of its picture tool (the program's name left
// out), GNU style: the shared options, the tool's own options (`own` reads the
// argument at `at` as ReadSharedOption does; none for brevinor), "--" ending the
// options, and one DISK at most. False, with the problem in a few words, for an
// unknown option, a missing or bad value, or a second DISK.
using OwnOptionReader =
    std::function<OptionReading(const std::vector<std::string>&, size_t&, std::string&)>;
bool ReadArguments(const std::vector<std::string>& arguments, SharedOptions& line,
                   std::string& disk, const OwnOptionReader& own, std::string& problem);

// Reads brevinor's arguments (the program's name left out), GNU style: "--" ends the
// options, "--codepage N" or "--codepage=N". False, with the problem in a few
// words, for an unknown option, a missing or bad value, or a second DISK.
bool ParseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& problem);

// "usage: brevinor [OPTION]... [DISK]" and where to find more.
std::string UsageLine();
// The whole of --help: usage, what DISK may be, the options, the settings of the
// environment, the exit statuses.
std::string HelpText();
// "brevinor VERSION".
std::string VersionText();

// The command as main runs it: help and version on out, a usage error or a disk
// that cannot be opened on err (exit 2 or 66, the terminal untouched); else the
// program on the terminal, with its exit status. (Streams of the C library:
// setting up iostreams would cost every start more than the rest of this.)
int RunBrevinorCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
