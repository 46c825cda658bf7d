#pragma once
// The command lines of brevinor and its tools, GNU style: the one reading of an
// option that takes a value, "--name=value" or "--name value".
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace pc {

// Whether the argument is the option: "--name", or "--name=" and a value.
bool IsOption(const std::string& argument, const std::string& name);

// The value of the option at arguments[at]: after its "=", or else the next
// argument (at moves on to it). False, with "option NAME needs a value", when
// there is none.
bool OptionValue(const std::vector<std::string>& arguments, size_t& at, const std::string& name,
                 std::string& value, std::string& problem);

// A command as main runs it: its arguments (argv less the program's name),
// standard output and standard error in, its exit status out.
using CommandEntry = int (*)(const std::vector<std::string>& arguments, std::FILE* out,
                             std::FILE* err);
// Runs the command on main's arguments. Out of memory where no part of the
// command could say so: one line naming the program, status 70, never an abort.
int RunCommandMain(const char* program, CommandEntry command, int argc, char** argv);

}  // namespace pc
