/*
 * Turns a DOS name into a key for comparing files.
 */
#include "pc/file_identity.h"

#include <sys/stat.h>

#include "pc/disk.h"
#include "pc/dos_files.h"
#include "pc/fixed_string.h"
#include "pc/text_file.h"

namespace pc {

std::string FileIdentityOf(const MachineSettings& disk, const std::string& dosName) {
    const std::string name(NameUsed(String80(dosName)));
    if (disk.disk.memory) {
        const MemoryFile* file = FindOnDisk(disk.disk, name).file;
        // The distance from the first element is the file's index, so the third file gives "2".
        return file ? std::to_string(file - disk.disk.memory->files.data()) : "";
    }
    // The directory is program-wide and is not put back before returning.
    SetCurrentDirectory(disk.currentDirectory);
    struct stat info;
    if (stat(ResolveDosName(name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
}

}  // namespace pc
