/*
 * Matches an option and reads its value in two steps, IsOption before OptionValue, and runs a
 * command with a last catch for exhausted memory.
 */
#include "pc/command_options.h"

#include <new>

namespace pc {

bool IsOption(const std::string& argument, const std::string& name) {
    return argument == name || (argument.size() > name.size() && argument.starts_with(name) &&
                                argument[name.size()] == '=');
}

bool OptionValue(const std::vector<std::string>& arguments, size_t& at, const std::string& name,
                 std::string& value, std::string& problem) {
    const std::string& argument = arguments[at];
    // The name itself is not compared here, so IsOption must have accepted this argument first;
    // "--name=" gives an empty value, not a problem.
    if (argument.size() > name.size() && argument[name.size()] == '=') {
        value = argument.substr(name.size() + 1);
        return true;
    }
    if (at + 1 >= arguments.size()) {
        problem = "option " + name + " needs a value";
        return false;
    }
    // Takes the next argument whatever it is, even one starting with "--".
    value = arguments[++at];
    return true;
}

int RunCommandMain(const char* program, CommandEntry command, int argc, char** argv) {
    try {
        return command({argv + 1, argv + argc}, stdout, stderr);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program);
        return 70;
    }
}

}  // namespace pc
