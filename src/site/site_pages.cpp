#include "site/site_pages.h"

#include <algorithm>

#include "app/headless_run.h"
#include "charset/ascii_case.h"
#include "charset/code_page.h"
#include "charset/printable_text.h"
#include "menu/menu_file.h"
#include "output/file_names.h"
#include "output/site_folder.h"
#include "pc/colours.h"
#include "pc/disk_names.h"
#include "pc/dos_files.h"
#include "pc/file_identity.h"
#include "pc/halt.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/text_file.h"
#include "pc/video.h"
#include "picture/screen_markup.h"
#include "site/printer_pages.h"
#include "site/search_index.h"
#include "viewer/document_store.h"
#include "viewer/line_renderer.h"
#include "viewer/viewer_screen.h"
#include "web/search_box.h"
#include "web/site_assets.h"

namespace exporter {

namespace {

constexpr const char* kIndexPage = "index.html";
// The catalogue of a collection, from a page of one of its disks.
constexpr const char* kCatalogueHref = "../index.html";

constexpr int kRowBytes = pc::kScreenColumns * 2;
// The key-help line's colours: black on light grey, key names red; a report in
// light grey on black, as DOS leaves it.
constexpr uint8_t kKeyLineAttribute = pc::kLightGrey << 4 | pc::kBlack;
constexpr uint8_t kKeyNameAttribute = pc::kLightGrey << 4 | pc::kRed;
constexpr uint8_t kReportAttribute = pc::kBlack << 4 | pc::kLightGrey;

using Kind = pc::KeyEvent::Kind;
constexpr pc::KeyEvent kDown{Kind::Extended, pc::scan::Down};
constexpr pc::KeyEvent kEnter{Kind::Byte, pc::kEnter};
constexpr pc::KeyEvent kEsc{Kind::Byte, pc::kEsc};
constexpr pc::KeyEvent kF1{Kind::Extended, pc::scan::F1};

// The page of the main menu: the second the walk makes.
constexpr int kMainMenuPage = 1;

}  // namespace

int PageFor(Export& site, PageKind kind, const std::string& dosName, std::vector<pc::KeyEvent> keys,
            int parent, const std::string& openedBy) {
    std::string identity = pc::FileIdentityOf(site.settings, dosName);
    std::string key = (kind == PageKind::Text ? "text " : "menu ") +
                      (identity.empty() ? "name " + pc::AsciiLowerCase(dosName) : identity);
    if (kind == PageKind::Printer) key = "print " + std::to_string(parent);
    auto found = site.known.find(key);
    if (found != site.known.end()) return found->second;
    std::string name = site.pages.empty()          ? kIndexPage
                       : kind == PageKind::Printer ? "print-" + site.pages[parent].fileName
                                                   : PageNameOf(dosName, kind == PageKind::Text);
    // Two DOS names of two files can come to one page name ("A.MNU" and "a.mnu").
    std::string stem = name.substr(0, name.size() - 5), unique = name;
    for (int number = 2; site.names.count(unique); ++number)
        unique = stem + "-" + std::to_string(number) + ".html";
    site.names[unique] = 1;
    int index = static_cast<int>(site.pages.size());
    site.pages.push_back({kind, dosName, unique, std::move(keys), parent, openedBy});
    site.known[key] = index;
    return index;
}

namespace {

// A row of the key line: pieces of text, each a key name or not, and the links
// over some of them.
struct KeyLine {
    std::vector<uint8_t> cells = std::vector<uint8_t>(kRowBytes, 0);
    std::vector<picture::HtmlCellLink> links;
    int column = 0;
    KeyLine() {
        for (int i = 0; i < pc::kScreenColumns; ++i) {
            cells[i * 2] = ' ';
            cells[i * 2 + 1] = kKeyLineAttribute;
        }
    }
    void Put(const std::string& text, uint8_t attribute) {
        for (char c : text)
            if (column < pc::kScreenColumns) {
                cells[column * 2] = static_cast<uint8_t>(c);
                cells[column * 2 + 1] = attribute;
                ++column;
            }
    }
    // "Esc:Back; " with the whole of it a link; without a what, the key alone
    // ("Save as text; ").
    void Link(const std::string& key, const std::string& what, const std::string& href,
              const std::string& attributes) {
        int first = column;
        Put(key, kKeyNameAttribute);
        if (!what.empty()) Put(":" + what, kKeyLineAttribute);
        links.push_back({0, first, column - first, href, attributes});
        Put("; ", kKeyLineAttribute);
    }
    // A link of the export's own at the row's right end, a blank after it, set
    // apart from the program's keys; the "; " before it is left out.
    void LinkAtEnd(const std::string& text, const std::string& href,
                   const std::string& attributes) {
        int first = pc::kScreenColumns - 1 - static_cast<int>(text.size());
        if (first < column) return;
        if (column >= 2 && cells[(column - 2) * 2] == ';') cells[(column - 2) * 2] = ' ';
        column = first;
        Put(text, kKeyNameAttribute);
        links.push_back({0, first, column - first, href, attributes});
    }
    // The export's own row under the screen, a paragraph of the keys; the "; "
    // after the last link is left out.
    std::string Html() const {
        std::vector<uint8_t> row = cells;
        int last = column - 1;
        while (last >= 0 && row[last * 2] == ' ') --last;
        if (last >= 0 && row[last * 2] == ';') row[last * 2] = ' ';
        return "<nav class=\"brevinor-screen brevinor-keys\" aria-label=\"Keys\">\n" +
               picture::HtmlPageRows(row.data(), {{"p"}}, false, links) + "\n</nav>";
    }
};

// The key line of a page; a disk of a collection's has the way to its catalogue.
std::string KeysHtml(const Export& site, KeyLine keys) {
    if (site.inCollection) keys.LinkAtEnd("Catalogue", kCatalogueHref, "id=\"brevinor-catalogue\"");
    return keys.Html();
}

// The rows of a screen in their block.
std::string ScreenHtml(const std::string& rows, const std::string& attributes) {
    return "<div class=\"brevinor-screen\"" + (attributes.empty() ? "" : " " + attributes) + ">\n" +
           rows + "\n</div>";
}

// Whether a row of text holds a letter: ASCII's or one of code page 437's
// accented ones.
bool HasLetters(const uint8_t* cells, int count) {
    for (int i = 0; i < count; ++i) {
        uint8_t c = cells[i * 2];
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= 128 && c <= 165)) return true;
    }
    return false;
}

