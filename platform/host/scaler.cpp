#include "scaler.h"

#include <algorithm>
#include <cstring>

namespace vpc {

namespace {

// 0x00RRGGBB colours a and b mixed, weight of b 0..256.
inline uint32_t mix(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t rb = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8;
    const uint32_t g = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8;
    return (rb & 0xFF00FFu) | (g & 0x00FF00u);
}

// n pixels of rows a and b mixed into out, as mix() does each, one byte
// (channel) at a time so that the compiler can do many at once. The top
// byte of 0x00RRGGBB colours stays 0.
void mix_rows(const uint32_t* a, const uint32_t* b, uint32_t weight, uint32_t* out, size_t n) {
    const auto* pa = reinterpret_cast<const uint8_t*>(a);
    const auto* pb = reinterpret_cast<const uint8_t*>(b);
    auto* po = reinterpret_cast<uint8_t*>(out);
    const auto w = static_cast<uint16_t>(weight);
    const auto keep = static_cast<uint16_t>(256 - weight);
    for (size_t i = 0; i < n * 4; ++i) {
        po[i] = static_cast<uint8_t>(static_cast<uint16_t>(pa[i] * keep + pb[i] * w) >> 8);
    }
}

}  // namespace

std::vector<SharpScaler::Tap> SharpScaler::taps(int source, int out) {
    // Output pixel X covers [X, X + 1) * enlarged / out of the enlarged
    // picture and takes each source pixel in proportion to its share of
    // that span (a box filter), so every source row and column gives the
    // same light. Spans are measured in 1/out of an enlarged pixel.
    std::vector<Tap> t(static_cast<size_t>(out));
    const int64_t factor = std::max<int64_t>(1, (out + source - 1) / source);
    const int64_t enlarged = source * factor;
    for (int x = 0; x < out; ++x) {
        const int64_t begin = x * enlarged;
        const int64_t end = (x + 1) * enlarged;
        const int64_t first = std::min<int64_t>(begin / out / factor, source - 1);
        const int64_t edge = (first + 1) * factor * out;  // where the first source pixel ends
        t[x].first = static_cast<int>(first);
        t[x].second = static_cast<int>(std::min<int64_t>(first + 1, source - 1));
        if (end <= edge || t[x].second == t[x].first) {
            t[x].second = t[x].first;
            t[x].weight = 0;
        } else {
            // The second pixel's share, rounded to 1/256 (a span wider than
            // two source pixels, in a window smaller than the screen, gives
            // the rest to the second).
            t[x].weight = static_cast<uint32_t>(((end - edge) * 512 + (end - begin)) / (2 * (end - begin)));
        }
    }
    return t;
}

bool SharpScaler::prepare(int width, int height, const std::array<uint32_t, 256>& colours, int area_w,
                          int area_h) {
    bool full = false;
    if (area_w != area_w_ || area_h != area_h_ || width != width_ || height != height_) {
        column_taps_ = taps(width, area_w);
        row_taps_ = taps(height, area_h);
        column_run_.assign(static_cast<size_t>(width), 0);
        blended_columns_.clear();
        for (int x = 0; x < area_w; ++x) {
            ++column_run_[column_taps_[x].first];
            if (column_taps_[x].weight != 0) blended_columns_.push_back(x);
        }
        uniform_run_ = column_run_[0];
        for (const uint16_t run : column_run_) {
            if (run != uniform_run_) uniform_run_ = 0;
        }
        wide_rows_.resize(2 * static_cast<size_t>(area_w));
        area_w_ = area_w;
        area_h_ = area_h;
        width_ = width;
        height_ = height;
        full = true;
    }
    if (!have_colours_ || colours != colours_) {
        colours_ = colours;
        have_colours_ = true;
        full = true;
    }
    return full;
}

SharpScaler::Band SharpScaler::draw(const uint8_t* pixels, int width, int height,
                                    const std::array<uint32_t, 256>& colours, uint32_t* out, size_t pitch_bytes,
                                    int area_w, int area_h, bool full) {
    if (width <= 0 || height <= 0 || area_w <= 0 || area_h <= 0) {
        return Band{};
    }
    const size_t count = static_cast<size_t>(width) * height;
    full = prepare(width, height, colours, area_w, area_h) || full || last_pixels_.size() != count;
    dirty_rows_.assign(static_cast<size_t>(height), full ? 1 : 0);
    if (!full) {
        for (int sy = 0; sy < height; ++sy) {
            const size_t at = static_cast<size_t>(sy) * width;
            dirty_rows_[sy] = std::memcmp(pixels + at, &last_pixels_[at], width) != 0;
        }
    }
    last_pixels_.assign(pixels, pixels + count);
    return render(pixels, out, pitch_bytes, dirty_rows_.data());
}

SharpScaler::Band SharpScaler::draw_rows(const uint8_t* pixels, int width, int height,
                                         const std::array<uint32_t, 256>& colours, uint32_t* out,
                                         size_t pitch_bytes, int area_w, int area_h, const uint8_t* changed_rows) {
    if (width <= 0 || height <= 0 || area_w <= 0 || area_h <= 0) {
        return Band{};
    }
    const bool full = prepare(width, height, colours, area_w, area_h) || !changed_rows;
    last_pixels_.clear();  // draw() compares with nothing: everything again
    if (full) {
        dirty_rows_.assign(static_cast<size_t>(height), 1);
        changed_rows = dirty_rows_.data();
    }
    return render(pixels, out, pitch_bytes, changed_rows);
}

template <int run>
void SharpScaler::expand(const uint8_t* src, uint32_t* wide) const {
    for (int sx = 0; sx < width_; ++sx) {
        const uint32_t colour = colours_[src[sx]];
        for (int k = 0; k < run; ++k) wide[sx * run + k] = colour;
    }
}

const uint32_t* SharpScaler::wide_row(const uint8_t* pixels, int sy) {
    // An output row takes one or two neighbouring screen rows, and output
    // rows go down the screen: a buffer for odd and one for even rows holds
    // every row while it is needed.
    const int slot = sy & 1;
    uint32_t* wide = &wide_rows_[static_cast<size_t>(slot) * area_w_];
    if (wide_row_of_[slot] == sy) {
        return wide;
    }
    wide_row_of_[slot] = sy;
    const uint8_t* src = pixels + static_cast<size_t>(sy) * width_;
    switch (uniform_run_) {
        case 1: expand<1>(src, wide); break;
        case 2: expand<2>(src, wide); break;
        case 3: expand<3>(src, wide); break;
        case 4: expand<4>(src, wide); break;
        default: {
            uint32_t* at = wide;
            for (int sx = 0; sx < width_; ++sx) {
                const uint32_t colour = colours_[src[sx]];
                for (int k = column_run_[sx]; k > 0; --k) *at++ = colour;
            }
            break;
        }
    }
    for (const int x : blended_columns_) {
        const Tap& cx = column_taps_[x];
        wide[x] = mix(wide[x], colours_[src[cx.second]], cx.weight);
    }
    return wide;
}

SharpScaler::Band SharpScaler::render(const uint8_t* pixels, uint32_t* out, size_t pitch_bytes,
                                      const uint8_t* dirty_rows) {
    Band band;
    band.top = area_h_;
    wide_row_of_ = {-1, -1};
    const size_t across = static_cast<size_t>(area_w_);
    for (int y = 0; y < area_h_; ++y) {
        const Tap& ry = row_taps_[y];
        if (!dirty_rows[ry.first] && !dirty_rows[ry.second]) continue;
        band.top = std::min(band.top, y);
        band.bottom = y;
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + static_cast<size_t>(y) * pitch_bytes);
        const uint32_t* top = wide_row(pixels, ry.first);
        if (ry.weight == 0) {
            std::memcpy(row, top, across * sizeof(uint32_t));
        } else {
            mix_rows(top, wide_row(pixels, ry.second), ry.weight, row, across);
        }
    }
    if (band.empty()) {
        band = Band{};
    }
    return band;
}

}  // namespace vpc
