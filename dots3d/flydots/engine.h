// The earlier build of the 3D dot engine that flydots carries: a point
// record without morph targets, a dot product without an addend, and three
// shape generators that the program does not call.
#pragma once

#include <cstdint>

#include "vector.h"

namespace flydots {

using dots3d::pythag2d;
using dots3d::pythag3d;
using dots3d::vector;

// A point of the table, and the viewer (whose color nothing reads).
struct pointrec {
    float x, y, z;
    uint8_t color;
};

constexpr int16_t maxpoints = 3600;  // size of the point table p

// Globals of the main module (gamma.cpp), in its order of definition.
extern vector nv;  // view normal
extern vector xv;  // screen-right axis
extern vector zv;  // screen-up axis
extern vector pv;  // scratch: one point minus the viewer
extern pointrec vpoint;
extern pointrec p[maxpoints];
extern int16_t pointnum;
extern int8_t* vidmem;
extern uint8_t* page1;
extern uint8_t* blank;

// The dot product summed j, i, k at extended precision.
long double dotproduct(const vector* a, const vector* b);

void makesphere(int16_t radius, int16_t density);
void makewavemountain(int16_t xwidth, int16_t ywidth, int16_t heightval, int16_t density);
void makedisk(int16_t radius, int16_t density);

}  // namespace flydots
