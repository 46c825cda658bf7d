// brevinor-export-options manual|words FILE: what the build puts into
// brevinor-export's man page (the OPTIONS items) and into the bash completion
// (the option words), from the program's one table of options.
#include <cstdio>
#include <string>

#include "export/export_options.h"

int main(int argc, char** argv) {
    std::string what = argc == 3 ? argv[1] : "";
    std::string text = what == "manual"  ? exporter::ExportOptionsManual()
                       : what == "words" ? exporter::ExportOptionWords() + "\n"
                                         : "";
    if (text.empty()) {
        std::fputs("usage: brevinor-export-options manual|words FILE\n", stderr);
        return 2;
    }
    std::FILE* file = std::fopen(argv[2], "w");
    bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
    if (!file || std::fclose(file) != 0 || !written) {
        std::perror(argv[2]);
        return 73;
    }
    return 0;
}
