#pragma once
// Where in the program's source a call was made: std::source_location where the
// C++ library has it, else the same two questions answered by the compiler's
// builtins (the browser build's library is older than the header).
#if __has_include(<source_location>)
#include <source_location>
#endif

namespace pc {

#if defined(__cpp_lib_source_location)
using SourcePlace = std::source_location;
#else
class SourcePlace {
public:
    static constexpr SourcePlace current(const char* file = __builtin_FILE(),
                                         unsigned line = __builtin_LINE()) {
        return SourcePlace(file, line);
    }
    constexpr const char* file_name() const { return file_; }
    constexpr unsigned line() const { return line_; }

private:
    constexpr SourcePlace(const char* file, unsigned line) : file_(file), line_(line) {}
    const char* file_;
    unsigned line_;
};
#endif

}  // namespace pc
