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

SharpScaler::Band SharpScaler::draw(const uint8_t* pixels, int width, int height,
                                    const std::array<uint32_t, 256>& colours, uint32_t* out, size_t pitch_bytes,
                                    int area_w, int area_h, bool full) {
    Band band;
    if (width <= 0 || height <= 0 || area_w <= 0 || area_h <= 0) {
        return band;
    }
    if (area_w != area_w_ || area_h != area_h_ || width != width_ || height != height_) {
        column_taps_ = taps(width, area_w);
        row_taps_ = taps(height, area_h);
        column_first_.clear();
        blended_columns_.clear();
        for (int x = 0; x < area_w; ++x) {
            column_first_.push_back(column_taps_[x].first);
            if (column_taps_[x].weight != 0) blended_columns_.push_back(x);
        }
        area_w_ = area_w;
        area_h_ = area_h;
        width_ = width;
        height_ = height;
        full = true;
    }
    const size_t count = static_cast<size_t>(width) * height;
    if (colours != colours_ || last_pixels_.size() != count) {
        full = true;
    }
    colours_ = colours;
    dirty_rows_.assign(static_cast<size_t>(height), full ? 1 : 0);
    if (!full) {
        for (int sy = 0; sy < height; ++sy) {
            const size_t at = static_cast<size_t>(sy) * width;
            dirty_rows_[sy] = std::memcmp(pixels + at, &last_pixels_[at], width) != 0;
        }
    }
    last_pixels_.assign(pixels, pixels + count);

    // Each changed screen row once across, then the output rows from one or
    // two of those.
    const size_t across = static_cast<size_t>(area_w);
    wide_rows_.resize(across * static_cast<size_t>(height));
    for (int sy = 0; sy < height; ++sy) {
        if (!dirty_rows_[sy]) continue;
        const uint8_t* src = pixels + static_cast<size_t>(sy) * width;
        uint32_t* wide = &wide_rows_[across * static_cast<size_t>(sy)];
        const int* first = column_first_.data();
        for (size_t x = 0; x < across; ++x) {
            wide[x] = colours[src[first[x]]];
        }
        for (const int x : blended_columns_) {
            const Tap& cx = column_taps_[x];
            wide[x] = mix(wide[x], colours[src[cx.second]], cx.weight);
        }
    }
    band.top = area_h;
    for (int y = 0; y < area_h; ++y) {
        const Tap& ry = row_taps_[y];
        if (!dirty_rows_[ry.first] && !dirty_rows_[ry.second]) continue;
        band.top = std::min(band.top, y);
        band.bottom = y;
        const uint32_t* top = &wide_rows_[across * static_cast<size_t>(ry.first)];
        auto* row = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(out) + static_cast<size_t>(y) * pitch_bytes);
        if (ry.weight == 0) {
            std::copy(top, top + across, row);
            continue;
        }
        const uint32_t* bottom = &wide_rows_[across * static_cast<size_t>(ry.second)];
        for (size_t x = 0; x < across; ++x) {
            row[x] = mix(top[x], bottom[x], ry.weight);
        }
    }
    if (band.empty()) {
        band = Band{};
    }
    return band;
}

}  // namespace vpc
