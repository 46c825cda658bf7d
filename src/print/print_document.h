#pragma once
// Printing the viewed text on LPT1 to LPT3, chosen in the printer menu.
#include <cstdint>

#include "viewer/document_store.h"

// What an entry of the printer menu prints to: the device, and whether a form
// feed follows the text.
struct PrinterChoice {
    int16_t entry;
    const char* device;
    bool formFeed;
};

// The printer of an entry number, or null for Esc (-1) and for the entries that
// name none (4, and 8 to 20); the printer and the checker both ask it.
const PrinterChoice* FindPrinterChoice(int16_t entry);

// Prints the document or does nothing, as the user chooses in the printer menu:
// entries 1 to 3 print on LPT1 to LPT3 and end with a form feed, entries 5 to 7
// print on LPT1 to LPT3 without one. Esc, and any other entry, print nothing and
// write nothing. Returns with the document's output channel bound to the console
// and open.
void PrintDocument(Document& document);
