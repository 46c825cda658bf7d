#pragma once
// Which file of the disk a DOS name opens, as a key that every name of that
// file shares: for the tools that walk a disk and meet a file twice.
#include <string>

#include "pc/machine.h"

namespace pc {

// The file that a DOS name opens on the disk of the settings (their folder, or
// the disk held in memory), looked up as the DOS file calls look it up: the
// host file's device and inode, or the memory disk's file number. "" when the
// name opens no regular file.
std::string FileIdentityOf(const MachineSettings& disk, const std::string& dosName);

}  // namespace pc
