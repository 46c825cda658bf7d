/*
 * Builds the search box's HTML as strings and hands out its style and script from the embedded
 * assets. The form carries its settings in data attributes for the script to read, while the two
 * meta builders give a page the values Pagefind indexes. Strings from the caller go through
 * HtmlEscaped before they enter an attribute; row counts need no escaping, as they become digits
 * and letters.
 */
#include "web/search_box.h"

#include "picture/screen_markup.h"
#include "web/embedded_assets.h"

namespace exporter {

std::string SearchBoxHtml(const std::string& bundle, const std::string& script,
                          const std::string& disks) {
    // With disks empty the data-disks attribute is left out altogether, not written empty.
    return "<form id=\"brevinor-search\" class=\"brevinor-search\" role=\"search\" "
           "data-bundle=\"" +
           picture::HtmlEscaped(bundle) + "\"" +
           (disks.empty() ? "" : " data-disks=\"" + picture::HtmlEscaped(disks) + "\"") +
           " hidden>\n"
           "<label for=\"brevinor-search-words\">Search the texts</label>\n"
           "<input id=\"brevinor-search-words\" type=\"search\" autocomplete=\"off\" "
           "aria-describedby=\"brevinor-search-status\" aria-keyshortcuts=\"/\">\n"
           "<p id=\"brevinor-search-status\" role=\"status\"></p>\n"
           "<ol id=\"brevinor-search-results\"></ol>\n"
           "<button id=\"brevinor-search-more\" type=\"button\" hidden></button>\n"
           "</form>\n<script src=\"" +
           picture::HtmlEscaped(script) + "\" defer></script>";
}

std::string SearchMetaHtml(const std::string& disk, const std::string& diskTitle) {
    // The "[content]" after each name tells Pagefind to take the value from the content attribute,
    // since a meta element has no text.
    return std::string("<meta data-pagefind-filter=\"") + kDiskFilter + "[content]\" content=\"" +
           picture::HtmlEscaped(disk) + "\">\n<meta data-pagefind-meta=\"" + kDiskTitleMeta +
           "[content]\" content=\"" + picture::HtmlEscaped(diskTitle) + "\">\n";
}

std::string RowWordsMetaHtml(const std::vector<int>& counts) {
    static const char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string rows;
    // The clamp to 0 to 61 keeps the index inside the 62 digits: 10 gives "a", 36 gives "A", 75
    // gives "Z" and -1 gives "0".
    for (int count : counts) rows += kDigits[count < 0 ? 0 : count > 61 ? 61 : count];
    return std::string("<meta data-pagefind-meta=\"") + kRowWordsMeta + "[content]\" content=\"" +
           rows + "\">\n";
}

std::string SearchStyle() { return std::string(assets::kSearchCss); }

std::string SearchScript() { return std::string(assets::kBrevinorSearchJs); }

}  // namespace exporter
