#include "print/print_document.h"

#include <cstdint>

#include "console/text_console.h"
#include "menu/menu_loop.h"
#include "pc/disk_names.h"
#include "viewer/line_renderer.h"

namespace {

constexpr uint8_t kFormFeed = 12;

// Entries 1 to 3 end the text with a form feed, 5 to 7 do not.
constexpr PrinterChoice kPrinterChoices[] = {
    {1, "LPT1", true},  {2, "LPT2", true},  {3, "LPT3", true},
    {5, "LPT1", false}, {6, "LPT2", false}, {7, "LPT3", false},
};

}  // namespace

const PrinterChoice* FindPrinterChoice(int16_t entry) {
    for (const PrinterChoice& choice : kPrinterChoices)
        if (choice.entry == entry) return &choice;
    return nullptr;
}

void PrintDocument(Document& document) {
    int16_t entry = 0;
    RunMenu(pc::kPrinterMenuName, entry);
    const PrinterChoice* choice = FindPrinterChoice(entry);
    // Esc, or an entry that names no printer: the channel stays on the console,
    // open, and nothing is written anywhere.
    if (choice == nullptr) return;

    CloseChannel(document.output);
    AssignDevice(document.output, choice->device);
    OpenForWriting(document.output);
    // Every line of the file; the empty line and the end line the store added
    // are left out.
    for (int16_t i = 1; i <= document.lineCount - kEndLinesCount; ++i) {
        RenderLine(document, i);
        WriteLineEnd(document.output);
    }
    if (choice->formFeed) WriteChar(document.output, kFormFeed);
    CloseChannel(document.output);
    AttachConsole(document.output);
    OpenForWriting(document.output);
}
