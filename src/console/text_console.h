#pragma once
// The text console: the 80 x 25 screen of page 0 with its current window, cursor
// and attribute, console writing with wrap and scroll, the keyboard, and the text
// output channels that write to the console or to a DOS device.
#include <cstdint>
#include <string_view>

#include "pc/fixed_string.h"
#include "pc/keyboard.h"
#include "pc/video.h"

// Bits 0-3 foreground, 4-6 background, 7 blink. Used by every write and by every
// blank that a clear, insert, delete or scroll makes.
extern uint8_t CurrentAttribute;
// Store written characters straight into video memory instead of through the
// BIOS; wait for the horizontal retrace before each store.
extern bool VideoMemoryOutput;
extern bool RetraceWait;

// The current window in screen coordinates, counted from 1.
struct ConsoleWindow {
    uint8_t left = 1, top = 1, right = 80, bottom = 25;
};
extern ConsoleWindow Window;

// A text output channel: bound to the console or, by name, to a DOS device.
enum class ChannelBinding : uint8_t { None, Console, Device };
struct OutputChannel {
    ChannelBinding binding = ChannelBinding::None;
    String80 deviceName;
    bool open = false;
    int handle = -1;  // the device's DOS handle while open
};
extern OutputChannel ConsoleOutput;

// Console start-up: any video mode but 0-3 and 7 becomes colour text mode 3, the
// window is the whole screen, and ConsoleOutput is bound to the console and open.
void StartConsole();

void SetWindow(int left, int top, int right, int bottom);
void ClearWindow();
void ClearToLineEnd();
void InsertLine();
void DeleteLine();
// Window-relative; ignored outside the window.
void MoveCursor(int column, int row);
void SetForeground(int colour);
void SetBackground(int colour);
// Waits for a key, no echo; an extended key gives kExtendedKey, the next call its
// scan code. The key codes are the keyboard's own, named once there.
uint8_t ReadKeyByte();
using pc::kEnter;
using pc::kEsc;
using pc::kExtendedKey;
namespace scan = pc::scan;

// The screen the console writes on, in columns and rows.
using pc::kScreenColumns;
using pc::kScreenRows;

// Each write is checked under the run-time failure rule: a failed device write,
// or a write on a channel that is not open, ends the program.
void WriteChar(OutputChannel& channel, uint8_t c);
void WriteText(OutputChannel& channel, std::string_view text);
template <int Max>
void WriteText(OutputChannel& channel, const FixedString<Max>& text) {
    WriteText(channel, text.View());
}
void WriteLineEnd(OutputChannel& channel);

// Binding and opening: the channel is closed before it is bound anew.
void AttachConsole(OutputChannel& channel);
void AssignDevice(OutputChannel& channel, std::string_view name);
void OpenForWriting(OutputChannel& channel);
void CloseChannel(OutputChannel& channel);
