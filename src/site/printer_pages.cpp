#include "site/printer_pages.h"

#include "charset/ascii_case.h"
#include "charset/code_page.h"
#include "charset/cp437.h"
#include "output/file_names.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/heap.h"
#include "picture/screen_markup.h"
#include "print/print_document.h"
#include "viewer/document_store.h"
#include "viewer/line_renderer.h"

namespace exporter {

namespace {

bool IsControl(uint8_t byte) { return byte < ' ' || byte == 0x7F; }

std::string CharacterOf(uint8_t byte) { return pc::Utf8Of(pc::CodePageToUnicode(byte)); }

}  // namespace

bool PrintedLines(const pc::MachineSettings& settings, const std::string& dosName,
                  std::vector<std::string>& lines) {
    lines.clear();
    pc::ResetMachine(settings);
    pc::RunEnding ending = pc::RunToItsEnd([&]() {
        Document document{};
        document.buffer = pc::TakeBlock(kBufferBytes);
        document.lineStarts = reinterpret_cast<int16_t*>(pc::TakeBlock(kLineStartBytes));
        LoadDocument(document, String80(dosName));
        // What printing writes through the renderer: every line of the file,
        // each character but the markup.
        for (int16_t n = 1; n <= document.lineCount - kEndLinesCount; ++n) {
            std::string line;
            int16_t end = LineStart(document, n + 1);
            if (end > kBufferBytes) end = kBufferBytes;
            for (int16_t p = LineStart(document, n); p < end; ++p)
                if (!IsMarkup(document.buffer[p])) line += static_cast<char>(document.buffer[p]);
            lines.push_back(line);
        }
    });
    pc::CloseAllHandles();
    return ending.kind == pc::RunEnding::Kind::Returned;
}

bool IsPrinterChoice(int16_t entry) { return FindPrinterChoice(entry) != nullptr; }

std::string PrintoutHtml(const std::vector<std::string>& lines) {
    // A page holds no control character: a printer's own moves show as a blank,
    // marked with the byte it stands for, which the saved text keeps.
    // (The line end after <pre> is not its text: the first line may be empty.)
    std::string text;
    for (const std::string& line : lines) {
        for (char byte : line) {
            uint8_t c = static_cast<uint8_t>(byte);
            text += IsControl(c) ? "<span data-byte=\"" + std::to_string(c) + "\"> </span>"
                                 : picture::HtmlEscaped(CharacterOf(c));
        }
        text += "\n";
    }
    return "<pre id=\"brevinor-printout\" class=\"brevinor-printout\" hidden>\n" + text + "</pre>";
}

std::string SavedTextName(const std::string& dosName) {
    std::string name = SafeFileName(
        pc::AsciiLowerCase(dosName.size() > 1 && dosName[0] == '!' ? dosName.substr(1) : dosName));
    if (name.empty() || name[0] == '.') name = "text" + name;
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".txt") != 0) name += ".txt";
    return name;
}

}  // namespace exporter
