#pragma once
// The headless PC for tests: a fresh machine with the headless backend, keys
// scripted in, the screen read back as pictures of text and colour letters.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "pc/headless_backend.h"
#include "pc/machine.h"

using Rows = std::vector<std::string>;

// One scripted key: a plain key byte, an extended key (0 and its scan code),
// or Ctrl-Break.
struct Key {
    pc::KeyEvent event;
    static Key Byte(uint8_t b) { return {{pc::KeyEvent::Kind::Byte, b}}; }
    static Key Extended(uint8_t scanCode) { return {{pc::KeyEvent::Kind::Extended, scanCode}}; }
    static Key Break() { return {{pc::KeyEvent::Kind::Break, 0}}; }
};
extern const Key kEnterKey, kEscKey, kUpKey, kDownKey, kHomeKey, kEndKey, kPgUpKey, kPgDnKey,
    kF1Key, kF2Key;

struct RunResult {
    bool halted = false;     // ended by a pc::ProgramHalt
    int exitCode = 0;        // 0 after a normal return
    std::string report;      // what the halt left on standard output
    bool outOfKeys = false;  // the script ran out at a key wait
};

class HeadlessPc {
public:
    explicit HeadlessPc(pc::MachineSettings settings = {});
    ~HeadlessPc();
    HeadlessPc(const HeadlessPc&) = delete;
    HeadlessPc& operator=(const HeadlessPc&) = delete;

    void Keys(std::initializer_list<Key> keys);
    void Keys(const std::vector<Key>& keys);
    void Type(const std::string& text);

    // Runs a part of the program; a halt or an exhausted script is caught.
    RunResult Run(const std::function<void()>& body);

    // Rows of text (the bytes as glyphs of the machine's code page, 437 unless
    // the settings name another), 1-based inclusive coordinates.
    Rows Text(int top, int left, int bottom, int right) const;
    // Rows of colour letters by a legend of attribute -> letter; others are '?'.
    Rows Colours(int top, int left, int bottom, int right,
                 const std::map<uint8_t, char>& legend) const;
    uint8_t CharAt(int column, int row) const;
    uint8_t AttributeAt(int column, int row) const;
    // 1-based screen column and row of the cursor.
    int CursorColumn() const;
    int CursorRow() const;

    int Beeps() const { return backend_.Beeps(); }
    int KeyWaits() const { return backend_.KeyWaits(); }
    const std::vector<pc::ScreenPicture>& Pictures() const { return backend_.Pictures(); }
    // The whole screen as 25 rows of text, for failure messages.
    std::string ScreenDump() const;

    pc::HeadlessBackend& Backend() { return backend_; }

private:
    pc::HeadlessBackend backend_;
};

// Text and colour rows of a picture taken at a key wait.
Rows PictureText(const pc::ScreenPicture& picture, int top, int left, int bottom, int right);
std::string PictureDump(const pc::ScreenPicture& picture);