// The row where the viewer's end line stands, the last that is not blank, or
// -1: it is no word of the text, and the index leaves it out.
int EndLineRow(const uint8_t* cells, int rows) {
    std::string shown;
    for (char c : kEndLine)
        if (!IsMarkup(static_cast<uint8_t>(c))) shown += c;
    for (int row = rows - 1; row >= 0; --row) {
        std::string text = pc::TrimmedShownText(cells + row * kRowBytes, kTextColumns, 2);
        if (!text.empty()) return text == shown ? row : -1;
    }
    return -1;
}

// Whether a row of text only draws a line: a rule of box-drawing, block or
// shade characters, or of "-", "=" and "_", among blanks.
bool IsRuleRow(const uint8_t* cells, int count) {
    bool drawn = false;
    for (int i = 0; i < count; ++i) {
        uint8_t c = cells[i * 2];
        bool rule = (c >= 0xB0 && c <= 0xDF) || c == '-' || c == '=' || c == '_';
        if (!rule && c != ' ' && c != 0 && c != 0xFF) return false;
        drawn = drawn || rule;
    }
    return drawn;
}

// Whether a character the screen shows parts words for Pagefind, which splits
// a page's text at Unicode's white space.
bool PartsWords(char32_t glyph) {
    return (glyph >= 0x09 && glyph <= 0x0D) || glyph == 0x20 || glyph == 0x85 || glyph == 0xA0 ||
           glyph == 0x1680 || (glyph >= 0x2000 && glyph <= 0x200A) || glyph == 0x2028 ||
           glyph == 0x2029 || glyph == 0x202F || glyph == 0x205F || glyph == 0x3000;
}

// The words of each row of a text, as Pagefind counts them; none on the row
// it leaves out (endRow).
std::vector<int> RowWordCounts(const uint8_t* cells, int rows, int endRow) {
    std::vector<int> counts(rows, 0);
    for (int row = 0; row < rows; ++row) {
        if (row == endRow) continue;
        bool inWord = false;
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            bool parts = PartsWords(pc::CodePageToUnicode(cells[row * kRowBytes + column * 2]));
            if (!parts && !inWord) ++counts[row];
            inWord = !parts;
        }
    }
    return counts;
}

