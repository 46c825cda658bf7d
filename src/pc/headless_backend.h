#pragma once
// The PC without a terminal, for tests: keys come from a script, and the screen
// is kept as a picture at every key wait, as the user would have seen it. A
// script that runs out of keys ends the run with KeyScriptExhausted, never a hang.
#include <array>
#include <cstdint>
#include <deque>
#include <utility>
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

    // Keeps the picture of the last key wait alone, for a run whose every
    // earlier screen nobody asks for: a long script then holds one screen.
    void KeepLastPictureOnly() { lastOnly_ = true; }

    int Beeps() const { return beeps_; }
    int KeyWaits() const { return keyWaits_; }
    int KeysLeft() const { return static_cast<int>(script_.size()); }
    const std::vector<ScreenPicture>& Pictures() const { return pictures_; }
    std::vector<ScreenPicture> TakePictures() { return std::move(pictures_); }

private:
    std::deque<KeyEvent> script_;
    std::vector<ScreenPicture> pictures_;
    int beeps_ = 0;
    int keyWaits_ = 0;
    bool lastOnly_ = false;
};

// The current screen as a picture.
ScreenPicture TakePicture(int beeps);

}  // namespace pc
