#include "web/site_assets.h"

#include "picture/screen_markup.h"
#include "web/embedded_assets.h"

namespace exporter {

std::string StyleSheet() {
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

}  // namespace exporter