// What a page says of itself to a search engine or a link's preview: its title
// and the disk's ("Using brevinor — The brevinor guide"), the disk's alone on
// the page the disk is named after.
std::string DescriptionOf(const Export& site, const std::string& title) {
    if (title.empty() || title == site.diskTitle) return site.diskTitle;
    return site.diskTitle.empty() ? title : title + " \u2014 " + site.diskTitle;
}

// A page; with the search, its box under the screen, and a text page's disk
// and its title for the index (head).
std::string PageHtml(const Export& site, const std::string& title, const std::string& bodyClass,
                     const std::string& body, const std::string& head = "") {
    return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n<title>" +
           picture::HtmlEscaped(title.empty() ? "brevinor" : title) + "</title>\n" +
           DescriptionHtml(DescriptionOf(site, title)) + IconLinkHtml(kIcon) +
           "<link rel=\"stylesheet\" href=\"" + kStyleSheet + "\">\n<script src=\"" + kScript +
           "\" defer></script>\n" + (site.search ? head : "") + "</head>\n<body class=\"" +
           bodyClass + "\">\n<main>\n" + body +
           (site.search ? "\n" + SearchBoxHtml(
                                     site.searchBundle, site.searchScript,
                                     site.inCollection ? std::string("../") + kCollectionDisks : "")
                        : "") +
           "\n</main>\n</body>\n</html>\n";
}

// The page that opened this one in the program, a menu at the entry that
// opened it, as the program shows it again.
std::string BackHref(const Export& site, const Page& page) {
    if (page.parent < 0) return site.pages[1 % site.pages.size()].fileName;
    return site.pages[page.parent].fileName +
           (page.parentEntry > 0 ? "#entry=" + std::to_string(page.parentEntry) : "");
}

// A page in place of a screen: what DOS leaves on the screen as the program ends
// there, or why the export publishes nothing else there.
std::string ErrorPage(const Export& site, const Page& page, const std::string& message,
                      const std::string& report) {
    std::vector<uint8_t> cells;
    for (const std::string& line : {message, std::string(), report}) {
        for (int column = 0; column < pc::kScreenColumns; ++column) {
            cells.push_back(
                column < static_cast<int>(line.size()) ? static_cast<uint8_t>(line[column]) : ' ');
            cells.push_back(kReportAttribute);
        }
    }
    for (uint8_t& cell : cells)
        if (cell < ' ' && (&cell - cells.data()) % 2 == 0) cell = ' ';
    KeyLine keys;
    keys.Link("Esc", "Back", BackHref(site, page), "id=\"brevinor-back\"");
    // The message is the page's heading, the report a paragraph under it.
    return PageHtml(
        site, pc::ShownText(page.dosName + ": " + report), "brevinor-error",
        ScreenHtml(picture::HtmlPageRows(cells.data(), {{"h1"}, {"div"}, {"p"}}, false, {}), "") +
            "\n" + KeysHtml(site, keys));
}

std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first);
}

// The links over a menu's entries, each to the page of what it opens: those
// pages are made known to the walk here. An entry without a target ends the
// menu: a sub-menu's goes back to the menu that opened it, as Esc does
// (data-leaves="back"), the main menu's leaves the disk for its opening page
// (data-leaves="disk"), in a collection its catalogue; on a printer page a printer's prints the
// text and goes back to it (data-print), any other goes back to the text.
std::vector<picture::HtmlCellLink> MenuLinks(Export& site, int index,
                                             const pc::ScreenPicture& screen) {
    int cursorRow = 0, cursorColumn = 0;
    picture::CursorCell(screen, cursorRow, cursorColumn);
    std::vector<picture::HtmlCellLink> links;
    std::vector<pc::KeyEvent> keys = site.pages[index].keys;
    const bool printer = site.pages[index].kind == PageKind::Printer;
    const std::string back = BackHref(site, site.pages[index]);
    for (int16_t entry = 1; entry <= Menu.entryCount; ++entry) {
        std::string target = Menu.entries[entry - 1].target.Str();
        std::string attributes = "class=\"brevinor-entry\"";
        std::string href = back;
        if (target.empty()) {
            if (printer && IsPrinterChoice(entry))
                attributes += " data-print=\"" + std::to_string(entry) + "\"";
            else if (index == kMainMenuPage) {
                attributes += " data-leaves=\"disk\"";
                if (site.inCollection) href = kCatalogueHref;
            } else
                attributes += " data-leaves=\"back\"";
        } else {
            PageKind kind = target[0] == '!' ? PageKind::Text : PageKind::Menu;
            std::vector<pc::KeyEvent> path = keys;
            path.insert(path.end(), entry - 1, kDown);
            path.push_back(kEnter);
            size_t known = site.pages.size();
            int to = PageFor(site, kind, target, path, index,
                             site.pages[index].dosName + " entry " + std::to_string(entry));
            if (site.pages.size() > known) site.pages[to].parentEntry = entry;
            href = site.pages[to].fileName;
        }
        links.push_back({cursorRow + entry - 1, cursorColumn, Menu.width, href, attributes});
    }
    return links;
}

