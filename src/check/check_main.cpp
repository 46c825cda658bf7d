// brevinor-check [DISK]: checks a brevinor disk with the program's own readers.
#include <exception>
#include <iostream>
#include <new>

#include "check/check_command.h"

int main(int argc, char** argv) {
    try {
        return RunCheckCommand({argv + 1, argv + argc}, std::cout, std::cerr);
    } catch (const std::bad_alloc&) {
        std::cerr << "brevinor-check: out of memory\n";
        return 3;
    } catch (const std::exception& failure) {
        std::cerr << "brevinor-check: " << failure.what() << "\n";
        return 3;
    }
}
