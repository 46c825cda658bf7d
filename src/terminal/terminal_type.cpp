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
std::string Shown(const char* text) {
    if (!text || text == reinterpret_cast<const char*>(-1)) return {};
    std::string_view rest = text;
    std::string result;
    result.reserve(rest.size());
    for (;;) {
        size_t padding = rest.find("$<");
        size_t end = padding == std::string_view::npos ? padding : rest.find('>', padding);
        if (end == std::string_view::npos) return result.append(rest);
        result.append(rest.substr(0, padding));
        rest.remove_prefix(end + 1);
    }
}

// Absent and cancelled flags and numbers are below 1. terminfo's own fields
// hold a number in 16 bits, one larger (a direct-colour entry's colours and
// pairs) as 32767: plenty for the 16 colours and 128 pairs the writer asks,
// and asking by name for the whole number (tigetnum) costs more than the rest
// of the reading together.
bool Flag(int value) { return value > 0; }
int Number(int value) { return value > 0 ? value : 0; }

// The capabilities of the terminal set up, straight from terminfo's fields
// (term.h names each), as asking by name (tigetstr) would search the names for
// every one.
void ReadCapabilities(TerminalCapabilities& caps, TerminalModes& modes) {
    // A table and one loop: the strings are read once, at start-up, and a line
    // for each would make a long function of one string's assignment again and
    // again.
    using Field = std::string TerminalCapabilities::*;
    const struct {
        Field field;
        const char* text;
    } strings[] = {
        {&TerminalCapabilities::cup, cursor_address},
        {&TerminalCapabilities::home, cursor_home},
        {&TerminalCapabilities::csr, change_scroll_region},
        {&TerminalCapabilities::ind, scroll_forward},
        {&TerminalCapabilities::ri, scroll_reverse},
        {&TerminalCapabilities::indn, parm_index},
        {&TerminalCapabilities::rin, parm_rindex},
        {&TerminalCapabilities::il1, insert_line},
        {&TerminalCapabilities::dl1, delete_line},
        {&TerminalCapabilities::il, parm_insert_line},
        {&TerminalCapabilities::dl, parm_delete_line},
        {&TerminalCapabilities::cr, carriage_return},
        {&TerminalCapabilities::cuf1, cursor_right},
        {&TerminalCapabilities::cuf, parm_right_cursor},
        {&TerminalCapabilities::cub1, cursor_left},
        {&TerminalCapabilities::cub, parm_left_cursor},
        {&TerminalCapabilities::cuu1, cursor_up},
        {&TerminalCapabilities::cuu, parm_up_cursor},
        {&TerminalCapabilities::cud1, cursor_down},
        {&TerminalCapabilities::cud, parm_down_cursor},
        {&TerminalCapabilities::hpa, column_address},
        {&TerminalCapabilities::vpa, row_address},
        {&TerminalCapabilities::el, clr_eol},
        {&TerminalCapabilities::ech, erase_chars},
        {&TerminalCapabilities::clear, clear_screen},
        {&TerminalCapabilities::ich1, insert_character},
        {&TerminalCapabilities::ich, parm_ich},
        {&TerminalCapabilities::sgr0, exit_attribute_mode},
        {&TerminalCapabilities::setaf, set_a_foreground},
        {&TerminalCapabilities::setab, set_a_background},
        {&TerminalCapabilities::bold, enter_bold_mode},
        {&TerminalCapabilities::blink, enter_blink_mode},
        {&TerminalCapabilities::rev, enter_reverse_mode},
        {&TerminalCapabilities::smul, enter_underline_mode},
        {&TerminalCapabilities::smacs, enter_alt_charset_mode},
        {&TerminalCapabilities::rmacs, exit_alt_charset_mode},
        {&TerminalCapabilities::acsc, acs_chars},
        {&TerminalCapabilities::civis, cursor_invisible},
        {&TerminalCapabilities::cnorm, cursor_normal},
    };
    for (const auto& entry : strings) caps.*entry.field = Shown(entry.text);
    caps.bce = Flag(back_color_erase);
    caps.am = Flag(auto_right_margin);
    caps.xenl = Flag(eat_newline_glitch);
    caps.colours = Number(max_colors);
    caps.pairs = Number(max_pairs);
    modes = TerminalModes{Shown(enter_ca_mode), Shown(exit_ca_mode), Shown(keypad_xmit),
                          Shown(keypad_local),  Shown(ena_acs),      Shown(bell),
                          Number(lines),        Number(columns)};
}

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
    ReadCapabilities(capabilities, modes);
    del_curterm(cur_term);
    set_curterm(before);
    if (capabilities.cup.empty()) {
        problem = "the terminal type " + shown + " cannot move its cursor, which brevinor needs";
        return false;
    }
    return true;
}

}  // namespace pc
