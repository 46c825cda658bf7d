#pragma once
// DOS error codes and run-time error numbers, named once for the whole program.
#include <cstdint>

enum class DosError : uint16_t {
    None = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    FileNotOpen = 103,          // closing a channel that is not open
    FileNotOpenForInput = 104,
    FileNotOpenForOutput = 105,
    DeviceNotReady = 152,       // critical error 2: a printer port without a printer
    PrinterOutOfPaper = 159,    // critical error 9
    DeviceWriteFault = 160,     // critical error 10
    DiskReadFault = 161,        // critical error 11
    GeneralFailure = 162,       // critical error 12
};

// The run-time stops that are not DOS errors.
enum class RunTimeStop : uint16_t {
    DivisionByZero = 200,
    RangeCheck = 201,
    StackOverflow = 202,
    HeapOverflow = 203,
};

// What a run-time error number means, in a few words ("file not found"); ""
// for a number without a name here.
const char* RunTimeErrorName(int errorNumber);

// The only errno -> DOS error mapping for files that are opened for reading.
DosError DosErrorFromErrno(int error);
// The only errno -> DOS error mapping for writes on a printer device.
DosError DeviceErrorFromErrno(int error);