// A menu's screen, each entry over its row of the box. A reader hears the
// menu's headline, a heading, then its entries, a list of links, and the status
// line; what lies beneath the box and its frame and shadow are hidden from them.
// title is the headline as the page's title.
std::string MenuScreenHtml(const pc::ScreenPicture& screen,
                           const std::vector<picture::HtmlCellLink>& links, std::string& title) {
    std::vector<picture::HtmlRow> rows(pc::kScreenRows, picture::HtmlRow{"div", 0, 0});
    // The headline's row is two above the first entry's, where the cursor is.
    int headlineRow = -1, entryColumn = 0;
    if (picture::CursorCell(screen, headlineRow, entryColumn))
        headlineRow -= 2;
    else
        headlineRow = -1;
    title = pc::TrimmedShownText(Menu.headline.View());
    // Where the box leaves no room above its entries, the top row heads the page.
    if (headlineRow >= 0 && headlineRow < pc::kScreenRows)
        rows[headlineRow] = {"h1", entryColumn, Menu.width};
    else
        rows[headlineRow = 0] = {"h1"};
    if (title.empty()) rows[headlineRow].attributes = "aria-label=\"brevinor\"";
    rows[pc::kScreenRows - 1] = {"p", 0, pc::kScreenColumns};
    for (const picture::HtmlCellLink& link : links)
        if (link.row >= 0 && link.row < pc::kScreenRows)
            rows[link.row] = {"li", link.first, link.length};
    return ScreenHtml(
        picture::HtmlPageRows(screen.cells.data(), rows, picture::IsMonochrome(screen), links), "");
}

// The menu as the program shows it, each entry over its row of the box.
std::string MenuPage(Export& site, int index, const pc::ScreenPicture& screen) {
    std::vector<picture::HtmlCellLink> links = MenuLinks(site, index, screen);
    KeyLine keyLine;
    keyLine.Link("Esc", "Back", BackHref(site, site.pages[index]), "id=\"brevinor-back\"");
    keyLine.Put("\x18,\x19,Home,End", kKeyNameAttribute);
    keyLine.Put(":Select; ", kKeyLineAttribute);
    keyLine.Put("Enter", kKeyNameAttribute);
    keyLine.Put(":Open", kKeyLineAttribute);
    std::string title;
    std::string html = MenuScreenHtml(screen, links, title);
    return PageHtml(site, title, "brevinor-menu", html + "\n" + KeysHtml(site, keyLine));
}

// The printer menu over a text, as F1 shows it there; the text as the printer
// gets it beneath, for printing and saving.
std::string PrinterPage(Export& site, int index, const pc::ScreenPicture& screen) {
    std::vector<picture::HtmlCellLink> links = MenuLinks(site, index, screen);
    std::string headline;
    std::string html = MenuScreenHtml(screen, links, headline);
    const Page& text = site.pages[site.pages[index].parent];
    std::vector<std::string> lines;
    PrintedLines(site.settings, text.dosName, lines);  // it opened on the way here
    KeyLine keyLine;
    keyLine.Link("Esc", "Back", text.fileName, "id=\"brevinor-back\"");
    keyLine.Put("\x18,\x19,Home,End", kKeyNameAttribute);
    keyLine.Put(":Select; ", kKeyLineAttribute);
    keyLine.Put("Enter", kKeyNameAttribute);
    keyLine.Put(":Print; ", kKeyLineAttribute);
    // The page's script makes this a link to the printout as a file of text
    // (brevinor.js); without the script it is the key's name alone.
    keyLine.Link("Save as text", "", "",
                 "id=\"brevinor-save-text\" data-download=\"" + SavedTextName(text.dosName) + "\"");
    std::string name = pc::ShownText(
        text.dosName.size() > 1 && text.dosName[0] == '!' ? text.dosName.substr(1) : text.dosName);
    return PageHtml(site, (headline.empty() ? "Print" : headline) + ": " + name,
                    "brevinor-menu brevinor-printer",
                    html + "\n" + KeysHtml(site, keyLine) + "\n" + PrintoutHtml(lines));
}

