// The whole program on a disk made of the input, driven by keys made of the
// input, on the headless PC. The input is sections split at "@@@\n":
//
//   0  words split by blanks: the names of a sub-menu file and of a text file,
//      so that entries can point at them; the heap's size in KiB; the BIOS
//      video mode (7 is a monochrome display)
//   1  brevinor.mnu    2  brevinor.lpt    3  !brevnor.1st
//   4  the sub-menu    5  the text        6  the keys
//
// A section that is not there is a file that is not there. Keys, one byte each:
// E or CR Enter, X or ESC Esc, u d l r the arrows, U D PgUp and PgDn, h e Home
// and End, p F1, q F2, B Ctrl-Break; "^" or NUL and a byte: the extended key of
// that scan code; "~" and a byte: that plain key byte; any other byte: itself.
//
// Whatever the disk and the keys, the run ends as the program defines it (a
// normal end with the user's screen and cursor back, a run-time error report
// with its number, Ctrl-Break, or the key script running out), and at every key
// wait the cursor and the window lie on the screen, no file is left open, and
// the console channel is open on the console. Printers print to files and to
// /dev/full.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "console/text_console.h"
#include "fuzz_support.h"
#include "menu/menu_file.h"
#include "pc/backend.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/headless_backend.h"
#include "pc/heap.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace {

using Kind = pc::KeyEvent::Kind;

constexpr std::string_view kSeparator = "@@@\n";
constexpr size_t kMostKeys = 1000;

// The run-time error numbers a disk and its keys may lead to: missing files and
// paths, names of folders and devices, printer faults, and nesting until the
// stack or the heap runs out.
const std::vector<int> kDefinedNumbers = {2,   3,   5,   150, 151, 152, 153, 154, 155,
                                          156, 157, 158, 159, 160, 161, 162, 202, 203};

