#include "console/text_console.h"

#include <algorithm>
#include <cstring>

#include "pc/backend.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/keyboard.h"
#include "pc/printer_ports.h"
#include "pc/text_file.h"
#include "pc/video.h"

uint8_t CurrentAttribute = 0x07;
bool VideoMemoryOutput = false;
bool RetraceWait = false;
ConsoleWindow Window;
OutputChannel ConsoleOutput;

namespace {

constexpr uint8_t kBlank = ' ';

int CursorColumn() { return pc::ReadCursorPosition() & 0xFF; }  // 0-based
int CursorRow() { return pc::ReadCursorPosition() >> 8; }       // 0-based
void PutCursor(int column, int row) {
    pc::SetCursorPosition(static_cast<uint16_t>(((row & 0xFF) << 8) | (column & 0xFF)));
}

// The cell at a 0-based screen position, or null off the screen.
uint8_t* Cell(int column, int row) {
    if (column < 0 || column >= pc::kScreenColumns || row < 0 || row >= pc::kScreenRows)
        return nullptr;
    return pc::TextVideoMemory() + (row * pc::kScreenColumns + column) * 2;
}

void StoreCell(int column, int row, uint8_t c, uint8_t attribute) {
    // With VideoMemoryOutput off the BIOS would store the same cell; there is
    // no retrace to wait for in this PC, so RetraceWait changes nothing either.
    if (uint8_t* cell = Cell(column, row)) {
        cell[0] = c;
        cell[1] = attribute;
    }
}

// Blanks the cells of a row from one column to another (0-based, inclusive);
// the part that lies off the screen is left out.
void BlankRow(int row, int fromColumn, int toColumn) {
    if (row < 0 || row >= pc::kScreenRows) return;
    fromColumn = std::max(fromColumn, 0);
    toColumn = std::min(toColumn, pc::kScreenColumns - 1);
    for (uint8_t* cell = Cell(fromColumn, row); fromColumn <= toColumn; ++fromColumn, cell += 2) {
        cell[0] = kBlank;
        cell[1] = CurrentAttribute;
    }
}

// Copies the window's part of one row onto another; both rows lie in the
// window, and the window always lies on the screen.
void CopyRow(int toRow, int fromRow) {
    int width = Window.right - Window.left + 1;
    std::memcpy(Cell(Window.left - 1, toRow), Cell(Window.left - 1, fromRow),
                static_cast<size_t>(width) * 2);
}

// Rows from `row` down to the window's bottom move up one; the bottom is blank.
void ScrollUpFrom(int row) {
    for (int r = row; r < Window.bottom - 1; ++r) CopyRow(r, r + 1);
    BlankRow(Window.bottom - 1, Window.left - 1, Window.right - 1);
}

void LineFeed(int column, int row) {
    if (row + 1 > Window.bottom - 1) {
        ScrollUpFrom(Window.top - 1);
        row = Window.bottom - 1;
    } else {
        ++row;
    }
    PutCursor(column, row);
}

void ConsoleWriteRaw(uint8_t c) {
    int column = CursorColumn(), row = CursorRow();
    switch (c) {
    case 7: pc::CurrentBackend().SoundSpeaker(); break;
    case 8:
        if (column > Window.left - 1) PutCursor(column - 1, row);
        break;
    case 13: PutCursor(Window.left - 1, row); break;
    case 10: LineFeed(column, row); break;
    default:
        StoreCell(column, row, c, CurrentAttribute);
        if (column + 1 > Window.right - 1)
            LineFeed(Window.left - 1, row);
        else
            PutCursor(column + 1, row);
    }
}

// Ctrl-Break, seen at a key read or a console write: the waiting keys go, "^C"
// and a line end are written, and the program ends with exit code 255.
void ActOnBreak() {
    if (!pc::breakPending) return;
    pc::breakPending = 0;
    pc::DropWaitingKeys();
    for (uint8_t c : {uint8_t('^'), uint8_t('C'), uint8_t(13), uint8_t(10)}) ConsoleWriteRaw(c);
    pc::EndProgram(255, "^C\r\n");
}

void ConsoleWrite(uint8_t c) {
    ActOnBreak();
    ConsoleWriteRaw(c);
}

// A Ctrl-C that came while a printer took nothing, or while a printer command
// that had the whole text did not end, gives the print up as Ctrl-C does.
void CheckDeviceIo(DosError error, pc::SourcePlace where = pc::SourcePlace::current()) {
    if (error == DosError::CtrlBreak) ActOnBreak();
    pc::CheckIo(error, where);
}

void DeviceWrite(OutputChannel& channel, const uint8_t* bytes, size_t count) {
    CheckDeviceIo(pc::WriteHandle(channel.handle, bytes, count));
}

}  // namespace

