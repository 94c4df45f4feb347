// The loader's scrollers: a text rendered from the ROM 8 x 8 font into disp
// (one byte per glyph pixel, colour 200 + glyph row), drawn each step through
// precalc, a fixed table of frame offsets with one entry per dot, and moved on
// by one text column per step. One of four layouts fills precalc before a
// scene's first step; the steps do table look-ups and byte writes only.
#pragma once

#include <cstdint>

namespace loader {

extern int8_t* chartable;        // the ROM font at F000:FA6E, 8 bytes a character
extern uint8_t disp[8][4000];    // rendered text: 200 + r where a glyph pixel is set
extern int16_t lg;               // text length: characters, then pixel columns
extern int16_t blarg;            // scroll offset: the text column of dot column 0
extern int32_t sins[8][70];      // layouts 1 and 2: the bend of the whole ribbon
extern int32_t siny[8][70];      // layouts 1 and 2: the row-scaled twist
extern uint16_t precalc[9][320]; // frame offset of dot (r, c); rows 0..7 used
extern int32_t precal[200];      // row table: 320 * y

// Widths of the four scenes' scrollers, in dot columns.
constexpr int16_t scroll_width[5] = {0, 63, 63, 160, 320};

void rendertext(const char* text);
// Fills rows 0..7 of precalc for scene n = 1..4.
void makelayout(int16_t n);
// One dot: text row r at dot column c.
void dot(int16_t r, int16_t c);
void drawscroller(int16_t width);
void advancescroll(int16_t width);

}  // namespace loader
