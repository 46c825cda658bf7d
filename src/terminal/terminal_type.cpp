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
    caps = TerminalCapabilities{};
    caps.cup = Shown(cursor_address);
    caps.home = Shown(cursor_home);
    caps.csr = Shown(change_scroll_region);
    caps.ind = Shown(scroll_forward);
    caps.ri = Shown(scroll_reverse);
    caps.indn = Shown(parm_index);
    caps.rin = Shown(parm_rindex);
    caps.il1 = Shown(insert_line);
    caps.dl1 = Shown(delete_line);
    caps.il = Shown(parm_insert_line);
    caps.dl = Shown(parm_delete_line);
    caps.cr = Shown(carriage_return);
    caps.cuf1 = Shown(cursor_right);
    caps.cuf = Shown(parm_right_cursor);
    caps.cub1 = Shown(cursor_left);
    caps.cub = Shown(parm_left_cursor);
    caps.cuu1 = Shown(cursor_up);
    caps.cuu = Shown(parm_up_cursor);
    caps.cud1 = Shown(cursor_down);
    caps.cud = Shown(parm_down_cursor);
    caps.hpa = Shown(column_address);
    caps.vpa = Shown(row_address);
    caps.el = Shown(clr_eol);
    caps.ech = Shown(erase_chars);
    caps.clear = Shown(clear_screen);
    caps.ich1 = Shown(insert_character);
    caps.ich = Shown(parm_ich);
    caps.sgr0 = Shown(exit_attribute_mode);
    caps.setaf = Shown(set_a_foreground);
    caps.setab = Shown(set_a_background);
    caps.bold = Shown(enter_bold_mode);
    caps.blink = Shown(enter_blink_mode);
    caps.rev = Shown(enter_reverse_mode);
    caps.smul = Shown(enter_underline_mode);
    caps.smacs = Shown(enter_alt_charset_mode);
    caps.rmacs = Shown(exit_alt_charset_mode);
    caps.acsc = Shown(acs_chars);
    caps.civis = Shown(cursor_invisible);
    caps.cnorm = Shown(cursor_normal);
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
