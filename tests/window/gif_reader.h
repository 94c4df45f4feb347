// A small GIF decoder for the tests: checks the structure of the file and
// composes each frame on the canvas as a viewer would (no disposal).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace gif_reader {

struct Frame {
    uint16_t delay_cs = 0;
    int disposal = 0;
    int left = 0, top = 0, width = 0, height = 0;
    std::array<uint8_t, 768> palette{};  // the frame's own colour table, 8-bit components
    std::vector<uint32_t> canvas;        // 0xRRGGBB per canvas pixel after this frame
};

struct Gif {
    int width = 0, height = 0;
    bool loops = false;
    bool trailer = false;
    std::vector<Frame> frames;
    std::string error;  // empty: the file is well formed
};

Gif read(const std::vector<uint8_t>& bytes);
Gif read_file(const std::string& path);

// The canvas colour at (x, y) of frame n.
inline uint32_t at(const Gif& g, size_t n, int x, int y) {
    return g.frames[n].canvas[static_cast<size_t>(y) * g.width + x];
}

}  // namespace gif_reader
