// The loader's stars (objec) and centre-burst particles (objectP). Each
// draws straight into the frame and writes colour 0 over its old pixel
// before it moves.
#pragma once

#include <cstdint>

namespace loader {

// One star. It moves one pixel left on every dx-th call of update, in a
// brighter grey the shorter its period; past the left edge it comes back at
// the right edge on a new row with a new period.
struct objec {
    int16_t x;
    int16_t y;
    int16_t dx;     // step period 5..25
    int16_t dy;     // neither set nor read
    int16_t count;  // calls of update since init; wraps

    void init();
    void update();
};

// One burst particle: moves by its velocity on every call; once it leaves
// the frame it starts again from its origin with a new velocity. Its colour
// is its distance from the middle column.
struct objectP {
    int16_t x;
    int16_t y;
    int16_t dx;     // -17..17
    int16_t dy;     // -17..17, never 0 while dx is 0
    int16_t color;  // set by init, read by nothing
    int16_t origx;
    int16_t origy;
    int16_t hide;   // set by init, read by nothing

    void init(int16_t xx, int16_t yy);
    void update();
    // Declared by the original and never defined or called.
    void hidesoon(int16_t, int16_t);
};

constexpr int16_t star_count = 63;  // stars in use of NStarField
extern objec NStarField[75];

}  // namespace loader
