/*
 * Loads the terminfo entry of a type, tests it for cursor addressing, then frees it and makes the
 * previously current terminal current again, so the question leaves no trace in curses.
 */
#include "platform/terminal_type.h"

#include <cstdlib>

// term.h makes a macro of every capability name, so it stays in this file.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace pc {

bool TerminalTypeCanShowScreen(const char* type, int fd, std::string& problem) {
    const char* name = type ? type : std::getenv("TERM");
    std::string shown = std::string("\"") + (name ? name : "") + "\"";
    int error = 0;
    TERMINAL* before = cur_term;
    if (setupterm(type, fd, &error) != OK) {
        problem = error == -1 ? "the terminal database cannot be found"
                              : "the terminal type " + shown + " is not known";
        set_curterm(before);
        return false;
    }
    const char* address = tigetstr(const_cast<char*>("cup"));
    // tigetstr gives null for an absent capability and -1 for a name that is no string capability.
    // The test precedes del_curterm, which frees the entry's strings.
    bool canAddress = address && address != reinterpret_cast<const char*>(-1);
    del_curterm(cur_term);
    set_curterm(before);
    if (!canAddress)
        problem = "the terminal type " + shown + " cannot move its cursor, which brevinor needs";
    return canAddress;
}

}  // namespace pc
