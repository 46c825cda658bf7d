// The browser has no installed sample disk to name: the reader brings a disk.
#include "app/sample_disk.h"

std::string FindSampleDisk() { return ""; }