std::vector<std::string_view> Sections(std::string_view input) {
    std::vector<std::string_view> sections;
    for (;;) {
        size_t end = input.find(kSeparator);
        if (end == std::string_view::npos) {
            sections.push_back(input);
            return sections;
        }
        sections.push_back(input.substr(0, end));
        input.remove_prefix(end + kSeparator.size());
    }
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// A name the host can hold in the disk folder: no slash, no NUL, not "." or "..".
std::string FileNameOr(const std::vector<std::string>& words, size_t index, std::string fallback) {
    if (index >= words.size()) return fallback;
    const std::string& name = words[index];
    if (name.size() > 60 || name == "." || name == ".." ||
        name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        return fallback;
    return name;
}

// A decimal number of at most the given value, or the fallback.
size_t NumberOr(const std::vector<std::string>& words, size_t index, size_t most, size_t fallback) {
    if (index >= words.size()) return fallback;
    size_t number = 0;
    for (char c : words[index]) {
        if (c < '0' || c > '9') return fallback;
        number = number * 10 + static_cast<size_t>(c - '0');
        if (number > most) return fallback;
    }
    return number;
}

std::vector<pc::KeyEvent> DecodeKeys(std::string_view keys) {
    std::vector<pc::KeyEvent> events;
    auto extended = [&](uint8_t scanCode) { events.push_back({Kind::Extended, scanCode}); };
    for (size_t i = 0; i < keys.size() && events.size() < kMostKeys; ++i) {
        uint8_t c = static_cast<uint8_t>(keys[i]);
        switch (c) {
        case 'E':
        case 13: events.push_back({Kind::Byte, 13}); break;
        case 'X':
        case 27: events.push_back({Kind::Byte, 27}); break;
        case 'u': extended(pc::scan::Up); break;
        case 'd': extended(pc::scan::Down); break;
        case 'l': extended(pc::scan::Left); break;
        case 'r': extended(pc::scan::Right); break;
        case 'U': extended(pc::scan::PgUp); break;
        case 'D': extended(pc::scan::PgDn); break;
        case 'h': extended(pc::scan::Home); break;
        case 'e': extended(pc::scan::End); break;
        case 'p': extended(pc::scan::F1); break;
        case 'q': extended(pc::scan::F2); break;
        case 'B': events.push_back({Kind::Break, 0}); break;
        case '^':
        case 0:
            if (++i < keys.size()) extended(static_cast<uint8_t>(keys[i]));
            break;
        case '~':
            if (++i < keys.size()) events.push_back({Kind::Byte, static_cast<uint8_t>(keys[i])});
            break;
        default: events.push_back({Kind::Byte, c});
        }
    }
    return events;
}

// The headless PC's keys and pictures, with the checks made at every key wait.
class CheckingBackend final : public pc::Backend {
public:
    explicit CheckingBackend(pc::HeadlessBackend& headless) : headless_(headless) {}
    void Present() override { headless_.Present(); }
    void WaitForKeys() override {
        uint16_t cursor = pc::ReadCursorPosition();
        FUZZ_CHECK((cursor >> 8) < pc::kScreenRows && (cursor & 0xFF) < pc::kScreenColumns,
                   "the cursor is off the screen at a key wait");
        FUZZ_CHECK(1 <= Window.left && Window.left <= Window.right && Window.right <= 80 &&
                       1 <= Window.top && Window.top <= Window.bottom && Window.bottom <= 25,
                   "the window is off the screen at a key wait");
        FUZZ_CHECK(pc::OpenHandleCount() == 0, "a file is open at a key wait");
        FUZZ_CHECK(ConsoleOutput.open && ConsoleOutput.binding == ChannelBinding::Console,
                   "the console channel is not open on the console");
        headless_.WaitForKeys();
    }
    void SoundSpeaker() override { headless_.SoundSpeaker(); }

private:
    pc::HeadlessBackend& headless_;
};

// What the user had on the screen before the program started.
void PaintUsersScreen() {
    uint8_t* memory = pc::TextVideoMemory();
    for (int i = 0; i < pc::kVideoPageBytes; i += 2) {
        memory[i] = static_cast<uint8_t>('a' + (i / 2) % 26);
        memory[i + 1] = static_cast<uint8_t>(0x02 + (i / 2) % 5);
    }
    pc::SetCursorPosition((6 << 8) | 4);
}

std::vector<std::string> writtenFiles;

void LayDisk(const std::vector<std::string_view>& sections, const std::string& subMenuName,
             const std::string& textName) {
    for (const std::string& name : writtenFiles) fuzz::RemoveScratchFile("disk/" + name);
    writtenFiles.clear();
    const std::string names[] = {"brevinor.mnu", "brevinor.lpt", "!brevnor.1st", subMenuName,
                                 textName};
    for (size_t i = 0; i < 5; ++i) {
        if (i + 1 >= sections.size()) break;
        fuzz::WriteScratchFile("disk/" + names[i], sections[i + 1]);
        writtenFiles.push_back(names[i]);
    }
    fuzz::RemoveScratchFile("printers/lpt1");
    fuzz::RemoveScratchFile("printers/lpt2");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool folders = [] {
        std::error_code error;
        std::filesystem::create_directories(fuzz::ScratchPath("disk"), error);
        std::filesystem::create_directories(fuzz::ScratchPath("printers"), error);
        return !error;
    }();
    FUZZ_CHECK(folders, "cannot make the scratch folders");

    std::vector<std::string_view> sections = Sections({reinterpret_cast<const char*>(data), size});
    std::vector<std::string> words = Words(sections[0]);
    const std::string subMenuName = FileNameOr(words, 0, "sub.mnu");
    const std::string textName = FileNameOr(words, 1, "!text.txt");
    LayDisk(sections, subMenuName, textName);

    pc::MachineSettings settings{
        .videoMode = static_cast<unsigned char>(NumberOr(words, 3, 255, pc::kColourTextMode)),
        .heapBytes = NumberOr(words, 2, pc::kHeapBytes / 1024, pc::kHeapBytes / 1024) * 1024,
        .currentDirectory = fuzz::ScratchPath("disk"),
        .printerDestinations = {fuzz::ScratchPath("printers/lpt1"),
                                fuzz::ScratchPath("printers/lpt2"), "/dev/full"},
    };
    pc::ResetMachine(settings);
    Menu = MenuTables{};
    PaintUsersScreen();
    const pc::ScreenPicture usersScreen = pc::TakePicture(0);
    const int fdsBefore = ProcessFdCount();

    pc::HeadlessBackend headless;
    if (sections.size() > 6)
        for (const pc::KeyEvent& key : DecodeKeys(sections[6])) headless.AddKey(key);
    CheckingBackend checking(headless);
    pc::InstallBackend(&checking);
    fuzz::Ending ending = fuzz::RunCatchingEnds(RunProgram);
    pc::InstallBackend(nullptr);

    if (std::getenv("BREVINOR_FUZZ_TRACE"))
        std::fprintf(stderr, "  %d key waits, %d keys left; %s %d %s\n", headless.KeyWaits(),
                     headless.KeysLeft(),
                     ending.kind == fuzz::Ending::Kind::Normal   ? "normal end"
                     : ending.kind == fuzz::Ending::Kind::Halted ? "halt"
                                                                 : "out of keys",
                     ending.exitCode, ending.report.c_str());
    fuzz::CheckDefinedHalt(ending, kDefinedNumbers);
    if (ending.kind == fuzz::Ending::Kind::Normal) {
        const pc::ScreenPicture screen = pc::TakePicture(0);
        FUZZ_CHECK(screen.cells == usersScreen.cells, "the user's screen did not come back");
        FUZZ_CHECK(screen.cursorDx == usersScreen.cursorDx, "the user's cursor did not come back");
        FUZZ_CHECK(pc::HeapBytesUsed() == 8192, "heap beyond the start snapshot is still taken");
        FUZZ_CHECK(pc::StackBytesLeft() == pc::kStackBytes, "stack is still taken");
        FUZZ_CHECK(pc::OpenHandleCount() == 0, "a file is open after the end");
    }
    // A halt leaves its files for DOS to close, as DOS does when a program ends.
    pc::CloseAllHandles();
    FUZZ_CHECK(ProcessFdCount() == fdsBefore, "a descriptor outlived the run");
    return 0;
}
