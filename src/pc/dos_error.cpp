/*
 * Turns error numbers into words and host errno values into DOS error codes. The same errno can
 * mean different things for a file and for a printer, so there are two base mappings, and the
 * reading and printer-opening variants each adjust one case before handing over to a base.
 */
#include "pc/dos_error.h"

#include <cerrno>

namespace pc {

namespace {
struct ErrorName {
    int number;
    const char* name;
};
constexpr ErrorName kErrorNames[] = {
    {2, "file not found"},
    {3, "path not found"},
    {4, "too many open files"},
    {5, "access denied"},
    {103, "file not open"},
    {104, "file not open for input"},
    {105, "file not open for output"},
    {152, "device not ready"},
    {159, "printer out of paper"},
    {160, "device write fault"},
    {161, "device read fault"},
    {162, "hardware failure"},
    {201, "range check error"},
    {202, "stack overflow error"},
    {203, "heap overflow error"},
};
}  // namespace

// The result is never null, so callers may join it to a string directly.
const char* RunTimeErrorName(int errorNumber) {
    for (const ErrorName& error : kErrorNames)
        if (error.number == errorNumber) return error.name;
    return "";
}

DosError ReadErrorFromErrno(int error) {
    // EIO must be caught first, since the file mapping would turn it into access denied.
    return error == EIO ? DosError::DiskReadFault : DosErrorFromErrno(error);
}

DosError PrinterOpenErrorFromErrno(int error) {
    return DeviceErrorFromErrno(error == ENOENT ? ENXIO : error);
}

DosError DosErrorFromErrno(int error) {
    switch (error) {
    case 0: return DosError::None;
    case ENOENT: return DosError::FileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return DosError::PathNotFound;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    // EACCES lands here as error 5, while the device mapping makes the same errno 152.
    default: return DosError::AccessDenied;
    }
}

DosError DeviceErrorFromErrno(int error) {
    switch (error) {
    case 0: return DosError::None;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosError::PrinterOutOfPaper;  // no room left at the destination
    case EIO:
    case EPIPE: return DosError::DeviceWriteFault;
    case ENOENT:
    case ENXIO:
    case ENODEV:
    case EBUSY:
    case EACCES:
    case EPERM: return DosError::DeviceNotReady;
    default: return DosError::GeneralFailure;
    }
}

}  // namespace pc
