// NUSK: the VGA support routines that the programs share. Each routine works
// through the BIOS video service (int 10h) or the DAC's three ports and keeps
// no state.
#pragma once

#include <cstdint>

namespace nusk {

// Sets mode 13h (video memory cleared, default palette) and returns the
// video frame at A000:0000.
int8_t* initgr256();
// 80 x 50 text: 400 scan lines, mode 3, the ROM 8 x 8 font.
void hires();
// Hides the text cursor (cursor start line with bit 5 set).
void nocursor();
// Reads DAC entry color_reg (low 8 bits); stores red, then blue, then green.
void getpalcol(int16_t color_reg, uint16_t* red, uint16_t* green, uint16_t* blue);
// Writes DAC entry color (low 8 bits) with the low bytes of the components.
void setpalcol(int16_t color, int16_t red, int16_t green, int16_t blue);
// Fades DAC entries 0..63 to black in 64 steps, 30 ms apart.
void fadetxt();
// The BIOS set-mode call with AL = 9Ah (mode 1Ah, memory kept).
void nond256();

// The form of initgr256 that the loader and spritesweep carry: the same mode
// call, returning nothing.
namespace modeonly {
void initgr256();
}

}  // namespace nusk
