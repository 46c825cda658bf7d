#pragma once
// Inside the DOS calls: the handle table that the files and the printer ports share.
#include <cstddef>
#include <string>

#include "pc/child_process.h"
#include "pc/disk.h"
#include "pc/dos_error.h"

namespace pc {

struct DosHandle {
    bool open = false;
    int fd = -1;
    // A file of a disk held in memory: its bytes, and how far they are read.
    const MemoryFile* memory = nullptr;
    size_t position = 0;
    int port = 0;         // a printer: its port, 1 to 3, for the closing remark
    bool device = false;  // a printer: writes that cannot go on at once are waited for
    // A command printer: the shell that runs the command (its end, once it has
    // ended, is kept there), and our copy of its pipe's read end (to see at the
    // close what it left unread).
    ChildProcess command;
    int readBackFd = -1;
    bool leftUnread = false;  // it ended, or was given up, before it took the whole text
    bool givenUp = false;     // it was still running when the close gave up, and was killed
    // The read end of the command's standard error, and the last of what it
    // wrote there (at most kCommandErrorsKept bytes), for the closing remark.
    int errorFd = -1;
    std::string errors;
    bool faultRemarked = false;  // a printer fault of this handle has its closing remark
    // A printer's bytes written and not yet handed to the host: at most a
    // block, and never more than the printer is known to take at once
    // (knownRoom, counted from the last hand-over), so that a printer that
    // takes nothing still fails at the byte it cannot take. A pipe or FIFO
    // says how much it holds; any other printer is handed each byte at once.
    std::string held;
    size_t knownRoom = 0;
    bool pipe = false;
};

constexpr size_t kCommandErrorsKept = 4096;
// How many bytes a printer is handed at once, at most.
constexpr size_t kPrinterBlockBytes = 512;

// The first slot of the table that is free, or -1 when every handle is open.
int FreeHandleSlot();
// The open handle of that number, or nullptr.
DosHandle* HandleAt(int handle);
// Takes a free slot (there must be one) for the handle opened, and gives its number.
int RegisterHandle(DosHandle opened);

// Whether anything is at a host path, a dangling link too.
bool HostPathExists(const std::string& path);

// The printer ports' part in the write and the close of a printer's handle.

// Whether a command printer's command has ended; its status is kept once it has.
bool CommandEnded(DosHandle& h);
// A write that cannot go on at once: waits until the printer takes more, for
// at most the printer's patience. Write fault when it takes nothing for that
// long, or when the command behind it has quit; CtrlBreak when a Ctrl-C comes
// while it waits (the Ctrl-Break flag is then set).
DosError AwaitRoom(DosHandle& h);
// How many more bytes the printer takes now without a wait, as far as the
// host says: for a pipe or FIFO the room its buffer has left; none known for a
// file or a device.
size_t KnownRoom(const DosHandle& h);
// The close of a command printer: its input has ended, and it is given the
// time it needs to take the rest and end: one patience from the last time it
// took any of the text. Write fault when it failed, left part of the text
// unread, or was still running when that patience ran out; CtrlBreak when a
// Ctrl-C comes while it has the whole text and has not ended (one that comes
// while it still takes the text lets the print go on). A command given up is
// killed with its processes.
DosError FinishCommand(DosHandle& h);
// Done with a command printer, at its end or when its print has failed:
// killed with its processes if it still runs (givenUp), what it left unread
// noted, and our ends of its pipes closed.
void GiveUpCommand(DosHandle& h);
// The closing remark of a printer's fault: the port, where it prints, the
// error, and for a command how it ended and the last lines it wrote on its
// standard error; for a port, the cause where one is known (a file's folder
// that is missing). Nothing for a handle that is no printer (port 0) or for no
// error. A port that has nowhere to print gets a second remark: how to set one.
void RemarkPrinterFault(DosHandle& h, DosError error);
void RemarkPrinterFault(int port, DosError error, const std::string& cause = "");

}  // namespace pc
