// The shape generators of morphdots: the three logo shapes of its script on
// one grid of 61 columns by 31 rows (cell (i, j) is record 31 * i + j), and
// four general generators that no script calls.
#pragma once

#include <cstdint>

namespace morphdots {

// Positions and colours of records 0..1,890: the lettered plane facing the
// viewer. pointnum is not changed.
void makeqorplane();
// Appends morph targets on a sphere of radius 18, 1,891 of them; a full
// table ends the program with exit code 99.
void makeqorsphere();
// Morph targets of records 0..1,890: a plane of half the spacing, raised.
void makeqorplane2();

void makesphere(int16_t radius, int16_t density);
// Ends the program with exit code 99 when density < 1.
void makewavemountain(int16_t xwidth, int16_t ywidth, int16_t heightval, int16_t density);
void makecylinder(int16_t radius, int16_t width, int16_t density);
void makedisk(int16_t radius, int16_t density);

}  // namespace morphdots
