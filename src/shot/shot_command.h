#pragma once
// brevinor-shot [OPTION]... [DISK]: runs the program on the headless PC with a
// script of keys and writes the screen at the last key wait (or at every one)
// as PNG, SVG, HTML, ANSI text or UTF-8 text.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "pc/headless_backend.h"
#include "pc/machine.h"
#include "pc/settings.h"

namespace shot {

constexpr int kShotUsageExitStatus = 2;         // a bad command line: an option, a key, a format
constexpr int kShotNoDiskExitStatus = 66;       // the DISK cannot be opened
constexpr int kShotCannotWriteExitStatus = 73;  // a picture could not be written

enum class ShotFormat { Png, Svg, Html, Ansi, Text };

// The options shared with brevinor (help, version, display, code page), and:
struct ShotCommandLine : SharedOptions {
    std::string keys;                  // --keys: names apart by blanks
    std::string output;                // -o FILE or PATTERN; "-" is standard output
    std::optional<ShotFormat> format;  // --format; else by the output's extension
    bool every = false;                // --every: a picture at each key wait
    bool cursor = true;                // --no-cursor turns it off
    std::string disk;
};

// Reads the arguments (the program's name left out), as brevinor reads its own.
// False, with the problem in a few words, for an unknown option, a missing or bad
// value, a second DISK, or no -o.
bool ParseShotCommandLine(const std::vector<std::string>& arguments, ShotCommandLine& line,
                          std::string& problem);

// The keys of a script: names apart by blanks. Up Down Left Right PgUp PgDn Home
// End Ins Del, F1 to F12, Enter Esc Tab Backspace Space, Ctrl-C (a Ctrl-Break),
// and a single character (its byte in the code page in use). False, naming the
// word, for anything else.
bool ParseKeyScript(const std::string& script, std::vector<pc::KeyEvent>& keys,
                    std::string& problem);

// The format of a name by its extension (.png, .svg, .html or .htm, .ans, .txt).
std::optional<ShotFormat> FormatOfName(const std::string& name);
std::optional<ShotFormat> FormatNamed(const std::string& name);

// The name of picture `number` (from 1) by a pattern with one printf-style
// %d, %Nd or %0Nd ("%%" is a "%"). False where the pattern has no such
// directive, or more than one, or another.
bool NameFromPattern(const std::string& pattern, int number, std::string& name);

// The bytes of a picture in a format.
bool RenderPicture(const pc::ScreenPicture& picture, ShotFormat format, bool cursor,
                   std::string& bytes, std::string& problem);

std::string ShotHelpText();

// The command as main runs it. Bad input goes to err with a non-zero exit:
// 2 for the command line (an option, a key name, a format), 66 for a DISK that
// does not open, 73 for a picture that cannot be written. Otherwise the
// program's report goes to out, its closing remarks to err, and the exit
// status is the program's (0 where the key script ran out at a key wait).
int RunShotCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);

}  // namespace shot
