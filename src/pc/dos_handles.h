#pragma once
// The DOS handle table, which the files and the printer ports share.
#include <sys/types.h>

#include <cstddef>
#include <string>

#include "pc/disk.h"

namespace pc {

struct Handle {
    bool open = false;
    int fd = -1;
    // A file of a disk held in memory: its bytes, and how far they are read.
    const MemoryFile* memory = nullptr;
    size_t position = 0;
    int port = 0;         // a printer: its port, 1 to 3, for the closing remark
    bool device = false;  // a printer: writes that cannot go on at once are waited for
    // A command printer: the shell that runs the command, a descriptor that is
    // ready when it has ended (or -1 where the kernel has none), our copy of its
    // pipe's read end (to see at the close what it left unread), and how it ended.
    pid_t child = -1;
    int childFd = -1;
    int readBackFd = -1;
    bool childEnded = false;
    int childStatus = 0;
};

// The first slot of the table that is free, or -1 when every handle is open.
int FreeHandleSlot();
// The open handle of that number, or nullptr.
Handle* HandleAt(int handle);
// Takes a free slot (there must be one) for the handle opened, and gives its number.
int Register(const Handle& opened);

// Whether anything is at a host path, a dangling link too.
bool Exists(const std::string& path);

}  // namespace pc
