/*
 * Opens libarchive at run time and fills a table of function pointers from it on the first
 * request; later requests get the same table or the same failure text.
 */
#include "disks/archive_library.h"

#include <dlfcn.h>

namespace pc {

namespace {

// libarchive's soname has been 13 since its version 3.0.
constexpr const char* kLibraryNames[] = {"libarchive.so.13", "libarchive.so"};

bool Load(ArchiveLibrary& library, std::string& problem) {
    void* handle = nullptr;
    for (const char* name : kLibraryNames)
        if ((handle = dlopen(name, RTLD_LAZY | RTLD_LOCAL))) break;
    if (!handle) {
        // dlerror describes the latest failure, so when both names fail the reason concerns the
        // last one tried, libarchive.so.
        const char* reason = dlerror();
        problem = std::string("the archive library cannot be loaded: ") +
                  (reason ? reason : kLibraryNames[0]);
        return false;
    }
// decltype takes each pointer's type from libarchive's headers without needing the symbol at link
// time; the return leaves Load at the first missing call.
#define BREVINOR_ARCHIVE_CALL(name) \
    library.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
    if (!library.name) { \
        problem = "the archive library lacks " #name; \
        return false; \
    }
    BREVINOR_ARCHIVE_CALLS(BREVINOR_ARCHIVE_CALL)
#undef BREVINOR_ARCHIVE_CALL
    return true;  // the library stays loaded for the rest of the run
}

}  // namespace

const ArchiveLibrary* LoadArchiveLibrary(std::string& problem) {
    static ArchiveLibrary library;
    static std::string failure;
    // The static initialiser runs Load only once, so a failed load is not retried.
    static const bool loaded = Load(library, failure);
    if (!loaded) problem = failure;
    return loaded ? &library : nullptr;
}

}  // namespace pc
