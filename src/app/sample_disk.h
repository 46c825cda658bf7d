#pragma once
// Where the sample disk is, for a hint that points a user at a disk to open.
#include <string>

// The installed sample disk where it is a folder; else, for a program run from
// its build, the source tree's disk/ (which the build links beside its programs
// as sample-disk), as its real path; else empty: no sample disk is at hand.
std::string FindSampleDisk();

// The folder that holds this program's file, where a build links what its
// programs find beside them; empty where it cannot be told.
std::string ProgramFolder();
