// The export's file names: the characters a page or a file may be named by.
#include <gtest/gtest.h>

#include <string>

#include "output/file_names.h"

namespace {

// A byte other than an ASCII letter, a digit, '.', '-' or '_' is expected to become one '_', so
// the length stays and different texts can share a name.
TEST(FileNames, KeepLettersDigitsAndThreeMarksAlone) {
    const struct {
        const char* name;
        // Not const char*, as a text may hold a zero byte: that case passes the length 5, since
        // the literal alone would end after "a\tb".
        std::string text, safe;
    } cases[] = {
        {"a DOS name", "brevinor.mnu", "brevinor.mnu"},
        {"the three marks", "a-b_c.d", "a-b_c.d"},
        {"letter case kept", "ReadMe.TXT", "ReadMe.TXT"},
        {"every digit and the letters at both ends", "azAZ0189", "azAZ0189"},
        {"a text's mark and a DOS folder", "!SUB\\NOTES.TXT", "_SUB_NOTES.TXT"},
        {"a host path, a blank and a drive", "c:/my disk", "c__my_disk"},
        {"what a URL or a shell would read", "a?b#c%d&e\"f'g<h>", "a_b_c_d_e_f_g_h_"},
        {"the bytes beside the safe ones", "@[`{/:", "______"},
        {"code page bytes, one '_' each", "caf\x82 \x90", "caf___"},
        {"UTF-8, one '_' a byte", "caf\xC3\xA9", "caf__"},
        {"a control and a zero byte", std::string("a\tb\0c", 5), "a_b_c"},
        {"a leading dot stays", ".hidden", ".hidden"},
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A mismatch does not end the loop, so the remaining cases still run.
        EXPECT_EQ(exporter::SafeFileName(c.text), c.safe);
    }
}

}  // namespace
