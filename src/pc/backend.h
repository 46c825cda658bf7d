#pragma once
// What shows the PC to a person (or to a test): the screen out, the keys in.
// The headless backend serves tests; the terminal backend serves users.

namespace pc {

class Backend {
public:
    virtual ~Backend() = default;
    // Brings what is shown up to date with video memory and the cursor.
    virtual void Present() = 0;
    // Returns once a key byte is waiting or a Ctrl-Break is pending; the screen
    // has been presented first.
    virtual void WaitForKeys() = 0;
    virtual void SoundSpeaker() = 0;
};

void InstallBackend(Backend* backend);
Backend& CurrentBackend();

}  // namespace pc
