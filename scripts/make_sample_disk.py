#!/usr/bin/env python3
"""Writes the sample disk, the guide to brevinor: its menu files and text files,
in code page 437 with CR LF line ends.

    python3 scripts/make_sample_disk.py disk

The texts are written here with their markup; a line is checked to show at most
79 characters (markup takes no cells), and the long guide text, which is made of
the other texts, to stay within what the viewer keeps. Texts that show menu
lines take them from the menus below, so they stay in step with them.
"""
import os
import sys

MARKUP = set("<>{}[]")
# Code page 437 glyphs of control codes that Python's cp437 codec keeps as controls.
GLYPHS = {"▲": "\x1e", "▼": "\x1f", "♦": "\x04"}


def visible(line):
    return sum(1 for c in line if c not in MARKUP)


def pad(text, width):
    return text + " " * max(0, width - visible(text))


def rows(pairs, left_width, indent="     "):
    return [indent + pad(a, left_width) + b for a, b in pairs]


def title(text):
    return ["", "  {" + text + "}", "  " + "═" * len(text), ""]


def heading(text):
    return ["", "  " + text, "  " + "─" * len(text)]


def para(*lines):
    return ["  " + l if l else "" for l in lines]


def brackets_as_guillemets(line):
    return line.replace("[", "«").replace("]", "»")


# ---------------------------------------------------------------- menu files

def menu(comment, headline, entries, status, position):
    """entries: (label, target); the label gets one blank either side."""
    lines = ["; " + c for c in comment] + [""]
    # The headline stands in the middle of the box: the box is as wide as the
    # longest label, and the program fills up the headline's right side.
    width = max(len(label) + 2 for label, _ in entries)
    lines.append('HEADLINE "%s"' % headline.center(max(width, len(headline) + 2)).rstrip())
    for label, target in entries:
        line = 'SELECTION "%s"' % (" " + label + " ")
        if target:
            line += " " + target
        lines.append(line)
    lines.append('STATUS "%s"' % status)
    lines.append("POSITION %d %d" % position)
    return lines


MAIN_MENU = menu(
    ["brevinor.mnu: the main menu of the guide disk.",
     "Lines that begin with a semicolon, or with any word that is not",
     "a keyword, are comments."],
    "The brevinor guide",
    [("Welcome: what brevinor is", "!welcome.txt"),
     ("Using brevinor ...", "using.mnu"),
     ("Writing a disk ...", "writing.mnu"),
     ("Settings of the PC", "!setting.txt"),
     ("When something goes wrong", "!trouble.txt"),
     ("The whole guide in one text", "!guide.txt"),
     ("Leave brevinor", "")],
    " [Up] [Down] choose   [Enter] open   [Esc] leave brevinor",
    (24, 5))

USING_MENU = menu(
    ["using.mnu: reading a disk. Opened by the main menu."],
    "Using brevinor",
    [("Menus: moving and opening", "!menus.txt"),
     ("Texts: reading and scrolling", "!viewer.txt"),
     ("Printing a text", "!print.txt"),
     ("Back to the main menu", "")],
    " [Up] [Down] choose   [Enter] open   [Esc] back to the main menu",
    (36, 10))

WRITING_MENU = menu(
    ["writing.mnu: making a disk. Opened by the main menu."],
    "Writing a disk",
    [("What a disk holds", "!disk.txt"),
     ("Menu files ...", "menufile.mnu"),
     ("Text files", "!texts.txt"),
     ("Markup: colours in a text", "!markup.txt"),
     ("The printer menu", "!lptmenu.txt"),
     ("Limits", "!limits.txt"),
     ("Back to the main menu", "")],
    " [Up] [Down] choose   [Enter] open   [Esc] back to the main menu",
    (36, 11))

MENUFILE_MENU = menu(
    ["menufile.mnu: the menu file format. Opened by writing.mnu, two",
     "menus deep."],
    "Menu files",
    [("The four keywords", "!keyword.txt"),
     ("Quotes and separators", "!tokens.txt"),
     ("Placing the box", "!placing.txt"),
     ("What an entry opens", "!targets.txt"),
     ("The status line", "!status.txt"),
     ("This menu's own file", "!example.txt"),
     ("Back to Writing a disk", "")],
    " [Up] [Down] choose   [Enter] open   [Esc] back to Writing a disk",
    (5, 13))

def menu_size(lines):
    words = [l.split('"')[1] for l in lines if l.startswith(("HEADLINE", "SELECTION"))]
    position = [l for l in lines if l.startswith("POSITION")][0].split()[1:]
    entries = sum(1 for l in lines if l.startswith("SELECTION"))
    return max(len(w) for w in words), entries, int(position[0]), int(position[1])


