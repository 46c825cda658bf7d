#pragma once
// The disk check: walks a disk as the program can walk it, from the opening text,
// the main menu and the printer menu through the target of every entry, and
// finds what would make the disk misbehave.
#include <string>
#include <vector>

#include "check/check_reader.h"

// The findings of the disk in the folder: file by file in the order the walk
// reaches them, by line within each file. Every file is read once, whatever
// names it and however often, and nothing on the disk can make the walk hang.
std::vector<Finding> CheckDisk(const pc::MachineSettings& disk);

// "more.mnu:7: problem", or "more.mnu: problem" for a file as a whole.
std::string FormatFinding(const Finding& finding);
