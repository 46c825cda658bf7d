// The platform settings from the environment: the display, the printers and
// the code page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "charset/code_page.h"
#include "pc/settings.h"
#include "terminal/terminal_run.h"

namespace {

// Sets (or, with nullopt, removes) a variable for the life of the object and
// puts back what was there before.
class ScopedVariable {
public:
    // Keeps the pointer to the name, not a copy, so the name must outlive the object; the string
    // literals used here do.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied before the variable changes, because setenv and unsetenv may
        // invalidate the pointer getenv returned. A variable that was not set leaves old_ empty.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedVariable() {
        // An old value of "" is put back as an empty variable, while an empty optional means there
        // was none, so it is removed.
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(TerminalSettings, DisplayFromBrevinorDisplayAndNoColor) {
    const struct {
        const char* name;
        // nullopt removes the variable, "" sets it to nothing; the table tests both for NO_COLOR.
        std::optional<std::string> display, noColor;
        int videoMode;
        // Records only what BREVINOR_DISPLAY asks for. NO_COLOR alone gives mode 7 but leaves this
        // at Automatic.
        pc::DisplayChoice choice;
    } cases[] = {
        {"nothing set is colour", std::nullopt, std::nullopt, 3, pc::DisplayChoice::Automatic},
        {"mono", "mono", std::nullopt, 7, pc::DisplayChoice::Monochrome},
        {"NO_COLOR set", std::nullopt, "1", 7, pc::DisplayChoice::Automatic},
        {"NO_COLOR empty counts as unset", std::nullopt, "", 3, pc::DisplayChoice::Automatic},
        {"color wins over NO_COLOR", "color", "1", 3, pc::DisplayChoice::Colour},
        {"colour is color", "colour", "yes", 3, pc::DisplayChoice::Colour},
        {"an unknown value leaves the choice open", "green", "1", 7, pc::DisplayChoice::Automatic},
        {"mono with NO_COLOR", "mono", "1", 7, pc::DisplayChoice::Monochrome},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both variables are set or removed for every case, so the environment the tests run in
        // cannot decide a result. They are put back at the end of each pass.
        ScopedVariable display("BREVINOR_DISPLAY", c.display);
        ScopedVariable noColor("NO_COLOR", c.noColor);
        EXPECT_EQ(pc::SettingsFromEnvironment().videoMode, c.videoMode);
        EXPECT_EQ(pc::DisplayChoiceFromEnvironment(), c.choice);
    }
}

TEST(TerminalSettings, PrintersFromBrevinorLpt) {
    ScopedVariable lpt1("BREVINOR_LPT1", "/tmp/printer-one");
    ScopedVariable lpt2("BREVINOR_LPT2", std::nullopt);
    ScopedVariable lpt3("BREVINOR_LPT3", "|lpr -P office");
    // Read while the three objects above are alive; they have names because an unnamed one would
    // restore its variable at once.
    pc::MachineSettings settings = pc::SettingsFromEnvironment();
    EXPECT_EQ(settings.printerDestinations[0], "/tmp/printer-one");
    EXPECT_EQ(settings.printerDestinations[1], "");  // the default device
    EXPECT_EQ(settings.printerDestinations[2], "|lpr -P office");
}

// The number is only read here; whether the code page can be had is
// LoadCodePage's to say.
TEST(TerminalSettings, CodePageFromBrevinorCodepage) {
    const struct {
        // Unset and empty both give 437, but text that is not a number gives kCodePageNoNumber
        // instead of falling back.
        std::optional<std::string> value;
        int codePage;
    } cases[] = {
        {std::nullopt, 437},
        {"", 437},
        {"866", 866},
        {"12345", 12345},
        {"cp866", pc::kCodePageNoNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.value_or("(unset)"));
        ScopedVariable codePage("BREVINOR_CODEPAGE", c.value);
        EXPECT_EQ(pc::SettingsFromEnvironment().codePage, c.codePage);
    }
}

}  // namespace