void StartConsole() {
    uint8_t mode = pc::VideoMode();
    if (mode > 3 && mode != pc::kMonochromeTextMode) pc::Video().mode = pc::kColourTextMode;
    Window = ConsoleWindow{};
    CurrentAttribute = 0x07;
    VideoMemoryOutput = false;
    RetraceWait = false;
    ConsoleOutput = OutputChannel{};
    AttachConsole(ConsoleOutput);
    OpenForWriting(ConsoleOutput);
}

void SetWindow(int left, int top, int right, int bottom) {
    if (!(1 <= left && left <= right && right <= pc::kScreenColumns && 1 <= top && top <= bottom &&
          bottom <= pc::kScreenRows))
        return;
    Window = ConsoleWindow{static_cast<uint8_t>(left), static_cast<uint8_t>(top),
                           static_cast<uint8_t>(right), static_cast<uint8_t>(bottom)};
    PutCursor(left - 1, top - 1);
}

void ClearWindow() {
    for (int row = Window.top - 1; row <= Window.bottom - 1; ++row)
        BlankRow(row, Window.left - 1, Window.right - 1);
    PutCursor(Window.left - 1, Window.top - 1);
}

void ClearToLineEnd() { BlankRow(CursorRow(), CursorColumn(), Window.right - 1); }

void InsertLine() {
    int row = CursorRow();
    if (row < Window.top - 1 || row > Window.bottom - 1) return;
    for (int r = Window.bottom - 1; r > row; --r) CopyRow(r, r - 1);
    BlankRow(row, Window.left - 1, Window.right - 1);
}

void DeleteLine() {
    int row = CursorRow();
    if (row < Window.top - 1 || row > Window.bottom - 1) return;
    ScrollUpFrom(row);
}

void MoveCursor(int column, int row) {
    int width = Window.right - Window.left + 1, height = Window.bottom - Window.top + 1;
    if (column < 1 || column > width || row < 1 || row > height) return;
    PutCursor(Window.left + column - 2, Window.top + row - 2);
}

void SetForeground(int colour) {
    int c = colour & 0xFF;
    if (c >= 16) c = (c & 15) | 0x80;
    CurrentAttribute = static_cast<uint8_t>((CurrentAttribute & 0x70) | c);
}

void SetBackground(int colour) {
    CurrentAttribute = static_cast<uint8_t>((CurrentAttribute & 0x8F) | ((colour & 7) << 4));
}

uint8_t ReadKeyByte() {
    ActOnBreak();
    while (!pc::KeyWaiting()) {
        pc::CurrentBackend().WaitForKeys();
        ActOnBreak();
    }
    return pc::TakeKeyByte();
}

void WriteChar(OutputChannel& channel, uint8_t c) {
    if (!channel.open) pc::RunError(DosError::FileNotOpenForOutput);
    if (channel.binding == ChannelBinding::Console)
        ConsoleWrite(c);
    else
        DeviceWrite(channel, &c, 1);
}

void WriteText(OutputChannel& channel, std::string_view text) {
    for (char c : text) WriteChar(channel, static_cast<uint8_t>(c));
}

void WriteLineEnd(OutputChannel& channel) {
    WriteChar(channel, 13);
    WriteChar(channel, 10);
}

// A channel bound anew while it is still open to a device lets its handle go
// first, so no binding can leave a device open behind it.
static void ReleaseDevice(OutputChannel& channel) {
    if (channel.open && channel.binding == ChannelBinding::Device) pc::CloseHandle(channel.handle);
    channel.handle = -1;
}

void AttachConsole(OutputChannel& channel) {
    ReleaseDevice(channel);
    channel.binding = ChannelBinding::Console;
    channel.deviceName.Clear();
    channel.open = false;
}

void AssignDevice(OutputChannel& channel, std::string_view name) {
    ReleaseDevice(channel);
    channel.binding = ChannelBinding::Device;
    channel.deviceName.Assign(name);
    channel.open = false;
}

void OpenForWriting(OutputChannel& channel) {
    if (channel.open) CloseChannel(channel);
    if (channel.binding == ChannelBinding::None) pc::RunError(DosError::FileNotFound);
    if (channel.binding == ChannelBinding::Device) {
        int handle = -1;
        int port = pc::PrinterPortOf(pc::NameUsed(channel.deviceName));
        // Only the printer ports are devices this program writes to.
        pc::CheckIo(port ? pc::OpenPrinter(port, handle) : DosError::AccessDenied);
        channel.handle = handle;
    }
    channel.open = true;
}

void CloseChannel(OutputChannel& channel) {
    if (!channel.open) pc::RunError(DosError::FileNotOpen);
    channel.open = false;
    if (channel.binding == ChannelBinding::Device) {
        int handle = channel.handle;
        channel.handle = -1;
        CheckDeviceIo(pc::CloseHandle(handle));
    }
}
