// Capture of the display as PNG files: 8-bit palette PNGs whose pixel values
// are the palette indices and whose palette is the DAC, each 6-bit component
// v written as (v << 2) | (v >> 4). Mode 13h: 320 x 200; text: 640 x 400.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "machine.h"
#include "screen.h"

namespace vpc {

// 6-bit DAC component to 8 bits.
constexpr uint8_t dac_to_8bit(uint8_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

// Writes screen as a PNG; false with *why set when the file cannot be written.
bool write_png(const std::string& path, const Screen& screen, std::string* why);

// --frames DIR: each displayed frame that differs from the one before, as
// DIR/NNNNNN.png with NNNNNN the refresh number. Checks at once that DIR can
// be written (creating it if needed).
std::unique_ptr<FrameSink> make_frames_writer(const std::string& dir, std::string* why);

}  // namespace vpc
