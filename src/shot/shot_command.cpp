/*
 * Turns a command line into pictures of the PC screen: it reads the options, turns the key script
 * into key events, opens the disk, runs the program on a headless backend and writes the captured
 * screens in the chosen format. RunShotCommand drives the whole path, and the other functions are
 * its steps, reporting failure as false or an empty optional. Whatever can be refused from the
 * command line alone is refused before the disk is opened, so a bad option or key name never
 * starts the program. A shared problem string carries the reason from the step that failed to the
 * one place that prints it.
 */
#include "shot/shot_command.h"

#include <cerrno>
#include <cstring>
#include <sstream>

#include "app/headless_run.h"
#include "charset/ascii_case.h"
#include "charset/code_page.h"
#include "charset/printable_text.h"
#include "disks/disk_open.h"
#include "pc/command_options.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "picture/screen_markup.h"
#include "picture/screen_png.h"
#include "picture/screen_text.h"

namespace shot {

namespace {

// Pairs a word of the key script with the event it queues. Keys with a scan code are Extended
// events and keys with a character are Byte events; Ctrl-C is a Break event whose code is 0.
struct KeyName {
    const char* name;
    pc::KeyEvent key;
};
using Kind = pc::KeyEvent::Kind;
// Each name here is at least two characters long, so none hides a key given as a single character.
// Space needs a name because blanks separate the words of a script. ParseKeyScript lists these
// names in its error message and ShotHelpText in the help, so a new key belongs in all three
// places.
const KeyName kKeyNames[] = {
    {"Up", {Kind::Extended, pc::scan::Up}},
    {"Down", {Kind::Extended, pc::scan::Down}},
    {"Left", {Kind::Extended, pc::scan::Left}},
    {"Right", {Kind::Extended, pc::scan::Right}},
    {"PgUp", {Kind::Extended, pc::scan::PgUp}},
    {"PgDn", {Kind::Extended, pc::scan::PgDn}},
    {"Home", {Kind::Extended, pc::scan::Home}},
    {"End", {Kind::Extended, pc::scan::End}},
    {"Ins", {Kind::Extended, pc::scan::Ins}},
    {"Del", {Kind::Extended, pc::scan::Del}},
    {"F1", {Kind::Extended, pc::scan::F1}},
    {"F2", {Kind::Extended, pc::scan::F2}},
    {"F3", {Kind::Extended, pc::scan::F3}},
    {"F4", {Kind::Extended, pc::scan::F4}},
    {"F5", {Kind::Extended, pc::scan::F5}},
    {"F6", {Kind::Extended, pc::scan::F6}},
    {"F7", {Kind::Extended, pc::scan::F7}},
    {"F8", {Kind::Extended, pc::scan::F8}},
    {"F9", {Kind::Extended, pc::scan::F9}},
    {"F10", {Kind::Extended, pc::scan::F10}},
    {"F11", {Kind::Extended, pc::scan::F11}},
    {"F12", {Kind::Extended, pc::scan::F12}},
    {"Enter", {Kind::Byte, pc::kEnter}},
    {"Esc", {Kind::Byte, pc::kEsc}},
    {"Tab", {Kind::Byte, pc::kTab}},
    {"Backspace", {Kind::Byte, pc::kBackspace}},
    {"Space", {Kind::Byte, ' '}},
    {"Ctrl-C", {Kind::Break, 0}},
};

struct FormatName {
    const char* name;
    ShotFormat format;
};
// Two names may lead to one format, as html and htm do. The names are in lower case and are
// compared exactly.
const FormatName kFormatNames[] = {
    {"png", ShotFormat::Png},  {"svg", ShotFormat::Svg},  {"html", ShotFormat::Html},
    {"htm", ShotFormat::Html}, {"ans", ShotFormat::Ansi}, {"txt", ShotFormat::Text},
};

// The one character of a UTF-8 word, or false where the word is not one character.
bool SingleCharacter(const std::string& word, char32_t& character) {
    // The cast matters where char is signed: 0xC3 would otherwise be negative and fail each of the
    // range tests below. The word must not be empty, which holds for words read with >>.
    auto byte = [&](size_t i) { return static_cast<unsigned char>(word[i]); };
    if (word.size() == 1 && byte(0) < 0x80) {
        character = byte(0);
        return true;
    }
    // The lead byte tells the length of the sequence. A continuation byte (0x80 to 0xBF) in first
    // place gives 0 and is refused, as is a word longer or shorter than its lead byte says, so
    // "ab" is not a character.
    size_t length = byte(0) >= 0xF0 ? 4 : byte(0) >= 0xE0 ? 3 : byte(0) >= 0xC0 ? 2 : 0;
    if (length == 0 || word.size() != length) return false;
    // The mask keeps the payload bits of the lead byte, and each further byte adds six. For C3 A9
    // the length is 2 and the mask 0x1F, so 0x03 is kept; shifted by six and joined with 0x29 it
    // gives 0xE9.
    character = byte(0) & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return false;
        character = character << 6 | (byte(i) & 0x3F);
    }
    return true;
}

void Write(std::FILE* stream, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stream);
}