// What the viewer's store leaves out of a text, as its page and the list of the
// export say it.
const std::string kCutReason = "cut: the viewer's store holds " + std::to_string(kMostTextLines) +
                               " lines and " + std::to_string(kMostTextCharacters) +
                               " characters of a text, and the rest is not shown";

// Whether the viewer's store leaves out some of the text, which opens.
bool StoreCutsText(const pc::MachineSettings& settings, const std::string& dosName) {
    pc::ResetMachine(settings);
    bool cut = false;
    pc::RunToItsEnd([&]() {
        Document document{};
        document.buffer = pc::TakeBlock(kBufferBytes);
        document.lineStarts = reinterpret_cast<int16_t*>(pc::TakeBlock(kLineStartBytes));
        cut = LoadDocumentTellingCut(document, String80(dosName));
    });
    pc::CloseAllHandles();
    return cut;
}

// The note under a text's page that the program shows it cut.
std::string CutNoteHtml(const std::string& dosName) {
    return "<p class=\"brevinor-note\" role=\"note\">" +
           picture::HtmlEscaped(pc::ShownText(dosName) + " is " + kCutReason) + ".</p>";
}

// The whole text in one column of rows: the first screen, then the row each Down
// brings in, until the viewer beeps at the end.
std::string TextPage(Export& site, int index, const pc::ScreenPicture& first) {
    std::vector<pc::KeyEvent> keys = site.pages[index].keys;
    keys.insert(keys.end(), kMostLines, kDown);
    pc::HeadlessBackend backend;
    RunOnHeadlessPc(site.settings, keys, backend);
    const std::vector<pc::ScreenPicture>& pictures = backend.Pictures();
    std::vector<uint8_t> cells(first.cells.begin(), first.cells.begin() + kTextRows * kRowBytes);
    size_t firstWait = site.pages[index].keys.size();
    for (size_t k = firstWait + 1; k < pictures.size(); ++k) {
        if (pictures[k].beepsBefore != pictures[firstWait].beepsBefore) break;
        const uint8_t* row = pictures[k].cells.data() + (kTextRows - 1) * kRowBytes;
        cells.insert(cells.end(), row, row + kRowBytes);
    }
    int rows = static_cast<int>(cells.size() / kRowBytes);
    // The scroll bar stands for the place in the window; the page scrolls instead.
    for (int row = 0; row < rows; ++row) {
        uint8_t* cell = cells.data() + row * kRowBytes + kTextColumns * 2;
        cell[0] = ' ';
        cell[1] = cell[-1] & 0x70;
    }
    // The title line, the page's heading: the first with letters, else the first
    // that is not blank.
    int titleRow = -1;
    for (int row = 0; row < rows && titleRow < 0; ++row)
        if (HasLetters(cells.data() + row * kRowBytes, kTextColumns)) titleRow = row;
    for (int row = 0; row < rows && titleRow < 0; ++row)
        if (!pc::TrimmedShownText(cells.data() + row * kRowBytes, kTextColumns, 2).empty())
            titleRow = row;
    std::string title =
        titleRow < 0 ? ""
                     : pc::TrimmedShownText(cells.data() + titleRow * kRowBytes, kTextColumns, 2);
    // Each row an anchor, where a search result opens the page. A reader hears
    // the text's columns, not the scroll bar's, and no row that only draws a
    // line under or between the text's.
    std::vector<picture::HtmlRow> shapes(rows, picture::HtmlRow("div", 0, kTextColumns));
    // A row's last blanks are its background alone, the scroll bar's cell too:
    // the first row draws all 80 cells, which make the screen's width, and each
    // other row goes as far as its text and fills the rest with its background.
    const bool monochrome = picture::IsMonochrome(first);
    for (int row = 0; row < rows; ++row) {
        shapes[row].attributes = "id=\"row-" + std::to_string(row + 1) + "\"";
        if (row > 0)
            shapes[row].drawnCells =
                picture::DrawnCells(cells.data() + row * kRowBytes, monochrome);
        if (row != titleRow && IsRuleRow(cells.data() + row * kRowBytes, kTextColumns))
            shapes[row].readLength = 0;
    }
    shapes[titleRow < 0 ? 0 : titleRow].tag = "h1";
    if (titleRow < 0) shapes[0].attributes += " aria-label=\"brevinor\"";
    // With the search, each row's cells are the index's, in a span of their own
    // within the row, so that Pagefind keeps no anchor of the row (with its text
    // again) for each id: a result finds its row from the words each row holds.
    std::vector<picture::HtmlCellLink> indexed;
    std::string searchMeta;
    if (site.search) {
        shapes[titleRow < 0 ? 0 : titleRow].attributes += " data-pagefind-meta=\"title\"";
        int endRow = EndLineRow(cells.data(), rows);
        if (endRow >= 0) shapes[endRow].attributes += " data-pagefind-ignore";
        // A row without words gives the index nothing: it goes without the span
        // (but for the first row of a text with no word at all, which is still
        // the index's page).
        const std::vector<int> words = RowWordCounts(cells.data(), rows, endRow);
        for (int row = 0; row < rows; ++row)
            if (row != endRow && words[row] > 0)
                indexed.push_back({row, 0, pc::kScreenColumns, "", "data-pagefind-body"});
        if (indexed.empty() && endRow != 0)
            indexed.push_back({0, 0, pc::kScreenColumns, "", "data-pagefind-body"});
        searchMeta = SearchMetaHtml(site.disk, site.diskTitle) + RowWordsMetaHtml(words);
    }
    const Page& page = site.pages[index];
    KeyLine keyLine;
    if (index == 0)
        keyLine.Link("Esc", "Main menu", BackHref(site, page), "id=\"brevinor-back\"");
    else
        keyLine.Link("Esc", "Back", BackHref(site, page), "id=\"brevinor-back\"");
    keyLine.Link("Home", "Top", "#brevinor-top", "id=\"brevinor-home\"");
    auto printer = site.known.find("print " + std::to_string(index));
    if (printer != site.known.end())
        keyLine.Link("F1", "Print", site.pages[printer->second].fileName,
                     "id=\"brevinor-print-menu\"");
    std::string note;
    if (index == 0 && site.program)
        note = std::string("\n<p id=\"brevinor-run\"><a href=\"") + kProgramPage +
               "\">Run the program</a></p>";
    if (StoreCutsText(site.settings, page.dosName)) {
        note += "\n" + CutNoteHtml(page.dosName);
        site.cutTexts.push_back({pc::Printable(page.dosName, false) +
                                     (page.openedBy.empty() ? "" : " (" + page.openedBy + ")"),
                                 kCutReason});
    }
    // The rows alone are what the index holds of the page.
    return PageHtml(site, title, "brevinor-text",
                    ScreenHtml(picture::HtmlPageRows(cells.data(), shapes, monochrome, indexed),
                               "id=\"brevinor-top\"") +
                        "\n" + KeysHtml(site, keyLine) + note,
                    searchMeta);
}

