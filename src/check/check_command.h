#pragma once
// The command brevinor-check [OPTION]... [DISK]: checks DISK (the current folder by
// default) and prints one line a problem, "FILE:LINE: problem".
#include <ostream>
#include <string>
#include <vector>

constexpr int kDiskClean = 0, kDiskHasProblems = 1, kUsageError = 2, kCheckFailed = 3;

// Runs the command with its arguments (the program's name left out); the
// findings go to out, the closing summary and usage errors to err. Returns the
// exit status: 0 for a clean disk, 1 when it found problems, 2 for bad arguments,
// 3 where the memory to read the disk ran out.
int RunCheckCommand(const std::vector<std::string>& arguments, std::ostream& out,
                    std::ostream& err);
