#include "app/program.h"

#include "app/sample_disk.h"
#include "console/screen_services.h"
#include "console/text_colours.h"
#include "console/text_console.h"
#include "menu/menu_loop.h"
#include "pc/disk_names.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "viewer/viewer_screen.h"

// One line naming the product: 79 characters, the first a blank.
constexpr std::string_view kBanner =
    " brevinor \xb3 a reader for the documents on this disk"
    "          "
    "Esc leaves a menu ";
static_assert(kBanner.size() == 79 && kBanner[0] == ' ');
const std::string_view kTitleBanner = kBanner;

void DrawTitleScreen() {
    SetWindow(1, 1, kScreenColumns, kScreenRows);
    SetBackground(kBlue);
    SetForeground(kWhite);
    ClearWindow();
    MoveCursor(1, 1);
    WriteText(ConsoleOutput, kTitleBanner);
}

namespace {

// How the remark of a folder that holds no disk ends: the sample disk as the
// disk to name where there is one, else where one comes from.
std::string SampleDiskHint() {
    std::string disk = FindSampleDisk();
    if (!disk.empty()) return ", as in: brevinor " + disk + " (the sample disk)";
    return " (the sample disk is the folder disk/ of brevinor's source, and `make install` "
           "installs it)";
}

// The opening text. Where the disk holds neither it nor the main menu, the
// run-time error it ends with gets a closing remark: this is no disk, and how
// to name one.
void ViewOpeningText() {
    try {
        ViewText(pc::kOpeningTextName);
    } catch (const pc::ProgramHalt& halt) {
        if (halt.exitCode == static_cast<int>(DosError::FileNotFound) &&
            !pc::MountedDiskHoldsADisk())
            pc::AddClosingRemark(pc::DiskDescription() + " holds no disk: neither " +
                                 pc::kOpeningTextName + " nor " + pc::kMainMenuName +
                                 "; name a disk's folder, archive or image" + SampleDiskHint());
        throw;
    }
}

}  // namespace

void RunProgram() {
    StartConsole();
    ScreenSnapshot* startSnapshot = TakeSnapshotBlock();
    SaveScreen(*startSnapshot);
    CursorWord startCursor = 0;
    GetCursor(startCursor);
    VideoMemoryOutput = true;
    RetraceWait = false;
    NormalColor = kWhite;
    HighlightColor = kYellow;
    if (MonochromeDisplay()) {
        NormalColor = kLightGrey;
        HighlightColor = kWhite;
    }
    // The opening text; the viewer puts back the user's screen when it ends.
    ViewOpeningText();
    DrawTitleScreen();
    // The main menu runs over the title screen; however the user leaves it, the
    // program ends normally.
    int16_t mainMenuResult = 0;
    RunMenu(pc::kMainMenuName, mainMenuResult);
    RestoreScreen(*startSnapshot);
    SetCursor(startCursor);
}
