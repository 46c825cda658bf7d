/*
 * Hands out the shared style sheets, scripts and icon as strings copied from the embedded assets,
 * and builds the two head elements that depend on a caller's text. Of the sheets, StyleSheet alone
 * adds rules generated by the picture code. No state is kept, so the calls may come in any order.
 */
#include "web/site_assets.h"

#include "picture/screen_markup.h"
#include "web/embedded_assets.h"

namespace exporter {

std::string StyleSheet() {
    // The order counts: among CSS rules of equal weight the later one wins, so the reading form
    // can override the sheets before it.
    return picture::HtmlScreenStyle() + picture::HtmlColourStyle() +
           std::string(assets::kScaleCss) + std::string(assets::kBrevinorCss) +
           std::string(assets::kReadingCss);
}

// The keys and clicks of the program on the pages; the links work without it.
std::string Script() { return std::string(assets::kBrevinorJs); }

std::string PrinterStyle() { return std::string(assets::kPrinterCss); }

std::string CatalogueStyle() {
    return std::string(assets::kScaleCss) + std::string(assets::kCatalogueCss);
}

std::string CatalogueScript() { return std::string(assets::kCatalogueJs); }

std::string Icon() { return std::string(assets::kFaviconSvg); }

std::string IconLinkHtml(const std::string& href) {
    return "<link rel=\"icon\" href=\"" + picture::HtmlEscaped(href) +
           "\" type=\"image/svg+xml\">\n";
}

std::string DescriptionHtml(const std::string& description) {
    std::string text = description;
    // The cast matters where char is signed: UTF-8 bytes from 128 up would be negative there,
    // count as below a space and be blanked.
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ' || c == 0x7F) c = ' ';
    return "<meta name=\"description\" content=\"" + picture::HtmlEscaped(text) + "\">\n";
}

}  // namespace exporter
