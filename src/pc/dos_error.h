#pragma once
// DOS error codes and run-time error numbers, named once for the whole program.
#include <cstdint>

enum class DosError : uint16_t {
    None = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    FileNotOpen = 103,  // closing a channel that is not open
    FileNotOpenForInput = 104,
    FileNotOpenForOutput = 105,
    DeviceNotReady = 152,     // critical error 2: a printer port without a printer
    PrinterOutOfPaper = 159,  // critical error 9
    DeviceWriteFault = 160,   // critical error 10
    DiskReadFault = 161,      // critical error 11
    GeneralFailure = 162,     // critical error 12
    // No DOS error: a printer write given up for a Ctrl-C that came while the
    // printer took nothing. The console ends the program as Ctrl-C does (255).
    CtrlBreak = 255,
};

// The run-time stops that are not DOS errors.
enum class RunTimeStop : uint16_t {
    DivisionByZero = 200,
    RangeCheck = 201,
    StackOverflow = 202,
    HeapOverflow = 203,
};

namespace pc {

// What a run-time error number means, in a few words ("file not found"); ""
// for a number without a name here.
const char* RunTimeErrorName(int errorNumber);

// The errno -> DOS error mappings, all of them: opening a file for reading;
// reading it (an I/O error is a read fault); opening a printer (a device or
// folder that is not there is a printer that is not ready); writing to or
// closing a printer.
DosError DosErrorFromErrno(int error);
DosError ReadErrorFromErrno(int error);
DosError PrinterOpenErrorFromErrno(int error);
DosError DeviceErrorFromErrno(int error);

}  // namespace pc