MENUFILE_SIZE = menu_size(MENUFILE_MENU)

PRINTER_MENU = menu(
    ["brevinor.lpt: the printer menu, read each time a text is printed.",
     "Only the entry numbers have a meaning: 1 to 3 print on LPT1 to LPT3",
     "with a form feed after the text, 5 to 7 on LPT1 to LPT3 without one.",
     "Entry 4 is no printer: here it opens a small menu about the choices."],
    "Print this text on",
    [("LPT1, then a form feed", ""),
     ("LPT2, then a form feed", ""),
     ("LPT3, then a form feed", ""),
     ("About these choices ...", "lpthelp.mnu"),
     ("LPT1, no form feed", ""),
     ("LPT2, no form feed", ""),
     ("LPT3, no form feed", "")],
    " [Up] [Down] choose   [Enter] print   [Esc] back, print nothing",
    (27, 5))

PRINTER_HELP_MENU = menu(
    ["lpthelp.mnu: entry 4 of the printer menu, a note about the choices.",
     "Every entry leaves this menu: it only shows its labels."],
    "About the printer choices",
    [("The first three print on LPT1 to LPT3, then", ""),
     ("send a form feed: the page comes out.", ""),
     ("The last three print on LPT1 to LPT3 and", ""),
     ("send nothing more: the page stays in.", ""),
     ("Esc prints nothing. Where each port prints", ""),
     ("is a setting: see Settings of the PC.", ""),
     ("Back to the printer menu", "")],
    " [Enter] or [Esc] back to the printer menu",
    (14, 12))

# ---------------------------------------------------------------- texts

OPENING = [
    "",
    "  {Welcome to brevinor}",
    "",
    "  brevinor reads the documents on a disk. This disk is its own guide: how to",
    "  read a disk with brevinor, and how to write one.",
    "",
    "  You are in the {viewer}. It shows a text 24 lines at a time, the scroll bar",
    "  in the right-hand column, and the keys on the bottom row:",
    "",
    "     " + pad("[Up] [Down]", 16) + pad("one line", 20) + pad("[PgUp] [PgDn]", 16) + "one page",
    "     " + pad("[Home] [End]", 16) + pad("first, last page", 20) + pad("[F1]", 16) + "print it",
    "     " + pad("[Esc]", 16) + "leave the text",
    "",
    "  Now press [Esc]. The main menu comes up over the blue title screen: choose",
    "  an entry with [Up] and [Down], open it with [Enter], and go back with [Esc].",
    "  Leaving the main menu ends brevinor.",
    "",
    "  Reading a disk? Start with \"Using brevinor\". Making one? \"Writing a disk\".",
    "",
    "                            <»> Press Esc to go on <«>",
]

WELCOME = title("What brevinor is") + para(
    "brevinor shows a disk: a folder of menu files and text files, or an",
    "archive or floppy image of one; everything it shows comes from them.",
    "Name the disk, or run it in the disk's folder:",
    "",
    "   brevinor my-disk.zip",
    "   brevinor",
    "",
    "It starts with the disk's opening text, then shows the main menu over a",
    "blue title screen. Each entry of a menu opens one of three things:",
    "",
    "∙ another menu, a {sub-menu}, which opens over the menu you came from;",
    "∙ a {text}, full-screen in the viewer;",
    "∙ nothing: the entry leaves its menu. In the main menu it ends brevinor.",
    "",
    "Every screen puts back what it covered when you leave it, so [Esc] always",
    "goes back one step, and leaving the main menu gives you back your own",
    "screen as it was.",
    "",
    "The screen is the 80 by 25 text screen of a PC. Run brevinor in a terminal",
    "of at least 80 columns and 25 rows; a smaller one is asked to be enlarged,",
    "and brevinor waits until it is.",
) + heading("On this disk") + rows([
    ("Using brevinor", "the keys of the menus and of the viewer; printing"),
    ("Writing a disk", "menu files, text files, markup, the printer menu,"),
    ("", "and the limits of each"),
    ("Settings of the PC", "where the printer ports print; colour or not"),
    ("When something", "what brevinor does with bad input, and the"),
    ("  goes wrong", "run-time errors that end it"),
    ("The whole guide", "the texts of this disk, one after the other: a"),
    ("  in one text", "long text to scroll through, or to print"),
], 21, "  ")

