#pragma once
// The terminal backend, and everything that knows terminfo: video memory shown at the top-left of
// the terminal's alternate screen by our screen writer, keys read from the terminal and decoded by
// our own decoder, signals turned into flags that the key wait acts on. What the terminal can do
// comes from terminfo, asked once.
#include <termios.h>

#include <cstdio>
#include <memory>
#include <string>

#include "pc/backend.h"
#include "terminal/screen_writer.h"
#include "terminal/terminal_keys.h"
#include "terminal/terminal_type.h"

namespace pc {

class Terminal final : public Backend {
public:
    ~Terminal() override { Restore(); }

    // Opens the controlling terminal for the PC; false with the reason, and
    // nothing sent to it, if there is none or terminfo cannot drive it.
    bool Open(std::string& problem);
    // Opens a terminal of the given type and size that is sent its output on
    // a stream and has no keyboard; false with the reason if terminfo does not
    // know the type.
    bool OpenOnStream(std::FILE* output, const char* type, int rows, int columns,
                      std::string& problem);
    // Chooses how colours are shown, once the video mode is settled: a
    // monochrome display, or a terminal without colours, shows none.
    void ChooseColours(bool monochrome);
    // Whether the terminal can show the colours of the PC.
    bool HasColours() const { return ColoursOf(capabilities_) != TerminalColours::None; }
    // Gives the terminal back as it was found: normal screen, keypad off, the
    // cursor shown, the tty in its own mode again. Safe to call more than once.
    void Restore();

    void Present() override;
    void WaitForKeys() override;
    void SoundSpeaker() override { Send(modes_.bel); }

private:
    void SetProgramMode();
    void EnterModes();
    void LeaveModes();
    void Send(const std::string& bytes);
    void ReadSize();
    bool TooSmall() const { return rows_ < kScreenRows || columns_ < kScreenColumns; }
    void ShowEnlargeNotice();
    void FollowResize();
    void HandOverDecodedKeys();
    void WaitForInput();
    void ArmEmergencyRestore();
    void Suspend();
    [[noreturn]] void EndBySignal();

    int ttyFd_ = -1;
    int emergencyFd_ = -1;  // the terminal again, not blocking: for a way out in haste
    std::FILE* stream_ = nullptr;
    termios ttyMode_{};
    bool open_ = false;
    TerminalCapabilities capabilities_;
    TerminalModes modes_;
    std::unique_ptr<ScreenWriter> writer_;
    int rows_ = kScreenRows, columns_ = kScreenColumns;
    bool noticeShown_ = false;
    std::string output_;  // one update's bytes
    KeyDecoder decoder_;
};

}  // namespace pc
