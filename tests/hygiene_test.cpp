// Resources over whole sessions: no DOS handle and no host file descriptor is
// open at any key wait or after any screen returns, a halt leaves nothing that
// the machine does not close, and a long session of hundreds of menus, texts and
// prints gives back every heap block, descriptor and printer process it took
// (the sanitizer build's leak checker watches the same session for memory).
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "console/text_colours.h"
#include "console/text_console.h"
#include "menu/menu_loop.h"
#include "pc/backend.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/heap.h"
#include "support/disk_folder.h"
#include "support/headless_pc.h"
#include "support/process_fds.h"
#include "viewer/viewer_screen.h"

namespace {

// The headless PC's keys, with a count at every key wait of the DOS handles and
// host descriptors that are open beyond those found when it was installed.
class CountingKeyWaits final : public pc::Backend {
public:
    explicit CountingKeyWaits(HeadlessPc& machine)
        : machine_(machine), fdsAtStart_(ProcessFdCount()) {
        pc::InstallBackend(this);
    }
    ~CountingKeyWaits() override { pc::InstallBackend(&machine_.Backend()); }
    void Present() override { machine_.Backend().Present(); }
    void WaitForKeys() override {
        ++waits_;
        if (pc::OpenHandleCount() != 0 || ProcessFdCount() != fdsAtStart_) ++waitsWithFilesOpen_;
        machine_.Backend().WaitForKeys();
    }
    void SoundSpeaker() override { machine_.Backend().SoundSpeaker(); }

    int Waits() const { return waits_; }
    int WaitsWithFilesOpen() const { return waitsWithFilesOpen_; }

private:
    HeadlessPc& machine_;
    int fdsAtStart_;
    int waits_ = 0;
    int waitsWithFilesOpen_ = 0;
};

const char kMainMenu[] =
    "HEADLINE \"Main menu\"\n"
    "SELECTION \"A sub-menu\" sub.mnu\n"
    "SELECTION \"The text\" !text.txt\n"
    "SELECTION Leave\n"
    "POSITION 20 5\n";
const char kSubMenu[] =
    "HEADLINE \"Sub-menu\"\n"
    "SELECTION Back\n"
    "SELECTION \"The text\" !text.txt\n"
    "POSITION 30 8\n";
const char kPrinterMenu[] =
    "SELECTION \"LPT1, then a form feed\"\n"
    "SELECTION \"LPT2, then a form feed\"\n"
    "SELECTION \"LPT3, then a form feed\"\n"
    "SELECTION \"-----\"\n"
    "SELECTION LPT1\n"
    "SELECTION LPT2\n"
    "POSITION 25 5\n";
const char kText[] = "A {short} text\nof three\n[lines].\n";
const char kPrinted[] = "A short text\r\nof three\r\nlines.\r\n";

std::vector<Key> PrintKeys(int entry) {
    std::vector<Key> keys = {kF1Key};
    for (int i = 1; i < entry; ++i) keys.push_back(kDownKey);
    keys.push_back(kEnterKey);
    return keys;
}

void Append(std::vector<Key>& keys, const std::vector<Key>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
}

struct HygieneTest : ::testing::Test {
    DiskFolder disk;
    DiskFolder printers;
    const int fdsBefore = ProcessFdCount();