MENUS = title("Menus: moving and opening") + para(
    "A menu is a box with a shadow. Its top row is the headline; below the line",
    "are the entries. The selected entry is black on grey, the others grey on",
    "red. The bottom row of the screen is the menu's status line, with the key",
    "names in red.",
    "",
) + rows([
    ("[Up] [Down]", "the entry above, below; at the first and the last"),
    ("", "entry brevinor beeps: the selection does not wrap"),
    ("[Home] [PgUp]", "the first entry"),
    ("[End] [PgDn]", "the last entry"),
    ("[Enter]", "open the selected entry"),
    ("[Esc]", "leave the menu"),
], 17) + para(
    "",
    "Letters and other plain keys do nothing; other special keys, such as F2 or",
    "Left and Right, beep.",
    "",
    "What Enter opens depends on the entry: a sub-menu opens over this menu, a",
    "text opens in the viewer, and an entry that names nothing leaves the menu,",
    "as \"Back to the main menu\" does. While a sub-menu is open, the headline of",
    "the menu beneath it is brown.",
    "",
    "When you come back, the menu reads its file again and keeps the entry you",
    "chose selected; a menu file changed in the meantime shows its new contents.",
    "",
    "Leaving the main menu, with Esc or with \"Leave brevinor\", ends brevinor",
    "and gives you back your screen. [Ctrl-C] ends it at once from any screen.",
)

READING = title("Texts: reading and scrolling") + para(
    "A text fills the screen: 24 rows of text in white on blue, the scroll bar",
    "in the right-hand column and the keys on the bottom row.",
    "",
) + rows([
    ("[Up] [Down]", "one line up, down"),
    ("[PgUp] [PgDn]", "24 lines: one page"),
    ("[Home]", "the first page"),
    ("[End]", "the last page"),
    ("[F1]", "print the text (see \"Printing a text\")"),
    ("[Esc]", "leave the text"),
], 17) + para(
    "",
    "At the top of a text, Up and PgUp beep; at the bottom, Down and PgDn. In a",
    "text that fits on one screen, every key of the list beeps but Home and Esc.",
    "Letters and other plain keys draw the page again; other special keys, such",
    "as F2, beep as well.",
) + heading("The scroll bar") + para(
    "A triangle at the top of the bar, ▲, says that lines lie above the screen;",
    "one at the bottom, ▼, that lines lie below. The diamond, ♦, shows where you",
    "are: at the top of the bar on the first page, near the bottom on the last.",
    "A text of up to 22 lines fits on one screen and does not scroll.",
    "",
    "brevinor ends every text with an empty line and the line",
    "",
    "   <.>End of Text<.>",
    "",
    "which the last page shows on its bottom row.",
    "",
    "Try the keys on \"The whole guide in one text\" in the main menu: it is",
    "several hundred lines long.",
)

PRINTING = title("Printing a text") + para(
    "Press [F1] in a text to print it. The printer menu comes up over the text;",
    "its entries choose the printer port, and whether a form feed follows the",
    "text so that the printer puts out the last page:",
    "",
    "   LPT1, LPT2, LPT3, then a form feed",
    "   LPT1, LPT2, LPT3, no form feed",
    "",
    "Choose one with [Enter]; [Esc] goes back to the text and prints nothing.",
    "\"About these choices ...\" between the two groups opens a small box that",
    "sums them up; Enter or Esc there brings the printer menu back.",
    "",
    "What is printed: every line of the text as the file holds it, each ended",
    "by CR LF, without the markup characters and without the End of Text line.",
    "There are no page breaks, headers or margins; a long text runs on from",
    "page to page. The screen stays as it is while the text is printed.",
    "",
    "Where LPT1 to LPT3 print is a setting of the PC that brevinor runs on: a",
    "printer device, a file or a command (see \"Settings of the PC\"). A printer",
    "that is not there, or fails, ends brevinor with a run-time error (see",
    "\"When something goes wrong\").",
)

DISK = title("What a disk holds") + para(
    "A disk is one folder. brevinor opens its files by name from the folder it",
    "was started in, and three names are fixed:",
    "",
) + rows([
    ("!brevnor.1st", "the opening text, shown first"),
    ("brevinor.mnu", "the main menu"),
    ("brevinor.lpt", "the printer menu, read each time a text is printed"),
], 16) + para(
    "",
    "Every other file is named by an entry of a menu. A name that begins with",
    "\"!\", such as !intro.txt, is a text; any other name, such as tools.mnu, is",
    "a menu file. The \"!\" is part of the file's name; \".mnu\" is only a custom.",
    "",
    "A name is looked up as it is written first; when no file has that exact",
    "name, one whose name differs only in capitals and small letters is used,",
    "so a disk copied from DOS with its names in capitals still works. A",
    "backslash counts as a slash, and only the first 79 characters of a name",
    "are used.",
    "",
    "Menu files and text files are plain DOS text in code page 437, the",
    "character set of the PC, with lines ended by CR LF. Use an editor that",
    "keeps both; \"Text files\" tells what happens otherwise.",
) + heading("The smallest disk") + rows([
    ("!brevnor.1st", "Welcome. Press Esc."),
    ("brevinor.mnu", "HEADLINE \"My disk\""),
    ("", "SELECTION \"Read me\" !readme.txt"),
    ("", "SELECTION \"Leave\""),
    ("!readme.txt", "the text"),
    ("brevinor.lpt", "the printer menu (see \"The printer menu\")"),
], 16)

