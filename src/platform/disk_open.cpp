/*
 * Makes a named folder the settings' current directory, or gives the reason in problem and leaves
 * the settings alone.
 */
#include "platform/disk_open.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace pc {

bool OpenDisk(const std::string& name, MachineSettings& settings, std::string& problem) {
    if (name.empty()) return true;  // the current folder, as the settings have it
    struct stat info;
    // stat follows symbolic links, so a link to a folder is taken as that folder.
    if (stat(name.c_str(), &info) != 0) {
        problem = name + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        settings.currentDirectory = name;
        return true;
    }
    problem = name + ": not a folder, an archive or a FAT disk image";
    return false;
}

}  // namespace pc