bool WriteFile(const std::string& name, const std::string& bytes, std::FILE* out,
               std::string& problem) {
    // Here "-" means the stream handed in, not a file of that name. The stream is flushed but
    // stays open, since the caller still writes the program's report to it.
    if (name == "-") {
        Write(out, bytes);
        return std::fflush(out) == 0;
    }
    std::FILE* file = std::fopen(name.c_str(), "wb");
    if (!file) {
        problem = "cannot write " + name + ": " + std::strerror(errno);
        return false;
    }
    bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // errno is saved because fclose may change it before the message for a short write is built.
    int error = errno;
    // fclose comes first in the condition so that the file is closed even after a short write. Its
    // own result counts too: buffered bytes may reach the disk only at this point, so a full disk
    // can show up here first.
    if (std::fclose(file) != 0 || !written) {
        problem = "cannot write " + name + ": " + std::strerror(written ? errno : error);
        return false;
    }
    return true;
}

}  // namespace

bool ParseShotCommandLine(const std::vector<std::string>& arguments, ShotCommandLine& line,
                          std::string& problem) {
    bool haveOutput = false;
    // Reads the options that belong to this command alone. Taken means the argument was used, Bad
    // that it was recognised but its value was not acceptable, with the reason in why, and Other
    // leaves the argument to ReadArguments. OptionValue gets the position as well, for a value
    // that stands in the next argument.
    auto own = [&](const std::vector<std::string>& all, size_t& at, std::string& why) {
        const std::string& argument = all[at];
        std::string value;
        if (argument == "--every") {
            line.every = true;
        } else if (argument == "--no-cursor") {
            line.cursor = false;
        } else if (pc::IsOption(argument, "--keys")) {
            if (!pc::OptionValue(all, at, "--keys", value, why)) return OptionReading::Bad;
            line.keys = value;
        } else if (pc::IsOption(argument, "--format")) {
            if (!pc::OptionValue(all, at, "--format", value, why)) return OptionReading::Bad;
            line.format = FormatNamed(value);
            if (!line.format) {
                why = "unknown format \"" + value + "\" (png, svg, html, ans or txt)";
                return OptionReading::Bad;
            }
        } else if (argument == "-o" || pc::IsOption(argument, "--output")) {
            if (!pc::OptionValue(all, at, argument == "-o" ? "-o" : "--output", value, why))
                return OptionReading::Bad;
            line.output = value;
            haveOutput = true;
        } else if (argument.starts_with("-o") && argument.size() > 2) {
            // The value joined to the short option: "-oshot.png" gives "shot.png". A bare "-o" was
            // caught by the branch above. Where the output is named more than once, the last one
            // stands.
            line.output = argument.substr(2);
            haveOutput = true;
        } else {
            return OptionReading::Other;
        }
        return OptionReading::Taken;
    };
    if (!ReadArguments(arguments, line, line.disk, own, problem)) return false;
    // Help and version need no output name, so they are let through without one.
    if (!haveOutput && !line.help && !line.version) {
        problem = "-o FILE names where the picture goes";
        return false;
    }
    return true;
}

// Appends one event for each word, so an empty script succeeds and adds no keys. On an unknown
// word the keys read before it stay in the vector, and the caller must heed the false result.
bool ParseKeyScript(const std::string& script, std::vector<pc::KeyEvent>& keys,
                    std::string& problem) {
    std::istringstream words(script);
    std::string word;
    while (words >> word) {
        bool known = false;
        for (const KeyName& name : kKeyNames)
            if (pc::SameIgnoringCase(word, name.name)) {
                keys.push_back(name.key);
                known = true;
                break;
            }
        if (known) continue;
        char32_t character = 0;
        int byte = SingleCharacter(word, character) ? pc::UnicodeToCodePage(character) : -1;
        // -1 stands for a word that is not a single character. The test also turns away 0, so a
        // NUL byte is never queued as a key.
        if (byte <= 0) {
            problem = "unknown key \"" + word +
                      "\" (Up, Down, Left, Right, PgUp, PgDn, Home, End, Ins, Del, F1 to F12, "
                      "Enter, Esc, Tab, Backspace, Space, Ctrl-C, or one character)";
            return false;
        }
        keys.push_back({Kind::Byte, static_cast<uint8_t>(byte)});
    }
    return true;
}