KEYWORDS = title("The four keywords") + para(
    "A menu file describes one menu, one item a line. A line begins with a",
    "keyword, in capitals or small letters, and one or two arguments follow:",
    "",
) + rows([
    ("HEADLINE  \"text\"", "the title on the top row of the box"),
    ("SELECTION \"label\" target", "one entry: its label and what it opens"),
    ("STATUS    \"text\"", "the bottom row of the screen"),
    ("POSITION  column row", "the box's top left corner"),
], 28) + para(
    "",
    "The entries appear in the order of their SELECTION lines, at most 20: the",
    "21st and every later one are left out. A later HEADLINE, STATUS or POSITION",
    "line replaces an earlier one. Without a POSITION line the box stands in",
    "the top left corner, column 1 and row 1; without a HEADLINE its top row is",
    "empty. A menu without SELECTION lines shows an empty box, in which Enter",
    "beeps and Esc leaves.",
    "",
    "Any line that does not begin with one of the four keywords is a comment:",
    "empty lines, and lines such as",
    "",
    "   ; The main menu opens this one.",
    "",
    "Mind the first word of a comment: \"Status of this file: draft\" is a",
    "STATUS line. Begin comments with a semicolon and they are safe.",
    "",
    "The box is as wide as the longest of the headline and the labels; shorter",
    "ones are filled up with blanks. A blank at the start and the end of each",
    "label, as on this disk, keeps the text clear of the borders. Make sure the",
    "box fits the screen: see \"Placing the box\".",
)

TOKENS = title("Quotes and separators") + para(
    "A line is read as three words: the keyword, the first argument and the",
    "second argument. A word ends at a blank, a TAB, a comma or a parenthesis,",
    "which goes with it; blanks and TABs before a word are skipped. A word that",
    "begins with a double quote runs to the next double quote instead, and may",
    "hold blanks, commas and parentheses. So quote every text with a blank in",
    "it: HEADLINE My disk gives the headline My alone.",
    "",
    "After the first argument, one comma is skipped. These lines all give the",
    "label Tools and the target tools.mnu:",
    "",
    "   SELECTION Tools tools.mnu       SELECTION Tools , tools.mnu",
    "   SELECTION Tools,tools.mnu       SELECTION \"Tools\",tools.mnu",
    "   SELECTION Tools, tools.mnu      SELECTION \"Tools\", tools.mnu",
    "   SELECTION Tools,,tools.mnu      SELECTION Tools(tools.mnu)",
    "",
    "But a comma or a parenthesis at the start of the second argument ends it",
    "at once, and the entry has no target: it leaves the menu. So do these:",
    "",
    "   SELECTION \"Tools\" , tools.mnu   (a blank before the comma)",
    "   SELECTION Tools  , tools.mnu    (two blanks before the comma)",
    "   SELECTION Tools (tools.mnu)     (a blank before the parenthesis)",
    "",
    "And a first argument that begins with a parenthesis is empty: the label",
    "of SELECTION (Tools) is empty, and Tools is the target.",
    "",
    "A quoted word without its closing quote runs to the end of the line; two",
    "double quotes in a row give an empty word; a double quote inside a word",
    "that did not begin with one is an ordinary character. A quoted word cannot",
    "hold a double quote. A word keeps 80 characters and a line 255; the rest",
    "is read and left out.",
)

