/*
 * Finds a sample disk by asking the file system: first the folder fixed at build time, then a link
 * beside the running program's file. A step that fails yields an empty string, which callers must
 * test for.
 */
#include "app/sample_disk.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool IsFolder(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string ProgramFolder() {
    char path[PATH_MAX];
    // readlink writes no terminating zero, so the length it returns bounds the string.
    ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return "";
    std::string program(path, static_cast<size_t>(length));
    size_t slash = program.rfind('/');
    return slash == std::string::npos ? "" : program.substr(0, slash);
}

std::string FindSampleDisk() {
    if (IsFolder(BREVINOR_SAMPLE_DISK)) return BREVINOR_SAMPLE_DISK;
    std::string folder = ProgramFolder();
    if (folder.empty()) return "";
    // The build's link to the source tree, named by where it leads.
    char* real = realpath((folder + "/sample-disk").c_str(), nullptr);
    if (real == nullptr) return "";
    std::string disk = real;
    std::free(real);
    return IsFolder(disk) ? disk : "";
}
