#include "pc/headless_backend.h"

#include <algorithm>

#include "pc/keyboard.h"
#include "pc/video.h"

namespace pc {

ScreenPicture TakePicture(int beeps) {
    ScreenPicture picture{};
    const uint8_t* memory = TextVideoMemory();
    std::copy(memory, memory + picture.cells.size(), picture.cells.begin());
    picture.cursorDx = ReadCursorPosition();
    picture.mode = VideoMode();
    picture.beepsBefore = beeps;
    return picture;
}

void HeadlessBackend::WaitForKeys() {
    Present();
    ++keyWaits_;
    // A wait for each key of the script and one after the last: room for them
    // all at the first, so that the pictures are never copied as they grow.
    if (!lastOnly_ && pictures_.capacity() == 0) pictures_.reserve(script_.size() + 1);
    if (lastOnly_ && !pictures_.empty())
        pictures_.back() = TakePicture(beeps_);
    else
        pictures_.push_back(TakePicture(beeps_));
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