POSITION = title("Placing the box") + para(
    "   POSITION 20 5",
    "",
    "puts the box's top left corner in column 20 and row 5 of the screen.",
    "Columns count from 1 to 80 from the left, rows from 1 to 25 from the top.",
    "Blanks, a comma, or both may stand between the two numbers.",
    "",
    "A number is decimal, or hexadecimal after a dollar sign ($14 is 20), with",
    "a plus or a minus sign in front if you like, and nothing after its digits.",
    "Anything else counts as 0 without a warning: 20px, a missing number, a",
    "number beyond -32768 to 32767, and (20,5), which gives column 0 and row 20",
    "because the parenthesis ends the first argument before it begins.",
) + heading("Make the box fit") + para(
    "The box is its width plus 2 columns for the borders and 2 for the shadow,",
    "and its entries plus 5 rows: the top border, the headline, the line under",
    "it, the bottom border and the shadow. With W the width (the longest of the",
    "headline and the labels) and N the number of entries, it fits when",
    "",
    "   column at least 1         column + W + 4 at most 80",
    "   row at least 1            row + N + 5 at most 25",
    "",
    "So a box at row 1 holds at most 19 entries. Row 25 is the status line's,",
    "and row 1 holds the title screen's banner, which is brevinor's own, not",
    "the disk's: start menus on row 2 or lower. A box that does not fit is",
    "not refused: it is drawn out of shape, perhaps over a cleared screen, and",
    "the menu still works.",
    "",
    "Place a sub-menu so that the entry that opens it stays in view, as on this",
    "disk: below and to the right of it, or beside the menu beneath.",
)

TARGETS = title("What an entry opens") + para(
    "The second argument of a SELECTION line is the entry's target. Its first",
    "character tells what it is:",
    "",
) + rows([
    ("nothing", "SELECTION \"Back\"             the entry leaves its menu"),
    ("\"!\"", "SELECTION Intro !intro.txt   a text, in the viewer"),
    ("anything else", "SELECTION Tools tools.mnu    a menu file: a sub-menu"),
], 16) + para(
    "",
    "An entry without a target ends its menu and hands its number, 1 for the",
    "first entry, to whatever opened the menu. From the main menu that ends",
    "brevinor; from a sub-menu it goes back to the menu beneath; from the",
    "printer menu the number chooses the printer (see \"The printer menu\"). A",
    "sub-menu needs no such entry, since Esc goes back too, but one makes the",
    "way back plain to see.",
    "",
    "A text's target is its whole file name, \"!\" included. A sub-menu may open",
    "sub-menus of its own, as deep as you like; a menu may even open itself or",
    "the menu that opened it. Each Enter then opens one more level, and Esc",
    "walks back through all of them. At about sixty levels brevinor runs out",
    "of room and ends with a run-time error.",
    "",
    "A target that names a missing file ends brevinor with run-time error 002",
    "when it is chosen. brevinor-check finds such entries, and more: run it on",
    "a disk before you hand it out.",
)

STATUS = title("The status line") + para(
    "The STATUS line gives the text of the screen's bottom row, black on grey,",
    "while its menu is shown. Quote it: it nearly always holds blanks.",
    "",
    "Key names stand out in red: put each one between square brackets. The",
    "brackets themselves are never shown, and on a monochrome display the key",
    "names stay black. A text cannot show square brackets, so in the line below",
    "the guillemets « and » stand for them. The menu \"Menu files\" has",
    "",
    "   STATUS \"" + brackets_as_guillemets(MENUFILE_MENU[-2][8:-1]) + "\"",
    "",
    "and the screen shows Up, Down, Enter and Esc in red under it.",
    "",
    "The row has room for 80 characters, the brackets not counted: all that a",
    "STATUS line can hold. A menu without a STATUS line leaves the bottom row",
    "empty. A sub-menu shows its own status line; the menu beneath shows its",
    "own again when it is back.",
)

EXAMPLE = title("This menu's own file") + para(
    "This is menufile.mnu, the file of the menu that opened this text, with",
    "the guillemets « and » in place of the square brackets, which a text",
    "cannot show:",
    "",
) + ["    " + brackets_as_guillemets(l) for l in MENUFILE_MENU] + para(
    "",
    "Its first lines are comments. The blanks in front of the headline put it",
    "in the middle of the box; a blank at either end of each label keeps it",
    "clear of the borders. The last entry has no target: it goes back to the",
    "menu beneath, as Esc does.",
    "",
    "The box is %d characters wide (its longest label) and has %d entries. At"
    % (MENUFILE_SIZE[0], MENUFILE_SIZE[1]),
    "column %d and row %d its shadow ends in column %d and on row %d, beside"
    % (MENUFILE_SIZE[2], MENUFILE_SIZE[3], MENUFILE_SIZE[2] + MENUFILE_SIZE[0] + 3,
       MENUFILE_SIZE[3] + MENUFILE_SIZE[1] + 4),
    "the entry \"Menu files ...\" of the menu beneath, which stays in view.",
)

