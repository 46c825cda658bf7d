// A site's record (.brevinor-export) of arbitrary bytes, as a user may leave it:
// what the reader takes is read back the same once written, and the site
// folder that opens over it and finishes takes away no file but its own, none
// outside the folder; a file beside the folder and one in it that no line
// names both stay.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "output/content_hash.h"
#include "output/site_folder.h"
#include "output/site_record.h"

namespace {

const std::string kKept = "a file of the user's";

bool Same(const std::vector<exporter::RecordedFile>& a,
          const std::vector<exporter::RecordedFile>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].name != b[i].name || a[i].size != b[i].size || a[i].hash != b[i].hash)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::vector<exporter::RecordedFile> files, again;
    if (exporter::ParseSiteRecord(bytes, files)) {
        bool newline = true;
        for (const exporter::RecordedFile& file : files)
            newline = newline && file.name.find('\n') == std::string::npos;
        FUZZ_CHECK(newline, "a name holds a line end");
        FUZZ_CHECK(
            exporter::ParseSiteRecord(exporter::SiteRecordText(files), again) && Same(files, again),
            "the record written is not read back the same");
    }

    // The folder over the record, beside a file it must never touch.
    const std::string site = fuzz::ScratchPath("site");
    mkdir(site.c_str(), 0777);
    fuzz::WriteScratchFile("kept.txt", kKept);
    fuzz::WriteScratchFile("site/kept.txt", kKept);
    fuzz::WriteScratchFile("site/.brevinor-export", bytes);
    {
        exporter::SiteFolder folder;
        std::string problem;
        FUZZ_CHECK(folder.Open(site, false, problem), "the folder did not open: " + problem);
        folder.Finish(problem);
    }
    // The file in the folder goes only where a line names it as it is.
    bool named = false;
    for (const exporter::RecordedFile& file : files)
        named = named || (file.name == "kept.txt" && file.size == kKept.size() &&
                          file.hash == exporter::RecordHash(kKept));
    struct stat info;
    FUZZ_CHECK(stat(fuzz::ScratchPath("kept.txt").c_str(), &info) == 0,
               "a file beside the site was taken away");
    FUZZ_CHECK(named || stat(fuzz::ScratchPath("site/kept.txt").c_str(), &info) == 0,
               "a file of the site that no line names was taken away");
    fuzz::RemoveScratchFile("site/.brevinor-export");
    fuzz::RemoveScratchFile("site/kept.txt");
    return 0;
}
