/*
 * Counts the entries of /proc/self/fd without "." and "..", or returns -1 if it cannot be opened.
 */
#include "support/process_fds.h"

#include <dirent.h>

int ProcessFdCount() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return -1;
    int count = 0;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++count;
    closedir(dir);
    return count - 1;  // the directory stream's own descriptor
}
