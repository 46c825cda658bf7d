#include "browser/browser_backend.h"

#include <emscripten.h>

#include "pc/keyboard.h"

// The page's side of the backend (program/brevinor-page.js): it keeps
// Module.brevinor, whose present() redraws, whose beep() sounds, and whose
// nextKey() is a promise kept when the reader presses a key.
// clang-format off
EM_JS(void, PageShowsScreen, (), { Module.brevinor.present(); });
EM_JS(void, PageBeeps, (), { Module.brevinor.beep(); });
EM_ASYNC_JS(void, PageWaitsForKey, (), { await Module.brevinor.nextKey(); });
// clang-format on

namespace pc {

void BrowserBackend::Present() { PageShowsScreen(); }

void BrowserBackend::WaitForKeys() {
    Present();
    while (!KeyWaiting() && !breakPending) PageWaitsForKey();
}

void BrowserBackend::SoundSpeaker() { PageBeeps(); }

}  // namespace pc
