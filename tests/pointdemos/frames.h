// Helpers of the point demos' program tests: the mode-13h frames of a run
// and the pixels of one frame.
#pragma once

#include <cstdint>
#include <vector>

#include "testing.h"

namespace pointdemos_test {

// The displayed mode-13h frames of a run, in order.
inline std::vector<const vpc::testing::Frame*> graphics(const vpc::testing::Result& r) {
    std::vector<const vpc::testing::Frame*> out;
    for (const auto& f : r.frames) {
        if (f.screen.kind == vpc::ScreenKind::graphics13) {
            out.push_back(&f);
        }
    }
    return out;
}

inline bool blank(const vpc::Screen& s) {
    for (const uint8_t v : s.pixels) {
        if (v != 0) return false;
    }
    return true;
}

// DAC entry e of a screen: red, green, blue.
inline std::vector<uint8_t> entry(const vpc::Screen& s, int e) {
    return {s.palette[e * 3], s.palette[e * 3 + 1], s.palette[e * 3 + 2]};
}

}  // namespace pointdemos_test
