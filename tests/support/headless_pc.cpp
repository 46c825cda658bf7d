/*
 * Runs parts of the program on an emulated PC: keys are queued in the backend, Run carries out a
 * body until it returns, halts or runs out of keys, and the screen is then read back from video
 * memory. The machine is reached through free functions, not through an object, so HeadlessPc
 * resets it and installs its own backend when constructed and withdraws that backend when
 * destroyed. Keys therefore have to be queued before the Run that waits for them. Screen cells are
 * two bytes, character then attribute, in rows of 80.
 */
#include "support/headless_pc.h"

#include <gtest/gtest.h>

#include "charset/code_page.h"
#include "charset/cp437.h"
#include "pc/dos_files.h"
#include "pc/halt.h"
#include "pc/keyboard.h"
#include "pc/video.h"

const Key kEnterKey = Key::Byte(13), kEscKey = Key::Byte(27), kUpKey = Key::Extended(pc::scan::Up),
          kDownKey = Key::Extended(pc::scan::Down), kHomeKey = Key::Extended(pc::scan::Home),
          kEndKey = Key::Extended(pc::scan::End), kPgUpKey = Key::Extended(pc::scan::PgUp),
          kPgDnKey = Key::Extended(pc::scan::PgDn), kF1Key = Key::Extended(pc::scan::F1),
          kF2Key = Key::Extended(pc::scan::F2);

HeadlessPc::HeadlessPc(pc::MachineSettings settings) {
    pc::ResetMachine(settings);
    pc::InstallBackend(&backend_);
}

HeadlessPc::~HeadlessPc() {
    // The backend is a member and ends with this object, so the machine must let go of the pointer
    // first.
    pc::InstallBackend(nullptr);
    pc::CloseAllHandles();
}

void HeadlessPc::Keys(std::initializer_list<Key> keys) {
    for (const Key& key : keys) backend_.AddKey(key.event);
}
void HeadlessPc::Keys(const std::vector<Key>& keys) {
    for (const Key& key : keys) backend_.AddKey(key.event);
}
void HeadlessPc::Type(const std::string& text) {
    // One key press for each byte: a letter that takes two bytes in UTF-8 would arrive as two
    // keys, so such text has to be given in the bytes the program expects.
    for (char c : text) backend_.AddKey(Key::Byte(static_cast<uint8_t>(c)).event);
}

RunResult HeadlessPc::Run(const std::function<void()>& body) {
    RunResult result;
    pc::RunEnding ending = pc::RunToItsEnd(body);
    result.halted = ending.kind == pc::RunEnding::Kind::Halted;
    result.exitCode = ending.exitCode;
    result.report = ending.report;
    if (ending.kind == pc::RunEnding::Kind::OutOfKeys) {
        result.outOfKeys = true;
        // ADD_FAILURE marks the test as failed without leaving the function, so the caller still
        // gets its result, with outOfKeys set.
        ADD_FAILURE() << "the key script ran out; the screen at the last key wait:\n"
                      << ScreenDump();
    }
    return result;
}

namespace {
Rows TextOf(const uint8_t* cells, int top, int left, int bottom, int right) {
    Rows rows;
    for (int row = top; row <= bottom; ++row) {
        // Coordinates are 1-based: row 2, column 3 is cell 82, so its character is byte 164 and
        // its attribute byte 165. A line can hold more bytes than columns, since each glyph is
        // turned into UTF-8.
        std::string line;
        for (int column = left; column <= right; ++column)
            line += pc::Utf8Of(pc::CodePageToUnicode(cells[((row - 1) * 80 + column - 1) * 2]));
        rows.push_back(line);
    }
    return rows;
}
std::string DumpOf(const uint8_t* cells) {
    std::string dump;
    // The bars make trailing blanks visible in a failure message.
    for (const std::string& row : TextOf(cells, 1, 1, 25, 80)) dump += "|" + row + "|\n";
    return dump;
}
}  // namespace

Rows HeadlessPc::Text(int top, int left, int bottom, int right) const {
    return TextOf(pc::TextVideoMemory(), top, left, bottom, right);
}

Rows HeadlessPc::Colours(int top, int left, int bottom, int right,
                         const std::map<uint8_t, char>& legend) const {
    Rows rows;
    for (int row = top; row <= bottom; ++row) {
        std::string line;
        for (int column = left; column <= right; ++column) {
            auto found = legend.find(AttributeAt(column, row));
            line += found == legend.end() ? '?' : found->second;
        }
        rows.push_back(line);
    }
    return rows;
}

uint8_t HeadlessPc::CharAt(int column, int row) const {
    return pc::TextVideoMemory()[((row - 1) * 80 + column - 1) * 2];
}
uint8_t HeadlessPc::AttributeAt(int column, int row) const {
    return pc::TextVideoMemory()[((row - 1) * 80 + column - 1) * 2 + 1];
}
// The column is in the low byte and the row above it, both counted from 0: 0x0409 is column 10,
// row 5.
int HeadlessPc::CursorColumn() const { return (pc::ReadCursorPosition() & 0xFF) + 1; }
int HeadlessPc::CursorRow() const { return (pc::ReadCursorPosition() >> 8) + 1; }

std::string HeadlessPc::ScreenDump() const {
    // Once a picture was taken at a key wait, the latest one is dumped, even if video memory has
    // changed since; live memory serves only when there is none.
    return Pictures().empty() ? DumpOf(pc::TextVideoMemory()) : PictureDump(Pictures().back());
}

Rows PictureText(const pc::ScreenPicture& picture, int top, int left, int bottom, int right) {
    return TextOf(picture.cells.data(), top, left, bottom, right);
}
std::string PictureDump(const pc::ScreenPicture& picture) { return DumpOf(picture.cells.data()); }