    HygieneTest() {
        disk.WriteLines("!brevnor.1st", "The opening text.\n");
        disk.WriteLines("brevinor.mnu", kMainMenu);
        disk.WriteLines("sub.mnu", kSubMenu);
        disk.WriteLines("brevinor.lpt", kPrinterMenu);
        disk.WriteLines("!text.txt", kText);
    }
    void TearDown() override {
        EXPECT_EQ(ProcessFdCount(), fdsBefore);
        errno = 0;
        EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
        EXPECT_EQ(errno, ECHILD) << "a printer command was not waited for";
    }
    pc::MachineSettings Settings() const {
        return {.currentDirectory = disk.Path(),
                .printerDestinations = {printers.PathOf("lpt1"),
                                        "|cat >> '" + printers.PathOf("lpt2") + "'", "/dev/full"}};
    }
};

void StartConsoleAsTheProgramDoes() {
    StartConsole();
    VideoMemoryOutput = true;
    NormalColor = 15;
    HighlightColor = 14;
}

// Each screen on its own, ended in each of its ways: when it returns, and after
// the machine has closed what a halt left, the process holds the descriptors it
// had before.
TEST_F(HygieneTest, NoFileIsLeftOpenAtAKeyWaitOrAfterAScreenEnds) {
    struct ScreenCase {
        const char* name;
        std::function<void()> body;
        std::vector<Key> keys;
        int exitCode;  // 0 when the screen returns
    };
    auto menu = [](const char* file) {
        return [file] {
            StartConsoleAsTheProgramDoes();
            int16_t result = 0;
            RunMenu(file, result);
        };
    };
    auto view = [] {
        StartConsoleAsTheProgramDoes();
        ViewText("!text.txt");
    };
    std::vector<Key> printBoth = PrintKeys(1);
    Append(printBoth, PrintKeys(6));
    printBoth.push_back(kEscKey);
    const ScreenCase cases[] = {
        {"a menu, a sub-menu and a text",
         menu("brevinor.mnu"),
         {kEnterKey, kDownKey, kEnterKey, kEscKey, kEscKey, kEscKey},
         0},
        {"a text printed on a file and on a command", view, printBoth, 0},
        {"a text printed on a full device", view, PrintKeys(3), 159},
        {"a menu that names a missing file", menu("missing.mnu"), {}, 2},
        {"Ctrl-Break in a sub-menu", menu("brevinor.mnu"), {kEnterKey, Key::Break()}, 255},
        {"the whole program", RunProgram, {kEscKey, kDownKey, kEnterKey, kEscKey, kEscKey}, 0},
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        {
            HeadlessPc machine(Settings());
            CountingKeyWaits waits(machine);
            machine.Keys(c.keys);
            RunResult result = machine.Run(c.body);
            EXPECT_EQ(result.exitCode, c.exitCode) << result.report;
            EXPECT_EQ(waits.WaitsWithFilesOpen(), 0);
            if (c.exitCode == 0) {
                EXPECT_EQ(pc::OpenHandleCount(), 0);
                EXPECT_EQ(ProcessFdCount(), fdsBefore);
            }
        }
        EXPECT_EQ(ProcessFdCount(), fdsBefore);
    }
}

// One round: the sub-menu and back, the text from the sub-menu printed on LPT1
// with a form feed, the text from the main menu printed on LPT1 without one, and
// every tenth round a print on the command printer of LPT2 as well.
std::vector<Key> Round(bool onTheCommandPrinter) {
    std::vector<Key> keys = {kEnterKey, kDownKey, kEnterKey};
    Append(keys, PrintKeys(1));
    keys.push_back(kEscKey);
    Append(keys, {kUpKey, kEnterKey, kDownKey, kEnterKey});
    Append(keys, PrintKeys(5));
    if (onTheCommandPrinter) Append(keys, PrintKeys(6));
    Append(keys, {kEscKey, kUpKey});
    return keys;
}

TEST_F(HygieneTest, ALongSessionGivesBackEverythingItTook) {
    constexpr int kRounds = 150;
    HeadlessPc machine(Settings());
    CountingKeyWaits waits(machine);
    std::vector<Key> keys = {kEscKey};
    for (int round = 0; round < kRounds; ++round) Append(keys, Round(round % 10 == 0));
    keys.push_back(kEscKey);
    machine.Keys(keys);
    const size_t heapAtStart = pc::HeapBytesUsed();

    RunResult result = machine.Run(RunProgram);
    ASSERT_FALSE(result.halted) << result.report;
    EXPECT_EQ(machine.Backend().KeysLeft(), 0);
    EXPECT_EQ(waits.Waits(), static_cast<int>(keys.size()));
    EXPECT_EQ(waits.WaitsWithFilesOpen(), 0);
    EXPECT_EQ(pc::OpenHandleCount(), 0);
    EXPECT_EQ(ProcessFdCount(), fdsBefore);
    // The start snapshot is the one block the program keeps to its end.
    EXPECT_EQ(pc::HeapBytesUsed(), heapAtStart + 8192);
    EXPECT_EQ(pc::StackBytesLeft(), pc::kStackBytes);

    std::string lpt1, lpt2;
    for (int round = 0; round < kRounds; ++round) {
        lpt1 += std::string(kPrinted) + "\f" + kPrinted;
        if (round % 10 == 0) lpt2 += kPrinted;
    }
    EXPECT_EQ(printers.Read("lpt1"), lpt1);
    EXPECT_EQ(printers.Read("lpt2"), lpt2);
}

}  // namespace
