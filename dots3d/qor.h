// morphdots: a cloud of 1,891 dots, a lettered plane that flies in tumbling,
// morphs into a sphere, rises spinning and morphs into a smaller plane.
#pragma once

#include <cstdint>

namespace morphdots {

// Draws the points start..end-1 into page1 (far half darkened first, then
// the near half); when end is pointnum, shows page1 and clears it.
void plotpoints(int16_t start, int16_t end);

int16_t main();

}  // namespace morphdots