// Why a target is not the disk's own file, "" where it is: on a folder disk, a
// name with a drive, one from the host's top or one that climbs above the disk's
// folder, or one that leads out of it through a link. (The program opens such a
// name as DOS would; the export publishes the disk alone.) A disk held in memory
// has nothing outside it.
std::string OutsideTheDisk(const pc::MachineSettings& settings, const std::string& dosName) {
    if (settings.disk.memory) return "";
    const std::string name(pc::NameUsed(String80(dosName)));
    switch (pc::ReachOf(name)) {
    case pc::NameReach::Inside: break;
    case pc::NameReach::Drive: return "the name has a drive";
    case pc::NameReach::Absolute: return "the name starts at the host's top";
    case pc::NameReach::AboveCurrentDirectory: return "the name climbs above the disk's folder";
    }
    pc::SetCurrentDirectory(settings.currentDirectory);
    // Nothing there is the program's own error.
    if (pc::PlaceOnFolderDisk(settings.currentDirectory, pc::ResolveDosName(name)) !=
        pc::HostPlace::Outside)
        return "";
    return "it leads out of the disk's folder";
}

// A page the export makes in place of the screen, and the line that lists it.
std::string Refused(Export& site, const Page& page, const std::string& message,
                    const std::string& report) {
    TargetFailure failure{pc::Printable(page.dosName, false) +
                              (page.openedBy.empty() ? "" : " (" + page.openedBy + ")"),
                          report};
    // The printer menu of every text fails alike: one line says it for all.
    if (page.kind != PageKind::Printer ||
        std::find(site.failures.begin(), site.failures.end(), failure) == site.failures.end())
        site.failures.push_back(failure);
    return ErrorPage(site, page, message, report);
}

