#include "terminal/terminal_type.h"

#include <cstdlib>
#include <string_view>

// term.h makes a macro of every capability's long name, so it stays in this file.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace pc {

namespace {

// A string capability as the writer sends it: empty where the terminal lacks
// it, padding ("$<5>", "$<2*/>") taken out, as no terminal emulator needs it.
std::string StringOf(const char* name) {
    const char* text = tigetstr(const_cast<char*>(name));
    if (!text || text == reinterpret_cast<const char*>(-1)) return {};
    std::string result;
    for (std::string_view rest = text; !rest.empty();) {
        if (rest.size() > 2 && rest[0] == '$' && rest[1] == '<') {
            size_t end = rest.find('>');
            if (end != std::string_view::npos) {
                rest.remove_prefix(end + 1);
                continue;
            }
        }
        result.push_back(rest[0]);
        rest.remove_prefix(1);
    }
    return result;
}

bool FlagOf(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }
int NumberOf(const char* name) {
    int value = tigetnum(const_cast<char*>(name));
    return value > 0 ? value : 0;
}

// The capabilities by name, into the fields of the record.
struct StringField {
    const char* name;
    std::string TerminalCapabilities::*field;
};
constexpr StringField kStrings[] = {
    {"cup", &TerminalCapabilities::cup},     {"home", &TerminalCapabilities::home},
    {"csr", &TerminalCapabilities::csr},
    {"ind", &TerminalCapabilities::ind},     {"ri", &TerminalCapabilities::ri},
    {"indn", &TerminalCapabilities::indn},   {"rin", &TerminalCapabilities::rin},
    {"il1", &TerminalCapabilities::il1},     {"dl1", &TerminalCapabilities::dl1},
    {"il", &TerminalCapabilities::il},       {"dl", &TerminalCapabilities::dl},
    {"cr", &TerminalCapabilities::cr},       {"cuf1", &TerminalCapabilities::cuf1},
    {"cuf", &TerminalCapabilities::cuf},     {"cub1", &TerminalCapabilities::cub1},
    {"cub", &TerminalCapabilities::cub},     {"cuu1", &TerminalCapabilities::cuu1},
    {"cuu", &TerminalCapabilities::cuu},     {"cud1", &TerminalCapabilities::cud1},
    {"cud", &TerminalCapabilities::cud},     {"hpa", &TerminalCapabilities::hpa},
    {"vpa", &TerminalCapabilities::vpa},     {"el", &TerminalCapabilities::el},
    {"ech", &TerminalCapabilities::ech},     {"clear", &TerminalCapabilities::clear},
    {"ich1", &TerminalCapabilities::ich1},   {"ich", &TerminalCapabilities::ich},
    {"sgr0", &TerminalCapabilities::sgr0},   {"setaf", &TerminalCapabilities::setaf},
    {"setab", &TerminalCapabilities::setab}, {"bold", &TerminalCapabilities::bold},
    {"blink", &TerminalCapabilities::blink}, {"rev", &TerminalCapabilities::rev},
    {"smul", &TerminalCapabilities::smul},   {"smacs", &TerminalCapabilities::smacs},
    {"rmacs", &TerminalCapabilities::rmacs}, {"acsc", &TerminalCapabilities::acsc},
    {"civis", &TerminalCapabilities::civis}, {"cnorm", &TerminalCapabilities::cnorm},
};

}  // namespace

bool ReadTerminalType(const char* type, int fd, TerminalCapabilities& capabilities,
                      TerminalModes& modes, std::string& problem) {
    const char* name = type ? type : std::getenv("TERM");
    std::string shown = std::string("\"") + (name ? name : "") + "\"";
    int error = 0;
    TERMINAL* before = cur_term;
    if (!name || !*name || setupterm(type, fd, &error) != OK) {
        problem = error == -1 ? "the terminal database cannot be found"
                              : "the terminal type " + shown + " is not known";
        set_curterm(before);
        return false;
    }
    capabilities = TerminalCapabilities{};
    for (const StringField& entry : kStrings) capabilities.*entry.field = StringOf(entry.name);
    capabilities.bce = FlagOf("bce");
    capabilities.am = FlagOf("am");
    capabilities.xenl = FlagOf("xenl");
    capabilities.colours = NumberOf("colors");
    capabilities.pairs = NumberOf("pairs");
    modes = TerminalModes{StringOf("smcup"), StringOf("rmcup"), StringOf("smkx"),
                          StringOf("rmkx"),  StringOf("enacs"), StringOf("bel"),
                          NumberOf("lines"), NumberOf("cols")};
    del_curterm(cur_term);
    set_curterm(before);
    if (capabilities.cup.empty()) {
        problem = "the terminal type " + shown + " cannot move its cursor, which brevinor needs";
        return false;
    }
    return true;
}

}  // namespace pc
