// Whole-palette fades and the return to 80 x 25 text, shared by logoblow and
// the loader.
//
// The fade targets live in red, green and blue, one 6-bit component per DAC
// entry: main takes them from the DAC (holdpalette) before it blacks the
// palette out; fadein raises the DAC toward them, fadeout overwrites them with
// the DAC's present colours and counts them down to zero.
#pragma once

#include <cstdint>

namespace blow {

extern uint16_t red[256];
extern uint16_t green[256];
extern uint16_t blue[256];

// Reads all 256 DAC entries into the fade targets, then sets every entry to
// black.
void holdpalette();
// 64 steps of 10 ms: each step reads every entry afresh and raises each
// component below its target by one, writing the entry after each raise.
void fadein();
// 64 steps of 10 ms: every entry counted down by one per component and
// written once per step, whether or not it changed.
void fadeout();
// Back to 80 x 25 colour text (BIOS set mode 03h).
void deinit();

}  // namespace blow
