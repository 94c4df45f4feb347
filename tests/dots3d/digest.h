// A fingerprint of a run's pictures, for the whole-run tests.
#pragma once

#include <cstdint>

#include "testing.h"

namespace dots3d_test {

// FNV-1a over the pixels of every mode-13h picture of a run, in order.
inline uint64_t pictures_digest(const vpc::testing::Result& r) {
    uint64_t h = 14695981039346656037u;
    for (const auto& f : r.frames) {
        if (f.screen.kind != vpc::ScreenKind::graphics13) continue;
        for (uint8_t b : f.screen.pixels) h = (h ^ b) * 1099511628211u;
    }
    return h;
}

}  // namespace dots3d_test