std::optional<ShotFormat> FormatNamed(const std::string& name) {
    for (const FormatName& format : kFormatNames)
        if (name == format.name) return format.format;
    return std::nullopt;
}

// Only a dot after the last slash starts an extension: "out.d/shot" has none, while "shot.PNG" is
// lowered to "png" and found. "-" has no dot either, so a picture for standard output needs
// --format.
std::optional<ShotFormat> FormatOfName(const std::string& name) {
    size_t slash = name.rfind('/');
    size_t dot = name.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::nullopt;
    return FormatNamed(pc::AsciiLowerCase(name.substr(dot + 1)));
}

// Builds the name of one numbered picture from a small part of the printf notation: %% and %d,
// with an optional width and leading zero. The pattern is read by hand and never handed to printf.
// With "shot-%02d.png" and 1, the width is 2 and "1" is padded to "01", giving "shot-01.png"; 100
// stays "100", since a width only pads. On false, name may hold part of the text.
bool NameFromPattern(const std::string& pattern, int number, std::string& name) {
    name.clear();
    int directives = 0;
    for (size_t at = 0; at < pattern.size(); ++at) {
        if (pattern[at] != '%') {
            name += pattern[at];
            continue;
        }
        if (at + 1 < pattern.size() && pattern[at + 1] == '%') {
            name += '%';
            ++at;
            continue;
        }
        size_t end = at + 1;
        bool zeros = end < pattern.size() && pattern[end] == '0';
        int width = 0;
        // A leading 0 is noted above and then read again here as a digit, which leaves the width
        // unchanged. Reading stops once the width reaches 100, so a long row of digits cannot
        // overflow the int.
        while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end])) &&
               width < 100)
            width = width * 10 + (pattern[end++] - '0');
        if (end >= pattern.size() || pattern[end] != 'd' || width >= 100) return false;
        std::string digits = std::to_string(number);
        if (static_cast<int>(digits.size()) < width)
            digits.insert(0, width - digits.size(), zeros ? '0' : ' ');
        name += digits;
        ++directives;
        at = end;
    }
    // Exactly one number is required: without one every picture would get the same name.
    return directives == 1;
}

// Only the PNG path can fail with a reason. The cursor choice goes to the PNG, SVG and HTML
// renderers; the ANSI and text ones take the screen alone.
bool RenderPicture(const pc::ScreenPicture& screen, ShotFormat format, bool cursor,
                   std::string& bytes, std::string& problem) {
    picture::PictureOptions options;
    options.cursor = cursor;
    switch (format) {
    case ShotFormat::Png:
        return picture::EncodePng(picture::DrawScreen(screen, options), bytes, problem);
    case ShotFormat::Svg: bytes = picture::RenderSvg(screen, options); return true;
    case ShotFormat::Html: bytes = picture::RenderHtml(screen, options, "brevinor"); return true;
    case ShotFormat::Ansi: bytes = picture::RenderAnsi(screen); return true;
    case ShotFormat::Text: bytes = picture::RenderText(screen); return true;
    }
    return false;
}

std::string ShotHelpText() {
    return "usage: brevinor-shot [OPTION]... [DISK]\n"
           "Runs brevinor on a PC without a terminal, with a script of keys, and writes\n"
           "the screen at the last key wait as a picture. DISK is as brevinor takes it\n"
           "(set.zip//DISK2 names one disk of several inside an archive or image;\n"
           "cd.iso//GAMES/SET.ZIP//DISK2 one inside an archive inside it, at most 3\n"
           "deep, the limits counted over the chain).\n"
           "\n"
           "Options:\n"
           "  -o FILE            where the picture goes (- for standard output); with\n"
           "                     --every a pattern such as shot-%02d.png\n"
           "      --keys KEYS    the keys, apart by blanks: Up Down Left Right PgUp PgDn\n"
           "                     Home End Ins Del F1 to F12 Enter Esc Tab Backspace Space\n"
           "                     Ctrl-C (names in any case), or one character\n"
           "      --every        a picture at every key wait, numbered from 1\n"
           "      --format F     png, svg, html, ans (ANSI colour text) or txt (UTF-8\n"
           "                     text); else told by the extension of FILE\n"
           "      --no-cursor    leave the cursor out of the picture\n"
           "      --mono         the screen of a monochrome display\n"
           "      --color, --colour\n"
           "                     colour even where BREVINOR_DISPLAY says mono\n"
           "      --codepage N, --codepage=N\n"
           "                     the disk's bytes in code page N, as brevinor takes it\n"
           "  -h, --help         show this help and exit\n"
           "  -V, --version      show the version and exit\n"
           "  --                 end of the options\n"
           "\n"
           "Printer ports print nowhere (/dev/null) unless BREVINOR_LPTn is set.\n"
           "Where the program ends (Esc on the main menu, a run-time error, Ctrl-C) the\n"
           "last screen is written all the same and the report is on standard output.\n"
           "\n"
           "Exit status:\n"
           "  0      the keys ran out at a key wait\n"
           "  2      a bad command line, key name, format or code page\n"
           "  66     the DISK cannot be opened (for want of memory too)\n"
           "  70     memory ran out once the disk was open\n"
           "  73     a picture could not be written\n"
           "  other  the program ended before the keys did: its own exit status\n";
}

