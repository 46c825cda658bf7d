// A collection's record (.brevinor-collection) of arbitrary bytes, as a user
// may leave it: every disk it gives is named as a site's folder is (never
// empty, hidden or with a '/', so that no site outside SITE is taken away for a
// disk that is gone), no count is below nothing, and what it gives is read back
// the same once written.
#include <cstddef>
#include <cstdint>
#include <string>

#include "collection/collection_record.h"
#include "fuzz_support.h"

namespace {

bool Same(const exporter::DiskState& a, const exporter::DiskState& b) {
    return a.readHash == b.readHash && a.writtenHash == b.writtenHash &&
           a.disk.name == b.disk.name && a.disk.from == b.disk.from &&
           a.disk.title == b.disk.title && a.disk.menus == b.disk.menus &&
           a.disk.texts == b.disk.texts && a.disk.pages == b.disk.pages &&
           a.disk.bytes == b.disk.bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    auto record = exporter::ParseCollectionRecord(bytes);
    for (const auto& [name, state] : record) {
        FUZZ_CHECK(!name.empty() && name[0] != '.' && name.find('/') == std::string::npos,
                   "a disk named as no site folder is: " + name);
        FUZZ_CHECK(state.disk.name == name, "a disk under another name");
        FUZZ_CHECK(state.disk.menus >= 0 && state.disk.texts >= 0 && state.disk.pages >= 0,
                   "a count below nothing");
    }
    // A field may hold a CR, which the writer makes a space: read back once, the
    // record is then what it writes.
    auto once = exporter::ParseCollectionRecord(exporter::CollectionRecordText(record));
    FUZZ_CHECK(once.size() == record.size(), "a disk lost when written and read back");
    auto twice = exporter::ParseCollectionRecord(exporter::CollectionRecordText(once));
    FUZZ_CHECK(twice.size() == once.size(), "a disk lost when written and read back");
    for (const auto& [name, state] : once)
        FUZZ_CHECK(twice.count(name) && Same(twice.at(name), state),
                   "a disk read back otherwise: " + name);
    return 0;
}
