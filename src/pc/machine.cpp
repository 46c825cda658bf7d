/*
 * Holds the state that the simulated PC shares: video memory, the key queue, the break flag and
 * the current backend. Pushed key bytes wait in the queue in order until they are taken.
 * ResetMachine restores all of this but the backend, which stays installed.
 */
#include "pc/machine.h"

#include <deque>
#include <stdexcept>

#include "charset/code_page.h"
#include "pc/backend.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/keyboard.h"
#include "pc/printer_ports.h"
#include "pc/video.h"

namespace pc {

namespace {
VideoState video;
std::deque<uint8_t> keyQueue;
Backend* backend = nullptr;

// Until a backend is installed the PC has no screen and no keyboard: a key wait
// then ends the program instead of hanging.
class NoBackend final : public Backend {
public:
    void Present() override {}
    void WaitForKeys() override { breakPending = 1; }
    void SoundSpeaker() override {}
};
NoBackend noBackend;
}  // namespace

volatile std::sig_atomic_t breakPending = 0;

VideoState& Video() { return video; }

void BlankVideoPages(uint8_t attribute) {
    for (auto* page : {&video.colourPage, &video.monoPage}) {
        // Steps by two, since each cell is a character byte and then its attribute.
        for (size_t i = 0; i < page->size(); i += 2) {
            (*page)[i] = ' ';
            (*page)[i + 1] = attribute;
        }
    }
}

void PushKeyByte(uint8_t key) { keyQueue.push_back(key); }
void PushExtendedKey(uint8_t scanCode) {
    // The 0 goes first to announce the scan code: F1 queues 0, then 59, and takes two TakeKeyByte
    // calls.
    keyQueue.push_back(0);
    keyQueue.push_back(scanCode);
}
bool KeyWaiting() { return !keyQueue.empty(); }
uint8_t TakeKeyByte() {
    uint8_t key = keyQueue.front();
    keyQueue.pop_front();
    return key;
}
void DropWaitingKeys() { keyQueue.clear(); }

// Only the pointer is kept, so the backend must outlive its use here; nullptr brings noBackend
// back.
void InstallBackend(Backend* newBackend) { backend = newBackend; }
Backend& CurrentBackend() { return backend ? *backend : noBackend; }

void ResetMachine(const MachineSettings& settings) {
    std::string problem;
    if (!LoadCodePage(settings.codePage, problem)) throw std::invalid_argument(problem);
    BlankVideoPages(settings.screenAttribute);
    video.mode = settings.videoMode;
    video.cursorDx = 0;
    keyQueue.clear();
    breakPending = 0;
    ResetHeap(settings.heapBytes);
    ResetStack();
    CloseAllHandles();
    SetCurrentDirectory(settings.currentDirectory);
    MountDisk(settings.disk);
    // Called just to empty the list, so that an earlier run's remarks do not turn up in the next.
    TakeClosingRemarks();
    for (int port = 1; port <= 3; ++port)
        SetPrinterDestination(port, settings.printerDestinations[port - 1]);
    SetPrinterPatience(settings.printerPatienceMilliseconds);
}

}  // namespace pc
