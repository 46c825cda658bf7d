/*
 * Generates the texts and the menu the benchmarks read, writes them to a temporary folder and
 * points the emulated machine at it. The generators use fixed seeds and no outside input, so each
 * run measures the same bytes. SampleText first settles the line lengths, then fills each line
 * with words from one shared number sequence. The SampleDisk constructor writes the files;
 * ResetMachineOnDisk must follow before they can be opened by bare name.
 */
#include "sample_disk.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "console/text_colours.h"
#include "console/text_console.h"
#include "pc/machine.h"

namespace {

constexpr int kTextLines = 340, kTextCharacters = 23506;
constexpr int kShortest = 60, kLongest = 79;

// Words listed more than once are drawn more often; changing the list or its order changes the
// sample text.
const char* const kWords[] = {
    "the",    "reader",  "opens",    "a",    "text",     "and",  "moves", "through", "it",
    "line",   "by",      "line",     "or",   "page",     "by",   "page",  "while",   "every",
    "key",    "is",      "answered", "at",   "once",     "over", "a",     "slow",    "serial",
    "line",   "or",      "a",        "link", "across",   "the",  "world", "so",      "each",
    "screen", "must",    "reach",    "the",  "terminal", "in",   "as",    "few",     "bytes",
    "as",     "it",      "can",      "with", "colours",  "kept", "where", "they",    "belong",
    "and",    "nothing", "drawn",    "twice"};
constexpr int kWordCount = sizeof kWords / sizeof kWords[0];

// The pseudo-random numbers of bench/terminal_bytes, the same in both.
class Numbers {
public:
    explicit Numbers(uint32_t seed) : state_(seed) {}
    uint32_t Next() {
        // Unsigned wrap-around followed by the mask keeps the state modulo 2^31. The low 8 bits
        // are dropped because they repeat with short periods in such a generator: seed 42 gives
        // state 1250496027 and returns 4884750.
        state_ = (state_ * 1103515245u + 12345u) & 0x7FFFFFFFu;
        return state_ >> 8;
    }

private:
    uint32_t state_;
};

std::vector<int> LineLengths() {
    Numbers numbers(20240601);
    std::vector<int> lengths;
    int total = 0;
    for (int i = 0; i < kTextLines; ++i) {
        lengths.push_back(kShortest + static_cast<int>(numbers.Next() % 20));
        total += lengths.back();
    }
    // Moves one line at a time by one character, round and round, until the total is exact. It
    // ends because 340 lines of 60 to 79 characters can hold 20400 to 26860, and 23506 lies
    // between.
    for (int i = 0; total != kTextCharacters; i = (i + 1) % kTextLines) {
        int step = total < kTextCharacters ? 1 : -1;
        if (lengths[i] + step >= kShortest && lengths[i] + step <= kLongest) {
            lengths[i] += step;
            total += step;
        }
    }
    return lengths;
}

std::string TextLine(int length, Numbers& numbers) {
    std::string line;
    for (;;) {
        std::string word = kWords[numbers.Next() % kWordCount];
        size_t grown = line.size() + word.size() + (line.empty() ? 0 : 1);
        // The word that does not fit is dropped, but its number is already used up, so the next
        // line goes on from the number after it.
        if (grown > static_cast<size_t>(length)) break;
        if (!line.empty()) line += ' ';
        line += word;
    }
    // Fills the line to exactly the length asked for: a gap of 1 becomes a full stop, a gap of 5
    // becomes a space and "cont".
    int rest = length - static_cast<int>(line.size());
    if (rest == 1) {
        line += '.';
    } else if (rest > 1) {
        std::string filler;
        while (static_cast<int>(filler.size()) < rest - 1) filler += "continued";
        line += ' ' + filler.substr(0, static_cast<size_t>(rest - 1));
    }
    if (line[0] >= 'a' && line[0] <= 'z') line[0] = static_cast<char>(line[0] - 'a' + 'A');
    return line;
}

void WriteFile(const std::string& folder, const std::string& name, const std::string& bytes) {
    std::ofstream out(std::filesystem::path(folder) / name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open also ends up here, since writing to an unopened stream leaves it failed.
    if (!out) throw std::runtime_error("cannot write " + name);
}

}  // namespace

std::string SampleText() {
    Numbers numbers(42);
    std::string text;
    for (int length : LineLengths()) text += TextLine(length, numbers) + "\r\n";
    return text;
}

std::string LargestText() {
    constexpr int kLines = 1021, kCharacters = 23984;
    std::string text;
    int written = 0;
    for (int n = 0; n < kLines; ++n) {
        // 24 or 23 characters a line, so that the last line ends on the last one.
        int length = (kCharacters - written) / (kLines - n);
        std::string line = "Line " + std::to_string(n + 1) + " of the largest text";
        line.resize(static_cast<size_t>(length), '.');
        text += line + "\r\n";
        written += length;
    }
    return text;
}

std::string SampleMenu() {
    std::string menu = "HEADLINE \"  The sample disk\"\r\n";
    for (int n = 1; n <= 19; ++n) {
        std::string label = " Sample text " + std::to_string(n);
        label.resize(20, ' ');
        menu += "SELECTION \"" + label + "\" " + kSampleTextName + "\r\n";
    }
    menu += "STATUS \" [Up] [Down] choose   [Enter] open   [Esc] leave\"\r\n";
    menu += "POSITION 30 1\r\n";
    return menu;
}

SampleDisk::SampleDisk() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "brevinor-bench-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the path is copied only afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    WriteFile(path_, kSampleTextName, SampleText());
    WriteFile(path_, kLargestTextName, LargestText());
    WriteFile(path_, kSampleMenuName, SampleMenu());
}

SampleDisk::~SampleDisk() {
    std::error_code ignored;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

void SampleDisk::ResetMachineOnDisk() const {
    pc::MachineSettings settings;
    settings.currentDirectory = path_;
    pc::ResetMachine(settings);
    StartConsole();
    // Set after StartConsole, so that these values hold whatever it leaves there.
    NormalColor = 15;
    HighlightColor = 14;
}