// The program run to the page's screen: false where it ends before it, with
// the report it ends with.
bool RunToPage(Export& site, const Page& page, pc::ScreenPicture& screen, std::string& report) {
    pc::HeadlessBackend backend;
    ProgramEnd end = RunOnHeadlessPc(site.settings, page.keys, backend);
    pc::TakeClosingRemarks();
    if (backend.Pictures().size() <= page.keys.size()) {
        report = Trimmed(end.report);
        if (report.empty())
            report = "the program ended (exit " + std::to_string(end.exitCode) + ")";
        return false;
    }
    screen = backend.Pictures()[page.keys.size()];
    return true;
}

}  // namespace

std::string MakePage(Export& site, int index) {
    const Page page = site.pages[index];
    std::string outside = OutsideTheDisk(site.settings, page.dosName);
    if (!outside.empty())
        return Refused(site, page, "The export leaves " + page.dosName + " out.",
                       "outside the disk, not exported: " + outside);
    pc::ScreenPicture screen;
    std::string report;
    if (!RunToPage(site, page, screen, report))
        return Refused(site, page, "brevinor ends here: " + page.dosName + " does not open.",
                       report);
    std::string html = page.kind == PageKind::Menu      ? MenuPage(site, index, screen)
                       : page.kind == PageKind::Printer ? PrinterPage(site, index, screen)
                                                        : TextPage(site, index, screen);
    if (html.size() > kMostPageBytes)
        return Refused(site, page, "The export leaves " + page.dosName + " out.",
                       "its page would weigh " + std::to_string(html.size()) +
                           " bytes, more than the " + std::to_string(kMostPageBytes) +
                           " a page may weigh");
    return html;
}

std::string PageNameOf(const std::string& dosName, bool text) {
    const bool marked = dosName.size() > 1 && text && dosName[0] == '!';
    return (text ? "text-" : "menu-") +
           SafeFileName(pc::AsciiLowerCase(marked ? dosName.substr(1) : dosName)) + ".html";
}

namespace {

// The printer page of a text that opens, F1 pressed there: false for a text
// that does not open or is not exported.
bool AddPrinterPage(Export& site, int text) {
    const Page page = site.pages[text];
    if (!OutsideTheDisk(site.settings, page.dosName).empty()) return false;
    std::vector<pc::KeyEvent> keys = page.keys;
    keys.push_back(kF1);
    pc::HeadlessBackend backend;
    backend.KeepLastPictureOnly();
    RunOnHeadlessPc(site.settings, keys, backend);
    pc::TakeClosingRemarks();
    // The text's screen is the wait before F1; a printer menu that does not
    // open gets its page too, the program's error on it.
    if (backend.KeyWaits() < static_cast<int>(page.keys.size()) + 1) return false;
    PageFor(site, PageKind::Printer, pc::kPrinterMenuName, keys, text, "F1 in a text");
    return true;
}

}  // namespace

void WalkSite(Export& site) {
    PageFor(site, PageKind::Text, pc::kOpeningTextName, {}, -1, "");
    PageFor(site, PageKind::Menu, pc::kMainMenuName, {kEsc}, 0, "the opening text");
    std::vector<bool> printed;
    for (size_t index = 0;;) {
        for (; index < site.pages.size(); ++index) {
            const Page page = site.pages[index];
            pc::ScreenPicture screen;
            std::string report;
            if (page.kind != PageKind::Text &&
                OutsideTheDisk(site.settings, page.dosName).empty() &&
                RunToPage(site, page, screen, report)) {
                MenuLinks(site, static_cast<int>(index), screen);
                if (index == kMainMenuPage) {
                    std::string headline = pc::TrimmedShownText(Menu.headline.View());
                    if (!headline.empty()) site.diskTitle = headline;
                }
            }
        }
        // The menus reached, the printer pages of the texts they open: what
        // these open comes after, so no page the menus reach changes its name.
        size_t reached = site.pages.size();
        printed.resize(reached, false);
        for (size_t text = 0; text < reached; ++text)
            if (site.pages[text].kind == PageKind::Text && !printed[text]) {
                printed[text] = true;
                AddPrinterPage(site, static_cast<int>(text));
            }
        if (site.pages.size() == reached) break;
    }
}

}  // namespace exporter