TEXTFILE = title("Text files") + para(
    "A text file is plain DOS text: lines of characters in code page 437, each",
    "ended by CR LF. The viewer shows a line in columns 1 to 79 of the screen;",
    "column 80 is the scroll bar's.",
    "",
    "∙ A line keeps its first 80 characters; the rest of a longer line is left",
    "  out. The 80th character is printed but not shown, so keep lines to 79.",
    "  Markup characters take no room and do not count.",
    "∙ Empty lines are kept. A line end after the last line adds no empty line,",
    "  and a last line without a line end is still a line.",
    "∙ Ctrl-Z, character 26, ends the file: nothing after it is read.",
    "∙ A CR alone ends a line too, but an LF alone does not: a file whose lines",
    "  end in LF alone, as Unix editors write them, reads as one long line cut",
    "  to 80 characters, shown as a staircase of pieces of its first lines.",
    "∙ A TAB is not turned into blanks; it shows as a small circle. Indent",
    "  with blanks.",
    "∙ Control characters are written as they are: 7 beeps, 8 steps back and",
    "  10 goes down a row; the others show their PC symbols, as ▲, ▼ and ♦ do",
    "  in \"Texts: reading and scrolling\".",
    "∙ Letters beyond plain ASCII are those of code page 437: é is the byte",
    "  130. A file saved as UTF-8 shows two or three odd symbols for each.",
    "",
    "Six characters are markup and never show: see \"Markup: colours in a",
    "text\". How long a text may be: see \"Limits\".",
)

MARKUP_TEXT = title("Markup: colours in a text") + para(
    "Six characters of a text are not shown: each changes the colour of what",
    "follows it on the line. They come in pairs:",
    "",
) + rows([
    ("What you write", "What you see"),
    ("a less-than sign, words,", ""),
    ("  a greater-than sign", "<words>, blinking"),
    ("a left brace, words,", ""),
    ("  a right brace", "{words}, in yellow"),
    ("a left square bracket,", ""),
    ("  words, a right one", "[words], black on grey"),
], 30) + para(
    "",
    "After each pair the text is white on blue again. The markup takes no room:",
    "a word in braces is two characters shorter on the screen than in the file.",
    "On a monochrome display the normal text is light grey and the highlighted",
    "text white.",
) + heading("The rules") + para(
    "∙ Every line starts in the normal colour, not blinking. The background does",
    "  not: after a left square bracket without its right one, the lines that",
    "  follow keep the grey behind their characters until a right one comes.",
    "  Close on the same line what you open.",
    "∙ Markup does not nest: each character sets the colour outright. A right",
    "  brace or a right square bracket ends blinking too; a left brace after a",
    "  less-than sign gives yellow that does not blink; a right square bracket",
    "  ends a highlight as well as the grey.",
    "∙ A character that closes what was not opened changes nothing you can see.",
    "∙ There is no way to show the six characters themselves: write their",
    "  names, as this text does, or use other signs, such as « and ».",
    "∙ The printer gets the text without the markup.",
    "∙ Menu files have no markup: a brace in a label is a brace. Only the status",
    "  line gives square brackets a meaning (see \"The status line\").",
) + heading("A sampler") + para(
    "<This line blinks> until the greater-than sign, and then it does not.",
    "{Yellow}, then white; [black on grey], then white on blue again.",
    "<Blinking, then {yellow, not blinking,} then white.",
    "[Grey behind: black, {yellow}, then white on grey,] until the bracket.",
)

LPTMENU = title("The printer menu") + para(
    "brevinor.lpt is an ordinary menu file, read afresh each time a text is",
    "printed. Its headline, status line, labels and position are yours; what an",
    "entry does is fixed by its number:",
    "",
) + rows([
    ("entry 1", "LPT1, then a form feed"),
    ("entry 2", "LPT2, then a form feed"),
    ("entry 3", "LPT3, then a form feed"),
    ("entry 5", "LPT1, no form feed"),
    ("entry 6", "LPT2, no form feed"),
    ("entry 7", "LPT3, no form feed"),
], 11) + para(
    "",
    "A printer entry has no target. Keep an entry 4, or the entries after it",
    "change their meaning: let it open a note, as this disk's does. Without a",
    "target it prints nothing, as Esc does, and brevinor-check reports it.",
    "",
    "An entry with a target opens it as in any menu, and the printer menu is",
    "back when it is left. This disk's entry 4, \"About these choices ...\",",
    "opens lpthelp.mnu, a menu used as a note: each of its entries goes back.",
    "Better not open a text from the printer menu: F1 in that text opens the",
    "printer menu once more, and so on, one screen deeper each time.",
    "",
    "This disk's brevinor.lpt, with the guillemets « and » in place of the",
    "square brackets:",
    "",
) + ["  " + brackets_as_guillemets(l) for l in PRINTER_MENU] + para(
    "",
    "A disk without brevinor.lpt works until the user presses F1 in a text;",
    "then brevinor ends with run-time error 002.",
)

