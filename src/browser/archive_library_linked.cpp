// The archive library in the browser: libarchive is linked into the program
// (web/program builds it with emcc), so its calls are there from the start and
// loading it cannot fail.
#include "disks/archive_library.h"

namespace pc {

const ArchiveLibrary* LoadArchiveLibrary(std::string&) {
    static const ArchiveLibrary library = [] {
        ArchiveLibrary linked;
#define BREVINOR_ARCHIVE_CALL(name) linked.name = &::name;
        BREVINOR_ARCHIVE_CALLS(BREVINOR_ARCHIVE_CALL)
#undef BREVINOR_ARCHIVE_CALL
        return linked;
    }();
    return &library;
}

}  // namespace pc
