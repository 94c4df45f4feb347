// The machine's character font: one 8 x 8 design of all 256 code page 437
// characters (assets/font/cp437-8x8.txt), and its 8 x 16 form for 80 x 25
// text. Characters 0..127 of the 8 x 8 design are also the ROM font.
#pragma once

#include <cstdint>

namespace vpc::font {

extern const uint8_t glyphs_8x8[256][8];    // top row first, bit 7 leftmost
extern const uint8_t glyphs_8x16[256][16];

inline uint8_t glyph_line_8x8(uint8_t ch, int line) { return glyphs_8x8[ch][line]; }
inline uint8_t glyph_line_8x16(uint8_t ch, int line) { return glyphs_8x16[ch][line]; }

}  // namespace vpc::font
