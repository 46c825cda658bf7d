#include "pc/headless_backend.h"

#include <algorithm>

#include "pc/keyboard.h"
#include "pc/video.h"

namespace pc {

namespace {

// Fills every field of the picture with the current screen, in place.
void FillPicture(ScreenPicture& picture, int beeps) {
    const uint8_t* memory = TextVideoMemory();
    std::copy(memory, memory + picture.cells.size(), picture.cells.begin());
    picture.cursorDx = ReadCursorPosition();
    picture.mode = VideoMode();
    picture.beepsBefore = beeps;
}

}  // namespace

ScreenPicture TakePicture(int beeps) {
    ScreenPicture picture{};
    FillPicture(picture, beeps);
    return picture;
}

void HeadlessBackend::WaitForKeys() {
    Present();
    ++keyWaits_;
    // A wait for each key of the script and one after the last: room for them
    // all at the first, so that the pictures are never copied as they grow.
    if (!lastOnly_ && pictures_.capacity() == 0) pictures_.reserve(script_.size() + 1);
    // Each picture is drawn where it is kept, never copied there.
    if (!lastOnly_ || pictures_.empty()) pictures_.emplace_back();
    FillPicture(pictures_.back(), beeps_);
    if (script_.empty()) throw KeyScriptExhausted{};
    KeyEvent key = script_.front();
    script_.pop_front();
    switch (key.kind) {
    case KeyEvent::Kind::Byte: PushKeyByte(key.value); break;
    case KeyEvent::Kind::Extended: PushExtendedKey(key.value); break;
    case KeyEvent::Kind::Break: breakPending = 1; break;
    }
}

}  // namespace pc
