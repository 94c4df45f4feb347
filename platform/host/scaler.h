// Sharp scaling of the 8-bit screen into a picture area of 0x00RRGGBB
// pixels: nearest neighbour up to a whole multiple at least the area's size,
// then down to it by area (each output pixel the mean of what it covers), so
// that no pixel row or column comes out thicker than another and edges are
// soft by less than one output pixel.
//
// The scaler remembers the size, the area and the colours it drew with: a
// later call redraws only the output rows whose screen rows changed, unless
// one of those did or the caller asks for everything. The caller either says
// which screen rows changed (draw_rows), or lets the scaler find out by
// comparing with a copy of the picture it keeps (draw).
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
    // The same, told which screen rows changed since the last call
    // (changed_rows: height flags; nullptr: all of them).
    Band draw_rows(const uint8_t* pixels, int width, int height, const std::array<uint32_t, 256>& colours,
                   uint32_t* out, size_t pitch_bytes, int area_w, int area_h, const uint8_t* changed_rows);

private:
    struct Tap {
        int first = 0, second = 0;
        uint32_t weight = 0;  // of the second, 0..256
    };
    static std::vector<Tap> taps(int source, int out);
    // Takes the geometry and colours; true when everything must be drawn.
    bool prepare(int width, int height, const std::array<uint32_t, 256>& colours, int area_w, int area_h);
    Band render(const uint8_t* pixels, uint32_t* out, size_t pitch_bytes, const uint8_t* dirty_rows);
    // Screen row sy across the area's width, from a buffer of the last two.
    const uint32_t* wide_row(const uint8_t* pixels, int sy);
    // A screen row across when every screen column takes run output columns.
    template <int run>
    void expand(const uint8_t* src, uint32_t* wide) const;

    std::vector<Tap> column_taps_, row_taps_;
    std::vector<uint16_t> column_run_;  // per screen column: the output columns that take it first
    int uniform_run_ = 0;               // the run of every screen column, 0: they differ
    std::vector<int> blended_columns_;  // the output columns that mix two
    int area_w_ = 0, area_h_ = 0, width_ = 0, height_ = 0;
    bool have_colours_ = false;
    std::array<uint32_t, 256> colours_{};
    std::vector<uint8_t> last_pixels_;  // draw's copy; empty after draw_rows
    std::vector<uint8_t> dirty_rows_;
    std::vector<uint32_t> wide_rows_;   // two screen rows across the area's width
    std::array<int, 2> wide_row_of_{-1, -1};
};

}  // namespace vpc
