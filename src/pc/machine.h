#pragma once
// The PC stand-in that the program's screens run on: video memory, the BIOS
// cursor and keys, the heap, the halt, DOS files and devices, the printer
// ports, the signals and waits, and the backend that shows it all.
//
// The whole PC at once: what a fresh machine holds when the program starts.
#include <array>
#include <cstddef>
#include <string>

#include "charset/code_page.h"
#include "pc/dos_files.h"
#include "pc/heap.h"
#include "pc/printer_ports.h"

namespace pc {

struct MachineSettings {
    unsigned char videoMode = 3;           // 7 for a monochrome display
    unsigned char screenAttribute = 0x07;  // the blank screen the user has
    size_t heapBytes = kHeapBytes;
    std::string currentDirectory = ".";
    std::array<std::string, 3> printerDestinations;  // LPT1 to LPT3; "" for the defaults
    int printerPatienceMilliseconds = kPrinterPatienceMilliseconds;
    // Where files are opened: with no memory disk, the current directory above.
    MountedDisk disk;
    // Colour chosen by the user: a terminal without colours does not make the
    // PC a monochrome one.
    bool colourForced = false;
    int codePage = kDefaultCodePage;  // the font; kCodePageNoNumber for a setting that is none
};

// Blank video pages, the cursor at the top-left, no keys, no break, a new heap
// and stack, every DOS handle closed, and the given disk, directory, printers
// and code page. The code page is one LoadCodePage has taken: one it refuses
// throws std::invalid_argument, before anything is reset.
void ResetMachine(const MachineSettings& settings);

}  // namespace pc