SETTINGS = title("Settings of the PC") + para(
    "brevinor itself reads no settings. The PC it runs on, a stand-in for a DOS",
    "machine in the terminal, takes a few from the environment, as a DOS",
    "machine's printer redirection would.",
) + heading("BREVINOR_LPT1, BREVINOR_LPT2, BREVINOR_LPT3") + para(
    "Where LPT1, LPT2 and LPT3 print. Either a path: a printer device such as",
    "/dev/usb/lp0, or a file, which is created if it is missing and appended",
    "to. Or a vertical bar and a command, which is run by /bin/sh with the",
    "text on its standard input. Without a setting, LPT1 to LPT3 print on",
    "/dev/lp0 to /dev/lp2, if that device exists.",
    "",
    "   BREVINOR_LPT1=$HOME/printed.txt brevinor",
    "   BREVINOR_LPT2='|lpr -P office' brevinor",
    "",
    "A command that fails, or stops before it has taken the whole text, counts",
    "as a printer fault.",
) + heading("BREVINOR_DISPLAY") + para(
    "mono shows the screen as a monochrome display does: the text light grey,",
    "highlights white, and the key names black instead of red. color forces",
    "colour.",
) + heading("NO_COLOR") + para(
    "When set and not empty: monochrome, unless BREVINOR_DISPLAY is color.",
    "",
    "A terminal without colours is shown as a monochrome display too.",
)

TROUBLE = title("When something goes wrong") + para(
    "brevinor has no error messages. A menu file line that it does not",
    "understand is a comment, and a text shows what it holds. What it cannot go",
    "on from ends it at once, as a DOS program ends: brevinor gives the",
    "terminal back and writes a line such as",
    "",
    "   Runtime error 002 at 1A2B:0042.",
    "",
    "The number is also its exit code; the place after \"at\" is where in",
    "brevinor it stopped.",
    "",
) + rows([
    ("002", "a file is missing: the opening text, the main menu, the"),
    ("", "printer menu, or the file an entry names, when it is chosen"),
    ("003", "the folder in a file's name is missing"),
    ("005", "the name is a folder or a device, such as CON, NUL or LPT1"),
    ("152", "the printer is not there, or cannot be opened"),
    ("159", "the printer is out of paper: no room left where it prints"),
    ("160", "the printer failed while printing, or its command failed"),
    ("162", "another printer fault"),
    ("202", "menus nested too deep: a menu opens itself, or the menu that"),
    ("", "opened it, again and again"),
    ("203", "out of memory, for the same reason"),
], 8) + para(
    "",
    "[Ctrl-C] ends brevinor at once from any screen: it gives the terminal",
    "back, shows ^C and ends with the exit code 255.",
) + heading("Bad input that does not stop brevinor") + para(
    "∙ a line of a menu file that has no keyword is a comment;",
    "∙ a POSITION number that is not a number counts as 0;",
    "∙ a box that does not fit the screen is drawn out of shape;",
    "∙ a word, a line or a text that is too long is cut (see \"Limits\");",
    "∙ a menu without entries shows an empty box: Enter beeps, Esc leaves;",
    "∙ a text saved with LF line ends or as UTF-8 shows oddly (see \"Text",
    "  files\").",
)

LIMITS_HEAD = title("Limits")


def limits(guide_lines, guide_chars):
    return LIMITS_HEAD + para("Menu files") + rows([
        ("entries", "20; the 21st and later are left out"),
        ("box", "column + width + 4 at most 80,"),
        ("", "row + entries + 5 at most 25:"),
        ("", "at most 19 entries at row 1"),
        ("words", "80 characters: headline, label, target, status"),
        ("status shown", "80 characters, the brackets not counted"),
        ("line", "255 characters; the rest is left out"),
        ("file name", "the first 79 characters are used"),
    ], 17, "    ") + para("", "Text files") + rows([
        ("line", "80 characters kept, 79 shown"),
        ("lines", "1021"),
        ("characters", "23984, line ends not counted"),
        ("file name", "the first 79 characters are used"),
    ], 17, "    ") + para("", "Nesting") + rows([
        ("menus", "about sixty deep, then run-time error 202"),
    ], 17, "    ") + para(
        "",
        "A longer text is not refused: brevinor keeps its first 1021 lines, and of",
        "those no more than 23984 characters, ending the line in which the last",
        "one falls with it; the rest of the file is read and left out. The empty",
        "line and End of Text follow what was kept, as always.",
        "",
        "The longest text on this disk, \"The whole guide in one text\", has %d"
        % guide_lines,
        "lines and %d characters." % guide_chars,
    )