int RunShotCommand(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
    ShotCommandLine line;
    std::string problem;
    // Captures problem by reference, so it prints the reason left by whichever step failed last,
    // and passes the status through so that a caller can return it directly.
    auto fail = [&](int status) {
        Write(err, "brevinor-shot: " + pc::Printable(problem, false) + "\n");
        return status;
    };
    if (!ParseShotCommandLine(arguments, line, problem)) {
        fail(kShotUsageExitStatus);
        Write(err, "usage: brevinor-shot [OPTION]... [DISK]   (brevinor-shot --help tells more)\n");
        return kShotUsageExitStatus;
    }
    if (line.help) {
        Write(out, ShotHelpText());
        return 0;
    }
    if (line.version) {
        Write(out, std::string("brevinor-shot ") + BREVINOR_VERSION + "\n");
        return 0;
    }
    // A format given by option wins over the extension, so any file name will do with --format.
    std::optional<ShotFormat> format = line.format ? line.format : FormatOfName(line.output);
    if (!format) {
        problem = "cannot tell the format of \"" + line.output +
                  "\": name it .png, .svg, .html, .ans or .txt, or give --format";
        return fail(kShotUsageExitStatus);
    }
    std::string name;
    // A trial with number 1 checks the pattern before anything runs. Whether a pattern is accepted
    // does not depend on the number, which is why the result is not looked at again when the
    // pictures are written.
    if (line.every && !NameFromPattern(line.output, 1, name)) {
        problem = "with --every, -o takes a pattern with one %d (such as shot-%02d.png), not \"" +
                  line.output + "\"";
        return fail(kShotUsageExitStatus);
    }
    // No terminal to ask: colour unless the command line or BREVINOR_DISPLAY says mono.
    pc::DisplayChoice display = line.display != pc::DisplayChoice::Automatic
                                    ? line.display
                                    : pc::DisplayChoiceFromEnvironment();
    pc::MachineSettings settings = pc::SettingsFromEnvironment(
        display == pc::DisplayChoice::Monochrome ? display : pc::DisplayChoice::Colour);
    if (line.codePage) settings.codePage = *line.codePage;
    for (std::string& destination : settings.printerDestinations)
        if (destination.empty()) destination = "/dev/null";
    // The code page is loaded before the key script is read, because the script's characters are
    // turned into code page bytes.
    if (!pc::LoadCodePage(settings.codePage, problem)) return fail(kShotUsageExitStatus);
    std::vector<pc::KeyEvent> keys;
    if (!ParseKeyScript(line.keys, keys, problem)) return fail(kShotUsageExitStatus);
    if (!pc::OpenDisk(line.disk, settings, problem)) return fail(kShotNoDiskExitStatus);

    pc::HeadlessBackend backend;
    // Without --every just the last picture is wanted, and the backend has to be told before the
    // run starts.
    if (!line.every) backend.KeepLastPictureOnly();
    ProgramEnd end = RunOnHeadlessPc(settings, keys, backend);
    std::vector<pc::ScreenPicture> pictures = backend.TakePictures();
    // A program that ended before its first key wait leaves the screen it ended on.
    if (pictures.empty()) pictures.push_back(pc::TakePicture(backend.Beeps()));
    // The program's own exit status is the result unless writing a picture fails below.
    int status = end.exitCode;
    for (size_t i = 0; i < pictures.size(); ++i) {
        std::string bytes;
        if (line.every)
            NameFromPattern(line.output, static_cast<int>(i) + 1, name);
        else
            name = line.output;
        if (!RenderPicture(pictures[i], *format, line.cursor, bytes, problem) ||
            !WriteFile(name, bytes, out, problem)) {
            // The first failure ends the loop: pictures already written stay, later ones are not
            // tried, and the failure replaces the program's exit status. The report and the
            // closing remarks are still written.
            Write(err, "brevinor-shot: " + pc::Printable(problem, false) + "\n");
            status = kShotCannotWriteExitStatus;
            break;
        }
    }
    Write(out, end.report);
    for (const std::string& remark : pc::TakeClosingRemarks())
        Write(err, "brevinor: " + remark + "\n");
    std::fflush(out);
    return status;
}

}  // namespace shot
