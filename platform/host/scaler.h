// Sharp scaling of the 8-bit screen into a picture area of 0x00RRGGBB
// pixels: nearest neighbour up to a whole multiple at least the area's size,
// then down to it by area (each output pixel the mean of what it covers), so
// that no pixel row or column comes out thicker than another and edges are
// soft by less than one output pixel.
//
// The scaler remembers what it drew: a later call redraws only the output
// rows whose screen rows changed, unless the size, the area or the colours
// did, or the caller asks for everything.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vpc {

class SharpScaler {
public:
    // The output rows a call wrote, top..bottom; empty when bottom < top.
    struct Band {
        int top = 0;
        int bottom = -1;
        bool empty() const { return bottom < top; }
    };

    // pixels: width x height palette indices; out: the area's first pixel,
    // rows pitch_bytes apart.
    Band draw(const uint8_t* pixels, int width, int height, const std::array<uint32_t, 256>& colours,
              uint32_t* out, size_t pitch_bytes, int area_w, int area_h, bool full);

private:
    struct Tap {
        int first = 0, second = 0;
        uint32_t weight = 0;  // of the second, 0..256
    };
    static std::vector<Tap> taps(int source, int out);

    std::vector<Tap> column_taps_, row_taps_;
    std::vector<int> column_first_;     // the first source column of each output column
    std::vector<int> blended_columns_;  // the output columns that mix two
    int area_w_ = 0, area_h_ = 0, width_ = 0, height_ = 0;
    std::array<uint32_t, 256> colours_{};
    std::vector<uint8_t> last_pixels_;
    std::vector<uint32_t> wide_rows_;   // each screen row scaled to the area's width
    std::vector<uint8_t> dirty_rows_;
};

}  // namespace vpc