TOPICS = [
    ("What brevinor is", WELCOME),
    ("Menus: moving and opening", MENUS),
    ("Texts: reading and scrolling", READING),
    ("Printing a text", PRINTING),
    ("What a disk holds", DISK),
    ("The four keywords", KEYWORDS),
    ("Quotes and separators", TOKENS),
    ("Placing the box", POSITION),
    ("What an entry opens", TARGETS),
    ("The status line", STATUS),
    ("Text files", TEXTFILE),
    ("Markup: colours in a text", MARKUP_TEXT),
    ("The printer menu", LPTMENU),
    ("Limits", None),
    ("Settings of the PC", SETTINGS),
    ("When something goes wrong", TROUBLE),
]


def guide(limits_text):
    head = title("The whole guide in one text") + para(
        "The texts of this disk, one after the other, to scroll through with the",
        "keys of the viewer or to print with F1. In order:",
        "",
    )
    names = [name for name, _ in TOPICS]
    half = (len(names) + 1) // 2
    for i in range(half):
        left = "%2d  %s" % (i + 1, names[i])
        right = "%2d  %s" % (i + 1 + half, names[i + half]) if i + half < len(names) else ""
        head.append("   " + pad(left, 36) + right)
    body = []
    for number, (name, text) in enumerate(TOPICS, 1):
        text = limits_text if text is None else text
        # The topic's own title, numbered.
        body += ["", "", "  " + "═" * 75] + ["  {%d  %s}" % (number, name)] + text[3:]
    return head + body + ["", "", "  That is the whole guide. Esc goes back to the main menu."]


def file_lines(lines):
    """The lines as they are written: no blanks at their ends, no empty lines at the end."""
    lines = [l.rstrip(" ") for l in lines]
    while lines and lines[-1] == "":
        lines = lines[:-1]
    return lines


def stored_size(lines):
    """Lines and characters of a text file, line ends not counted."""
    lines = file_lines(lines)
    return len(lines), sum(len(l) for l in lines)


def texts():
    # The guide's size appears in the limits text, which is part of the guide:
    # find the fixed point (the numbers only change the digits of one line).
    size = (0, 0)
    for _ in range(5):
        lim = limits(*size)
        g = guide(lim)
        new = stored_size(g)
        if new == size:
            break
        size = new
    return {
        "!brevnor.1st": OPENING,
        "!welcome.txt": WELCOME,
        "!menus.txt": MENUS,
        "!viewer.txt": READING,
        "!print.txt": PRINTING,
        "!disk.txt": DISK,
        "!keyword.txt": KEYWORDS,
        "!tokens.txt": TOKENS,
        "!placing.txt": POSITION,
        "!targets.txt": TARGETS,
        "!status.txt": STATUS,
        "!example.txt": EXAMPLE,
        "!texts.txt": TEXTFILE,
        "!markup.txt": MARKUP_TEXT,
        "!lptmenu.txt": LPTMENU,
        "!limits.txt": lim,
        "!setting.txt": SETTINGS,
        "!trouble.txt": TROUBLE,
        "!guide.txt": g,
    }


MENUS_FILES = {
    "brevinor.mnu": MAIN_MENU,
    "using.mnu": USING_MENU,
    "writing.mnu": WRITING_MENU,
    "menufile.mnu": MENUFILE_MENU,
    "brevinor.lpt": PRINTER_MENU,
    "lpthelp.mnu": PRINTER_HELP_MENU,
}


def encode(lines):
    data = "".join(l + "\r\n" for l in lines)
    for glyph, code in GLYPHS.items():
        data = data.replace(glyph, code)
    return data.encode("cp437")


def main():
    if len(sys.argv) != 2:
        print("usage: make_sample_disk.py DIR")
        return 2
    out = sys.argv[1]
    problems = []
    files = dict(MENUS_FILES)
    files.update(texts())
    for name, lines in files.items():
        for n, l in enumerate(lines, 1):
            limit = 255 if name in MENUS_FILES else 79
            if visible(l.rstrip(" ")) > limit:
                problems.append("%s:%d: %d visible" % (name, n, visible(l)))
        lines = file_lines(lines)
        with open(os.path.join(out, name), "wb") as f:
            f.write(encode(lines))
    guide_lines, guide_chars = stored_size(files["!guide.txt"])
    if guide_lines > 1021 or guide_chars > 23984:
        problems.append("!guide.txt: %d lines, %d characters" % (guide_lines, guide_chars))
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
