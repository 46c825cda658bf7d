/*
 * Knows a disk by either of two files, comparing a given name or searching the mounted disk.
 */
#include "pc/disk_names.h"

#include "pc/disk.h"
#include "pc/dos_files.h"

namespace pc {

bool IsDiskMarkName(std::string_view name) {
    return SameIgnoringCase(name, kOpeningTextName) || SameIgnoringCase(name, kMainMenuName);
}

bool MountedDiskHoldsADisk() {
    return DiskHoldsFile(kOpeningTextName) || DiskHoldsFile(kMainMenuName);
}

}  // namespace pc
