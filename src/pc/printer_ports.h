#pragma once
// The printer ports LPT1 to LPT3 on the host: where each one prints (a device, a
// file, a command, or the print system's default printer), and the waits of a
// printer that is slow or not ready. A printer opened here is a DOS handle,
// written and closed by the DOS file calls.
#include <string>
#include <string_view>

#include "pc/dos_error.h"

namespace pc {

// Printer ports 1 to 3 (LPT1 to LPT3) and where each one prints: a host path
// (a device, or a file that is appended to and created if missing) or
// "|command" (run by /bin/sh -c, fed on its standard input). An empty
// destination is the default /dev/lp0, /dev/lp1, /dev/lp2, opened only if it
// exists and never created.
void SetPrinterDestination(int port, std::string destination);
// 1 to 3 for "LPT1" to "LPT3" in any case, also "PRN" as LPT1; 0 otherwise.
int PrinterPortOf(std::string_view name);
// The screen is presented first, so that the user sees it while the printer
// works. What is written goes to a pipe in blocks (see DosHandle). A
// write that the printer cannot take at once is waited for; a printer that
// takes nothing for the printer's patience, or a command that has quit, is a
// write fault (160). The close waits for a command to end for one patience
// from the last time it took any of the text, then kills it (160). An ending
// signal ends the program in any of these waits; a Ctrl-C that comes while a
// write waits, or while a command that has the whole text has not ended,
// gives the print up.
DosError OpenPrinter(int port, int& handle);

// How long a printer may take nothing before the write gives up, as DOS gives
// up on a printer that is not ready. Tests may set a shorter one.
constexpr int kPrinterPatienceMilliseconds = 60000;
void SetPrinterPatience(int milliseconds);

}  // namespace pc
