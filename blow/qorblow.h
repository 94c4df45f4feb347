// QORBLOW: the logoblow program. It fades in a framed background picture,
// puts the group logo into the middle of the picture's inner box and blows
// the logo apart until a key is pressed, then fades out and returns to
// 80 x 25 text. Everything is drawn straight into video memory.
#pragma once

#include <cstdint>

#include "logo_blow.h"

namespace logoblow {

// The particle box: the empty interior of the background's inner box.
struct Box {
    static constexpr int16_t top = 41;
    static constexpr int16_t floor = 172;
    static void put(int16_t x, int16_t y, int16_t color);
};
using particle = blow::object<Box>;

constexpr int16_t logo_top = 55;

// The background: 200 rows of 319 bytes, then 200 zero bytes.
extern const uint8_t backgrd[64000];

extern uint8_t* p;            // the video frame, A000:0000
extern int32_t precalc[200];  // row offsets 320 * y, filled by fadein
extern particle pixels[blow::table_size];
extern int16_t total;         // particles made by the blow set-up

// The shared fade-in, then the row table for plot.
void fadein();
// Writes one pixel through the row table (no bounds check; the offset is
// formed in 16 bits).
void plot(int16_t x, int16_t y, int16_t color);
// Copies the 319-wide background to the screen 320 wide, column by column.
void drawbackground();

void main();

}  // namespace logoblow
