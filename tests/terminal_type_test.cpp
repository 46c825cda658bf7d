// The terminal type read into the writer's capabilities: every capability the
// same as terminfo gives it by name, padding taken out, for entries of many
// kinds (colour, monochrome, direct colour, no scroll region, padded).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "terminal/screen_writer.h"
#include "terminal/terminal_type.h"

// After everything else: term.h makes a macro of every capability's long name.
#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#undef lines
#undef columns

namespace {

using pc::TerminalCapabilities;
using pc::TerminalModes;

// Ties a terminfo name to the member that must hold its value, so one loop can check them all and
// a capability read into the wrong member shows up under its name.
struct StringField {
    const char* name;
    std::string TerminalCapabilities::*field;
};
// A capability added to TerminalCapabilities is checked only once it has a row here.
const StringField kStrings[] = {
    {"cup", &TerminalCapabilities::cup},     {"home", &TerminalCapabilities::home},
    {"csr", &TerminalCapabilities::csr},     {"ind", &TerminalCapabilities::ind},
    {"ri", &TerminalCapabilities::ri},       {"indn", &TerminalCapabilities::indn},
    {"rin", &TerminalCapabilities::rin},     {"il1", &TerminalCapabilities::il1},
    {"dl1", &TerminalCapabilities::dl1},     {"il", &TerminalCapabilities::il},
    {"dl", &TerminalCapabilities::dl},       {"cr", &TerminalCapabilities::cr},
    {"cuf1", &TerminalCapabilities::cuf1},   {"cuf", &TerminalCapabilities::cuf},
    {"cub1", &TerminalCapabilities::cub1},   {"cub", &TerminalCapabilities::cub},
    {"cuu1", &TerminalCapabilities::cuu1},   {"cuu", &TerminalCapabilities::cuu},
    {"cud1", &TerminalCapabilities::cud1},   {"cud", &TerminalCapabilities::cud},
    {"hpa", &TerminalCapabilities::hpa},     {"vpa", &TerminalCapabilities::vpa},
    {"el", &TerminalCapabilities::el},       {"ech", &TerminalCapabilities::ech},
    {"clear", &TerminalCapabilities::clear}, {"ich1", &TerminalCapabilities::ich1},
    {"ich", &TerminalCapabilities::ich},     {"sgr0", &TerminalCapabilities::sgr0},
    {"setaf", &TerminalCapabilities::setaf}, {"setab", &TerminalCapabilities::setab},
    {"bold", &TerminalCapabilities::bold},   {"blink", &TerminalCapabilities::blink},
    {"rev", &TerminalCapabilities::rev},     {"smul", &TerminalCapabilities::smul},
    {"smacs", &TerminalCapabilities::smacs}, {"rmacs", &TerminalCapabilities::rmacs},
    {"acsc", &TerminalCapabilities::acsc},   {"civis", &TerminalCapabilities::civis},
    {"cnorm", &TerminalCapabilities::cnorm},
};
struct ModeField {
    const char* name;
    // A pointer to a member belongs to its class, so the fields of TerminalModes need a type and a
    // table of their own.
    std::string TerminalModes::*field;
};
const ModeField kModes[] = {
    {"smcup", &TerminalModes::smcup}, {"rmcup", &TerminalModes::rmcup},
    {"smkx", &TerminalModes::smkx},   {"rmkx", &TerminalModes::rmkx},
    {"enacs", &TerminalModes::enacs}, {"bel", &TerminalModes::bel},
};

// terminfo's own answer by name; "" for absent or cancelled.
std::string ByName(const char* name) {
    // Asks about the current terminal, so setupterm must have succeeded first. The cast only suits
    // headers that declare the parameter without const.
    const char* text = tigetstr(const_cast<char*>(name));
    // tigetstr returns null for an absent or cancelled string and the pointer value -1 for a name
    // that is not a string capability; reading through either would crash, so both become "".
    return text && text != reinterpret_cast<const char*>(-1) ? text : "";
}
// tigetflag gives -1 for a name that is not a flag, which would count as true without the
// comparison.
bool FlagByName(const char* name) { return tigetflag(const_cast<char*>(name)) > 0; }
// Absent numbers come back negative and are raised to 0, the value the fields are expected to hold
// for them.
int NumberByName(const char* name) { return std::max(tigetnum(const_cast<char*>(name)), 0); }

TEST(TerminalType, EveryCapabilityIsTerminfosOwnForItsName) {
    const char* const types[] = {
        "xterm-256color", "xterm-direct", "screen", "tmux-256color", "linux",
        "vt100",          "vt52",         "ansi",   "sun",           "dumb"};
    // A valid descriptor that is no real terminal, used for both ways of reading the entry.
    int fd = open("/dev/null", O_RDWR);
    for (const char* type : types) {
        SCOPED_TRACE(type);
        // Fresh for each type, so a value from the type before cannot stand in for one that was
        // not read.
        TerminalCapabilities caps;
        TerminalModes modes;
        std::string problem;
        bool known = pc::ReadTerminalType(type, fd, caps, modes, problem);
        // "dumb" cannot move its cursor: refused, but with its capabilities read.
        EXPECT_EQ(known, std::string(type) != "dumb") << problem;

        int error = 0;
        // setupterm replaces the library's current terminal, so the one in place is remembered and
        // put back at the end of the pass.
        TERMINAL* before = cur_term;
        // Without a loaded entry the lookups by name would have no valid answer to compare with,
        // so the test stops here.
        ASSERT_EQ(setupterm(type, fd, &error), OK);
        for (const StringField& entry : kStrings) {
            std::string expected = ByName(entry.name);
            // Padding is checked on vt100's own strings below.
            if (expected.find("$<") == std::string::npos) {
                // The member access binds before the .* operator, so this reads the member of caps
                // that entry.field points to.
                EXPECT_EQ(caps.*entry.field, expected) << entry.name;
            }
        }
        for (const ModeField& entry : kModes) {
            std::string expected = ByName(entry.name);
            if (expected.find("$<") == std::string::npos) {
                EXPECT_EQ(modes.*entry.field, expected) << entry.name;
            }
        }
        EXPECT_EQ(caps.bce, FlagByName("bce"));
        EXPECT_EQ(caps.am, FlagByName("am"));
        EXPECT_EQ(caps.xenl, FlagByName("xenl"));
        // Past 32767 a number reads as 32767, plenty for the 16 colours and 128
        // pairs the writer asks.
        EXPECT_EQ(caps.colours, std::min(NumberByName("colors"), 32767));
        // An entry without the number gives 0 on both sides, and a larger one such as 65536 is
        // compared as 32767.
        EXPECT_EQ(caps.pairs, std::min(NumberByName("pairs"), 32767));
        EXPECT_EQ(modes.lines, NumberByName("lines"));
        EXPECT_EQ(modes.columns, NumberByName("cols"));
        // Frees the entry loaded in this pass; the old terminal becomes current only afterwards,
        // so cur_term never names the freed one when the next type begins.
        del_curterm(cur_term);
        set_curterm(before);
    }
    close(fd);
}

TEST(TerminalType, PaddingIsTakenOutOfTheStrings) {
    int fd = open("/dev/null", O_RDWR);
    TerminalCapabilities caps;
    TerminalModes modes;
    std::string problem;
    // The strings checked below mean nothing if the entry could not be read, so a failure ends the
    // test with the reason.
    ASSERT_TRUE(pc::ReadTerminalType("vt100", fd, caps, modes, problem)) << problem;
    close(fd);
    // Only the padding goes; the parameter codes stay for the moment the cursor is moved. %i adds
    // 1 to both parameters, so row 4 and column 9, counted from 0, become "\x1b[5;10H".
    EXPECT_EQ(caps.cup, "\x1b[%i%p1%d;%p2%dH");  // "...H$<5>"
    // Both sequences have to survive, since only the mark after the second one is padding.
    EXPECT_EQ(caps.clear, "\x1b[H\x1b[J");       // "\E[H\E[J$<50>"
    EXPECT_EQ(caps.bold, "\x1b[1m");             // "\E[1m$<2>"
    EXPECT_EQ(caps.el, "\x1b[K");                // "\E[K$<3>"
}

}  // namespace
