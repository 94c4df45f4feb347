// One displayed picture of the VGA: what a display refresh shows.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vpc {

enum class ScreenKind : uint8_t { graphics13, text80x25, text80x50 };

// The text cursor as the VGA lays it over the picture at one refresh: scan
// lines of one character cell, 8 pixels wide, in the cell's foreground
// colour. It is not part of the pixels, and captures leave it out.
struct TextCursor {
    bool shown = false;  // false (and the rest 0) in mode 13h, when hidden, and while blinked off
    uint16_t x = 0;      // the cell's left pixel column
    uint16_t y = 0;      // the pixel row of the cursor's first line
    uint16_t lines = 0;  // pixel rows from y down
    uint8_t colour = 0;  // DAC index

    bool operator==(const TextCursor&) const = default;
};

struct Screen {
    ScreenKind kind = ScreenKind::text80x25;
    uint16_t width = 640;   // pixels: 320 x 200 in mode 13h, 640 x 400 in text
    uint16_t height = 400;
    std::vector<uint8_t> pixels;        // DAC indices, row by row
    std::array<uint8_t, 768> palette{}; // the DAC, 6-bit components r, g, b
    std::vector<uint8_t> text;          // text modes: character/attribute pairs
    TextCursor cursor;                  // over the pixels, at this refresh

    bool operator==(const Screen& other) const = default;

    uint8_t pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    // Text modes: the characters of one row (empty for mode 13h).
    std::vector<uint8_t> text_row(int row) const;
};

}  // namespace vpc
