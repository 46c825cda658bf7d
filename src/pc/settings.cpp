/*
 * Turns environment variables into a MachineSettings, treating an unset variable like an empty
 * one. Bad values raise no error here: an unknown display word becomes Automatic, and an
 * unparsable code page travels on as a marker value.
 */
#include "pc/settings.h"

#include <cstdlib>
#include <string_view>

#include "charset/code_page.h"
#include "pc/video.h"

namespace pc {

namespace {
const char* Variable(const char* name) {
    const char* value = std::getenv(name);
    // The result is never null, so callers can build a string_view or read the first character
    // untested.
    return value ? value : "";
}

// BREVINOR_CODEPAGE: unset or empty is code page 437.
int CodePageFromEnvironment() {
    std::string_view text = Variable("BREVINOR_CODEPAGE");
    if (text.empty()) return kDefaultCodePage;
    int number = 0;
    return ParseCodePageNumber(text, number) ? number : kCodePageNoNumber;
}
}  // namespace

DisplayChoice DisplayChoiceFromEnvironment() {
    std::string_view display = Variable("BREVINOR_DISPLAY");
    if (display == "mono") return DisplayChoice::Monochrome;
    if (display == "color" || display == "colour") return DisplayChoice::Colour;
    return DisplayChoice::Automatic;
}

MachineSettings SettingsFromEnvironment(DisplayChoice chosen) {
    MachineSettings settings;
    DisplayChoice display =
        chosen != DisplayChoice::Automatic ? chosen : DisplayChoiceFromEnvironment();
    settings.colourForced = display == DisplayChoice::Colour;
    // Any non-empty value counts, even NO_COLOR=0.
    bool noColour = *Variable("NO_COLOR") != '\0';
    // With NO_COLOR=1, Automatic gives monochrome, but an explicit Colour still gives
    // kColourTextMode.
    if (display == DisplayChoice::Monochrome || (display == DisplayChoice::Automatic && noColour))
        settings.videoMode = kMonochromeTextMode;
    else
        settings.videoMode = kColourTextMode;
    const char* printers[] = {"BREVINOR_LPT1", "BREVINOR_LPT2", "BREVINOR_LPT3"};
    // Index 0 is LPT1 here, whereas SetPrinterDestination counts ports from 1.
    for (int port = 0; port < 3; ++port)
        settings.printerDestinations[port] = Variable(printers[port]);
    settings.codePage = CodePageFromEnvironment();
    return settings;
}

}  // namespace pc
