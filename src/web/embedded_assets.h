#pragma once
// The pages' script, style and icon files of src/web/assets, as the build read them
// (scripts/embed_assets.py): each file's bytes exactly. Only the palette's
// style is made here in C++, from the PC's colours.
#include <string_view>

namespace exporter::assets {

extern const std::string_view kBrevinorJs;        // the keys and clicks of every page
extern const std::string_view kBrevinorSearchJs;  // the search box
extern const std::string_view kCatalogueJs;       // a catalogue's filter
extern const std::string_view kScaleCss;          // the screen's size in the window
extern const std::string_view kBrevinorCss;       // the page around the screen
extern const std::string_view kReadingCss;        // the reading form of a narrow window
extern const std::string_view kSearchCss;         // the search box
extern const std::string_view kPrinterCss;        // a printer page, printed
extern const std::string_view kCatalogueCss;      // a collection's catalogue
extern const std::string_view kFaviconSvg;        // the sites' icon

}  // namespace exporter::assets
