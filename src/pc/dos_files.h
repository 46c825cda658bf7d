#pragma once
// DOS files and character devices on the host: open by name, read, write, close,
// each giving a DOS error code. Names are looked up relative to the PC's current
// directory; '\' counts as '/', and a name component that does not exist exactly
// is matched ignoring letter case (disks copied from DOS have upper-case names).
// Only regular files are opened for reading: a directory, a FIFO, a host device
// or a DOS device name (CON, PRN, LPT1, ...) gives error 5 at once.
// The printer ports (pc/printer_ports.h) open handles that are written and
// closed here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/disk.h"
#include "pc/dos_error.h"

namespace pc {

constexpr int kDosHandles = 15;  // FILES=20, less the five standard handles

void SetCurrentDirectory(std::string directory);

// The disk that files are opened on: a disk held in memory, or (with no memory
// disk) the host folder that is the current directory. Files of a memory disk
// that cannot be unpacked fail to open with error 5 and leave a closing remark.
void MountDisk(MountedDisk disk);

// The host path for a DOS name: the current directory joined with the name,
// each component matched ignoring case where the exact one is missing.
std::string ResolveDosName(std::string_view name);
// Where a DOS name leads, read as it is written: into the current directory or a
// folder below it, to a drive ("C:\X", "C:X"), from the top of the host's files
// (a name that starts with '\' or '/'), or by ".." above the current directory,
// even if it comes back into it.
enum class NameReach { Inside, Drive, Absolute, AboveCurrentDirectory };
NameReach ReachOf(std::string_view name);

// Where a host path leads as a file of the folder disk whose top is top, links
// followed as the DOS file calls follow them: into the disk's folder (below is
// then its real path under the top's real path, "" for the top itself), out of
// it, or nowhere (nothing is there, or top itself is not). The one reading of a
// link on a folder disk: the export's, which publishes what leads inside alone,
// and the collection's hash of what the export reads.
enum class HostPlace { Nowhere, Inside, Outside };
HostPlace PlaceOnFolderDisk(const std::string& top, const std::string& path,
                            std::string* below = nullptr);

// Whether every part of a DOS name has the 8.3 form that DOS itself opens: a
// name of 1 to 8 characters, then a dot and an extension of up to 3 if any,
// none of them a blank, a control or one of "*+,./:;<=>?[\]|. "." and ".."
// are parts of that form; a drive before the name is left out. Letter case is
// no matter: DOS makes every name upper case.
bool IsShortDosName(std::string_view name);

// CON, AUX, PRN, NUL, COM1-4, LPT1-3, with or without an extension.
bool IsDosDeviceName(std::string_view name);

// Whether a DOS name names a regular file of the disk, as OpenForReading would
// find it; nothing is opened and no closing remark is left.
bool DiskHoldsFile(std::string_view name);
// The disk as the user named it, for messages: an archive's or image's name,
// the folder's, or "the current folder".
std::string DiskDescription();

// Opens a regular file of the disk. One that cannot be opened leaves a closing
// remark: its name, the file that named it (see NoteOpener) and the reason.
DosError OpenForReading(std::string_view name, int& handle);
// The file whose entry, or F1, names the next file opened: for the closing
// remark of an open that fails. Forgotten once a file opens.
void NoteOpener(std::string_view name);
DosError ReadHandle(int handle, uint8_t* buffer, size_t size, size_t& count);
// A printer's bytes are handed over in blocks where it is a pipe, at the
// latest at the close, and at once where the printer is not known to take
// them (a file, a device, a full pipe): a fault still comes at
// the byte the printer cannot take (see DosHandle::held). A write to a printer
// that takes nothing is given up, with CtrlBreak, when a Ctrl-C comes while it
// waits (see AwaitRoom); what it wrote before stays written. The close of a
// printer hands over what is left and, for a command, waits for its end (see
// FinishCommand), with its own CtrlBreak.
DosError WriteHandle(int handle, const uint8_t* bytes, size_t count);
DosError CloseHandle(int handle);

// How many DOS handles are open now (for tests of resource hygiene).
int OpenHandleCount();
// Closes every handle, as DOS does when a program ends.
void CloseAllHandles();

}  // namespace pc
