#pragma once
// The PC without a terminal, for tests: keys come from a script, and the screen
// is kept as a picture at every key wait, as the user would have seen it. A
// script that runs out of keys ends the run with KeyScriptExhausted, never a hang.
#include <array>
#include <cstdint>
#include <deque>
#include <vector>

#include "pc/backend.h"

namespace pc {

struct KeyEvent {
    enum class Kind : uint8_t { Byte, Extended, Break } kind;
    uint8_t value;
};

struct ScreenPicture {
    std::array<uint8_t, 4000> cells;  // character, attribute, row by row
    uint16_t cursorDx;
    uint8_t mode;
    int beepsBefore;  // beeps sounded before this wait
};

struct KeyScriptExhausted {};

class HeadlessBackend final : public Backend {
public:
    void AddKey(KeyEvent key) { script_.push_back(key); }
    void Present() override {}
    void WaitForKeys() override;
    void SoundSpeaker() override { ++beeps_; }

    int Beeps() const { return beeps_; }
    int KeyWaits() const { return static_cast<int>(pictures_.size()); }
    int KeysLeft() const { return static_cast<int>(script_.size()); }
    const std::vector<ScreenPicture>& Pictures() const { return pictures_; }

private:
    std::deque<KeyEvent> script_;
    std::vector<ScreenPicture> pictures_;
    int beeps_ = 0;
};

// The current screen as a picture.
ScreenPicture TakePicture(int beeps);

}  // namespace pc
