#pragma once
// Text video memory, the BIOS video-mode byte and the page-0 cursor.
#include <array>
#include <cstdint>

namespace pc {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kVideoPageBytes = 4096;
constexpr uint8_t kColourTextMode = 3;
constexpr uint8_t kMonochromeTextMode = 7;

struct VideoState {
    std::array<uint8_t, kVideoPageBytes> colourPage{}, monoPage{};  // segments B800h and B000h
    uint8_t mode = kColourTextMode;                                 // BIOS data byte 0040:0049
    uint16_t cursorDx = 0;                                          // page 0: DH row, DL column
};

VideoState& Video();

// The BIOS data byte 0040:0049.
inline uint8_t VideoMode() { return Video().mode; }
// Text video memory as the current mode places it: B000h in mode 7, else B800h.
inline uint8_t* TextVideoMemory() {
    VideoState& video = Video();
    return video.mode == kMonochromeTextMode ? video.monoPage.data() : video.colourPage.data();
}
// Video service 03h: the page-0 cursor as the BIOS hands it back in DX.
inline uint16_t ReadCursorPosition() { return Video().cursorDx; }
// Video service 02h: page 0, DX = row in the high byte, column in the low byte.
inline void SetCursorPosition(uint16_t dx) { Video().cursorDx = dx; }
// Video service 09h for one character (page 0, CX = 1): the character and the
// attribute go into the cell at the cursor, which does not move; every code is
// a glyph, nothing wraps or scrolls. A cursor off the screen writes nothing.
inline void WriteCharacterAndAttribute(uint8_t c, uint8_t attribute) {
    int row = ReadCursorPosition() >> 8, column = ReadCursorPosition() & 0xFF;
    if (row >= kScreenRows || column >= kScreenColumns) return;
    uint8_t* cell = TextVideoMemory() + (row * kScreenColumns + column) * 2;
    cell[0] = c;
    cell[1] = attribute;
}

// Fills both pages with blanks in the given attribute (the screen a DOS user has).
void BlankVideoPages(uint8_t attribute = 0x07);

}  // namespace pc
