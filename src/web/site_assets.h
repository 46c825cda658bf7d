#pragma once
// What every page of a disk's web site shares: the style sheet, the script of
// the keys and the icon, and their file names; the printer pages' print style
// and a collection's catalogue style. Their text is in src/web/assets, built in.
#include <string>

namespace exporter {

constexpr const char* kStyleSheet = "brevinor.css";
constexpr const char* kScript = "brevinor.js";
// The icon of a disk's site, and of a collection's catalogue in its folder.
constexpr const char* kIcon = "favicon.svg";

// The screen's style in the PC's colours, the screen's size and the page
// around it. The screen is 80 cells across (a monospace cell is about 0.6 em
// wide) and as high as a menu's 25 rows with the key line under them, in the
// window's width less its scroll bar (main is the container) and its height,
// never larger than 32 px: scale.css holds that size once
// (--brevinor-font-size), for the screen and the search box both. A row's
// backgrounds meet those of the next, as on the screen; the focus is a white
// ring in a black one, seen on any of the screen's colours.
std::string StyleSheet();
// The program's keys and clicks: a menu's selection, its entries opened, F1 to
// a text's printer page, Esc back the way the reader came, the selection kept
// in the page's address.
std::string Script();
// The printer pages' print style sheet: the printout alone, monospace, black
// on white.
std::string PrinterStyle();
// A collection's catalogue: cards in a grid as wide as the window lets them be,
// and the screen's size for the search box it may carry.
std::string CatalogueStyle();
// The catalogue's filter box and its "Show more", over the list of its disks.
std::string CatalogueScript();
// The icon: a menu box of the program's over its blue screen, in the VGA's
// colours; an SVG file.
std::string Icon();
// The <link> of a page's <head> to the icon at href.
std::string IconLinkHtml(const std::string& href);
// The <meta name="description"> of a page's <head>: the text escaped, any
// control character in it a space.
std::string DescriptionHtml(const std::string& description);

}  // namespace exporter
