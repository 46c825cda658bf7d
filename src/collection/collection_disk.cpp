#include "collection/collection_disk.h"

#include "app/headless_run.h"
#include "charset/code_page.h"
#include "disks/disk_open.h"
#include "menu/menu_file.h"
#include "pc/disk_names.h"
#include "pc/halt.h"
#include "pc/keyboard.h"
#include "picture/screen_png.h"

namespace exporter {

namespace {

// The first row of the screen that holds more than blanks and box lines, left
// of the scroll bar.
std::string FirstLine(const pc::ScreenPicture& screen) {
    for (int row = 0; row < pc::kScreenRows - 1; ++row) {
        std::string text = pc::TrimmedShownText(&screen.cells[row * pc::kScreenColumns * 2],
                                                pc::kScreenColumns - 1, 2);
        bool words = false;
        for (char c : text)
            words = words || (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z');
        if (words) return text;
    }
    return "";
}

}  // namespace

DiskLook LookAtDisk(const std::string& path, pc::MachineSettings& settings, std::string& reason) {
    pc::DiskOpenError why;
    if (!pc::OpenDisk(path, settings, reason, &why)) {
        bool unknown = why == pc::DiskOpenError::NotADisk;
        size_t colon = reason.rfind(": ");
        if (colon != std::string::npos && reason.compare(0, path.size(), path) == 0)
            reason = reason.substr(colon + 2);
        return unknown ? DiskLook::NoDisk : DiskLook::Broken;
    }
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
    bool menu = pictures.size() >= 2;
    if (menu) facts.title = pc::TrimmedShownText(Menu.headline.View());
    if (facts.title.empty()) facts.title = FirstLine(pictures.front());
    picture::PictureOptions options;
    options.cursor = false;
    const picture::ScreenRaster raster =
        picture::DrawScreen(menu ? pictures[1] : pictures[0], options);
    return picture::EncodeHalfSizePng(raster, facts.pictures[0], problem) &&
           picture::EncodePng(raster, facts.pictures[1], problem);
}

}  // namespace exporter
