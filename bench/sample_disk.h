#pragma once
// The disks the benchmarks read: the sample text of bench/terminal_bytes (340
// lines of 60 to 79 characters, 23,506 in all), the largest text the document
// store takes, and a menu of 19 entries, in a temporary folder of their own.
#include <string>

// The text bench/terminal_bytes generates, line for line: CR LF after each line.
std::string SampleText();
// 1021 lines and 23,984 characters: the most lines and the most characters the
// store keeps, so that loading it is the longest load there is.
std::string LargestText();
// A menu of 19 entries whose labels are 20 characters wide, all opening the
// sample text, in a box at column 30 of row 1.
std::string SampleMenu();

constexpr const char* kSampleTextName = "!sample.txt";
constexpr const char* kLargestTextName = "!largest.txt";
constexpr const char* kSampleMenuName = "brevinor.mnu";

// A temporary folder holding the three files, removed at the end; the machine
// is reset onto it (current directory, a fresh heap and stack, blank video).
class SampleDisk {
public:
    SampleDisk();
    ~SampleDisk();
    SampleDisk(const SampleDisk&) = delete;
    SampleDisk& operator=(const SampleDisk&) = delete;

    const std::string& Path() const { return path_; }
    // A fresh machine on this disk, with the console started and the colours of
    // a colour display, as the program has them once it has started.
    void ResetMachineOnDisk() const;

private:
    std::string path_;
};
