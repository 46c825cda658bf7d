#pragma once
// Printing the viewed text on LPT1 to LPT3, chosen in the printer menu.
#include "viewer/document_store.h"

// Prints the document or does nothing, as the user chooses in the printer menu:
// entries 1 to 3 print on LPT1 to LPT3 and end with a form feed, entries 5 to 7
// print on LPT1 to LPT3 without one. Esc, and any other entry, print nothing and
// write nothing. Returns with the document's output channel bound to the console
// and open.
void PrintDocument(Document& document);
