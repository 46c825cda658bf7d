// LoadMenu on arbitrary file bytes. The file is read from a real file by the
// program's own line reader, and the tables it leaves must be exactly those that
// the same lines give when they are cut by the line-reading rule written out
// plainly and parsed one by one; the slots above the entry count keep what was
// there, the file is closed, and no descriptor is left behind.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "menu/menu_file.h"
#include "pc/dos_files.h"
#include "pc/machine.h"

namespace {

constexpr const char* kFileName = "fuzz.mnu";

// Slots as an earlier menu file might have left them.
void FillWithEarlierEntries() {
    for (int i = 0; i < kMenuEntries; ++i) {
        Menu.entries[i].label = String80("earlier label " + std::to_string(i + 1));
        Menu.entries[i].target = "earlier.mnu";
    }
    Menu.headline = "earlier headline";
    Menu.status = "earlier status";
    Menu.entryCount = 7;
    Menu.width = 33;
}

bool SameTables(const MenuTables& a, const MenuTables& b) {
    if (!(a.headline == b.headline && a.status == b.status && a.entryCount == b.entryCount &&
          a.width == b.width))
        return false;
    for (int i = 0; i < kMenuEntries; ++i)
        if (!(a.entries[i].label == b.entries[i].label &&
              a.entries[i].target == b.entries[i].target))
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteScratchFile(kFileName, bytes);
    pc::ResetMachine({.currentDirectory = fuzz::ScratchFolder()});
    const int fdsBefore = ProcessFdCount();

    FillWithEarlierEntries();
    int16_t column = 99, row = 99;
    fuzz::Ending ending = fuzz::RunCatchingEnds([&] { LoadMenu(kFileName, column, row); });
    FUZZ_CHECK(ending.kind == fuzz::Ending::Kind::Normal,
               "a readable file halted: " + ending.report);
    FUZZ_CHECK(pc::OpenHandleCount() == 0, "the menu file was left open");
    FUZZ_CHECK(ProcessFdCount() == fdsBefore, "a descriptor was left open");
    const MenuTables loaded = Menu;

    FillWithEarlierEntries();
    Menu.headline.Clear();
    Menu.status.Clear();
    Menu.entryCount = 0;
    Menu.width = 0;
    int16_t expectedColumn = 1, expectedRow = 1;
    for (const std::string& line : fuzz::LinesOf(bytes, 255))
        ParseMenuLine(String255(line), expectedColumn, expectedRow);
    FUZZ_CHECK(SameTables(loaded, Menu), "the file read is not its lines parsed one by one");
    FUZZ_CHECK(column == expectedColumn && row == expectedRow, "another box position");
    FUZZ_CHECK(loaded.entryCount >= 0 && loaded.entryCount <= kMenuEntries, "entry count");
    FUZZ_CHECK(loaded.width >= 0 && loaded.width <= 80, "width");
    return 0;
}
