/*
 * Tells whether an entry is a disk, hashes what it holds and takes its title and pictures.
 * LookAtDisk comes first: it fills the settings that DiskContentHash and ReadDiskFacts then take.
 * The hash reads the files straight from memory or the host folder, while the facts come from
 * running the program on the headless PC and keeping the screens it shows.
 */
#include "collection/collection_disk.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "app/headless_run.h"
#include "charset/ascii_case.h"
#include "charset/code_page.h"
#include "collection/collection_entries.h"
#include "disks/disk_open.h"
#include "menu/menu_file.h"
#include "output/content_hash.h"
#include "output/whole_file.h"
#include "pc/disk_names.h"
#include "pc/halt.h"
#include "pc/keyboard.h"
#include "picture/screen_png.h"

namespace exporter {

namespace {

// The first row of the screen that holds more than blanks and box lines, left
// of the scroll bar.
std::string FirstLine(const pc::ScreenPicture& screen) {
    // The bottom row is never looked at. Each cell takes two bytes, hence the row's stride of
    // kScreenColumns * 2 and the step of 2.
    for (int row = 0; row < pc::kScreenRows - 1; ++row) {
        std::string text = pc::TrimmedShownText(&screen.cells[row * pc::kScreenColumns * 2],
                                                pc::kScreenColumns - 1, 2);
        bool words = false;
        // Setting bit 0x20 folds 'A' to 'a', so one range covers both cases.
        for (char c : text)
            words = words || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
        if (words) return text;
    }
    return "";
}

// A file of a disk as its content hash takes it: its path in upper case and
// the hash of its bytes.
using ContentFile = std::pair<std::string, uint64_t>;

// The regular files under a host folder, never through a link.
bool FolderFiles(const std::string& folder, const std::string& from,
                 std::vector<ContentFile>& files, int depth) {
    std::vector<std::string> names;
    if (!FolderNames(folder, true, names)) return false;
    for (const std::string& name : names) {
        std::string path = folder + "/" + name, inside = from.empty() ? name : from + "/" + name;
        struct stat info;
        // A name that cannot be looked up is passed over, but a file that cannot be read fails the
        // whole hash.
        if (lstat(path.c_str(), &info) != 0) continue;
        // Folders nested beyond the depth limit are left out, which bounds the recursion.
        if (S_ISDIR(info.st_mode) && depth < 32) {
            if (!FolderFiles(path, inside, files, depth + 1)) return false;
        } else if (S_ISREG(info.st_mode)) {
            std::string bytes;
            if (!ReadWholeFile(path, bytes)) return false;
            files.push_back({pc::AsciiUpperCase(inside), RecordHash(bytes)});
        }
    }
    return true;
}

}  // namespace

bool DiskContentHash(const pc::MachineSettings& settings, uint64_t& hash) {
    std::vector<ContentFile> files;
    if (const pc::MemoryDisk* memory = settings.disk.memory.get()) {
        const std::string& top = settings.disk.top;
        for (const pc::MemoryFile& file : memory->files) {
            // The '/' is part of the comparison: with top "DISK1" six characters are compared, so
            // DISK10/A.TXT is not taken for a file of DISK1.
            if (!top.empty() && file.path.compare(0, top.size() + 1, top + "/") != 0) continue;
            std::string inside = top.empty() ? file.path : file.path.substr(top.size() + 1);
            // This must give the value RecordHash gives in FolderFiles for the same bytes, or a
            // folder and an archive of one disk would no longer match.
            files.push_back({pc::AsciiUpperCase(inside),
                             HashOn(kHashStart, reinterpret_cast<const char*>(file.bytes.data()),
                                    file.bytes.size())});
        }
    } else if (!FolderFiles(settings.currentDirectory, "", files, 0)) {
        return false;
    }
    // Sorted only once the names are in upper case: an archive lists its files in its own order,
    // and a host folder's order depends on letter case.
    std::sort(files.begin(), files.end());
    hash = kHashStart;
    for (const auto& [path, bytes] : files) {
        // The extra byte is the string's closing NUL, which keeps the end of a path apart from the
        // hash that follows.
        hash = HashOn(hash, path.data(), path.size() + 1);
        hash = HashOn(hash, reinterpret_cast<const char*>(&bytes), sizeof bytes);
    }
    return true;
}

DiskLook LookAtDisk(const std::string& path, pc::MachineSettings& settings, std::string& reason) {
    pc::DiskOpenError why;
    if (!pc::OpenDisk(path, settings, reason, &why)) {
        bool unknown = why == pc::DiskOpenError::NotADisk;
        // A reason that starts with the path keeps only what follows its last ": ", so "a.zip:
        // cannot be read" becomes "cannot be read".
        size_t colon = reason.rfind(": ");
        if (colon != std::string::npos && reason.compare(0, path.size(), path) == 0)
            reason = reason.substr(colon + 2);
        return unknown ? DiskLook::NoDisk : DiskLook::Broken;
    }
    // The check below takes no settings: it asks the machine, which must first be reset to this
    // disk.
    pc::ResetMachine(settings);
    if (!pc::MountedDiskHoldsADisk()) {
        reason = std::string("holds no disk: neither ") + pc::kOpeningTextName + " nor " +
                 pc::kMainMenuName + " at its top (nor in one folder alone)";
        return DiskLook::NoDisk;
    }
    return DiskLook::Disk;
}

bool ReadDiskFacts(const pc::MachineSettings& settings, DiskFacts& facts, std::string& problem) {
    pc::HeadlessBackend backend;
    // The opening text, then Esc: the main menu, whose tables stay read.
    RunOnHeadlessPc(settings, {{pc::KeyEvent::Kind::Byte, pc::kEsc}}, backend);
    pc::TakeClosingRemarks();
    const std::vector<pc::ScreenPicture>& pictures = backend.Pictures();
    if (pictures.empty()) {
        problem = "neither the opening text nor the main menu opens";
        return false;
    }
    // The first picture is the opening text and the second the main menu. With only one, the title
    // and both pictures come from that one.
    bool menu = pictures.size() >= 2;
    if (menu) facts.title = pc::TrimmedShownText(Menu.headline.View());
    // A menu with a blank headline also falls back to the opening text.
    if (facts.title.empty()) facts.title = FirstLine(pictures.front());
    picture::PictureOptions options;
    options.cursor = false;
    const picture::ScreenRaster raster =
        picture::DrawScreen(menu ? pictures[1] : pictures[0], options);
    // The order follows kPictureEnds: half size for ".png", full size for "@2x.png". If the first
    // encoding fails the second is not tried, and problem keeps the first's cause.
    return picture::EncodeHalfSizePng(raster, facts.pictures[0], problem) &&
           picture::EncodePng(raster, facts.pictures[1], problem);
}

}  // namespace exporter
