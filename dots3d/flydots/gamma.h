// flydots: a perspective camera flies through a static cloud of 1,872 dots,
// a sphere above a wave-shaped grid, in 75 frames.
#pragma once

#include <cstdint>

namespace flydots {

// Draws the points start..end-1 into page1 in index order, then shows page1
// and clears it.
void plotpoints(int16_t start, int16_t end);

int16_t main();

}  // namespace flydots
