#pragma once
// Printing the viewed text on LPT1 to LPT3, chosen in the printer menu.
#include "viewer/document_store.h"

// Prints the document or does nothing, as the user chooses in the printer menu;
// returns with the document's output channel bound to the console and open.
void PrintDocument(Document& document);
