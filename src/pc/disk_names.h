#pragma once
// The names a disk's files are opened by whatever else the disk holds, and
// what makes a folder a disk. Letter case is the disk's own: DOS ignores it.
#include <string_view>

namespace pc {

inline constexpr const char* kOpeningTextName = "!brevnor.1st";  // shown first
inline constexpr const char* kMainMenuName = "brevinor.mnu";     // after the opening text
inline constexpr const char* kPrinterMenuName = "brevinor.lpt";  // F1 in a text

// Whether a file's name (the last part of its path) is the opening text's or
// the main menu's, letter case ignored: a folder that holds either is a disk's
// top.
bool IsDiskMarkName(std::string_view name);

// Whether the disk the DOS file calls look names up in holds the opening text
// or the main menu, as the program would open them (see DiskHoldsFile).
bool MountedDiskHoldsADisk();

}  // namespace pc
