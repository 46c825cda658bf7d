#pragma once
// The command brevinor-check [OPTION]... [DISK]: checks DISK (the current folder by
// default) and prints one line a problem, "FILE:LINE: problem".
#include <ostream>
#include <string>
#include <vector>

constexpr int kDiskClean = 0, kDiskHasProblems = 1, kUsageError = 2, kCheckFailed = 3;
// A DISK that cannot be opened, as brevinor and the other tools end on one.
constexpr int kDiskDoesNotOpen = 66;

// Runs the command with its arguments (the program's name left out); the
// findings go to out, the closing summary and usage errors to err. Returns the
// exit status: 0 for a clean disk, 1 when it found problems, 2 for bad arguments,
// 3 where the memory to read the disk ran out, 66 for a DISK that does not open.
int RunCheckCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err);
