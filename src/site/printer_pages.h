#pragma once
// What only the printer pages of a site need: the text as the printer gets it
// (its lines as stored, markup left out), shown when the page is printed and
// offered as a file of plain text, and which entries of the printer menu are
// printers.
#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace exporter {

// The lines of the text file that F1 prints, each as the printer gets it: its
// bytes as stored, the markup characters left out, read as the viewer reads
// the file. False where the file does not open or read.
bool PrintedLines(const pc::MachineSettings& settings, const std::string& dosName,
                  std::vector<std::string>& lines);

// Whether choosing the printer menu's entry prints (when its target is empty).
bool IsPrinterChoice(int16_t entry);

// <pre id="brevinor-printout">: the printed lines in the code page's
// characters, hidden on the screen; the print style sheet shows it alone. A
// control character is a blank there, in <span data-byte="N">, so that the
// page's script makes the saved text of the printout alone: each line ended
// by CR LF as the printer gets it, each control character as it is.
std::string PrintoutHtml(const std::vector<std::string>& lines);

// The file name the saved text is offered under: the text's own name, its "!"
// left out, in the characters a page name has, ending ".txt".
std::string SavedTextName(const std::string& dosName);

}  // namespace exporter
