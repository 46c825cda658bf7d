#pragma once
// The backend of the program in a web browser: the page draws video memory on
// its canvas and in its text of the screen, and hands over its keys. A key wait
// gives control back to the browser (Asyncify) until the page brings a key.
#include "pc/backend.h"

namespace pc {

class BrowserBackend final : public Backend {
public:
    // Tells the page that video memory or the cursor may have changed.
    void Present() override;
    // Presents, then yields to the browser until a key byte or a Ctrl-Break is
    // waiting.
    void WaitForKeys() override;
    // A short beep through the page's audio.
    void SoundSpeaker() override;
};

}  // namespace pc
