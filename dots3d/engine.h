// The 3D dot engine of morphdots: the viewer, point and object records, the
// globals that the main module defines and the engine reads and writes, and
// the vector maths and object transforms.
//
// Axes: x is screen-right, z is up, and the viewer looks along -y, so larger
// y lies nearer the viewer.
#pragma once

#include <cstdint>

#include "vector.h"

namespace morphdots {

using dots3d::pythag2d;
using dots3d::pythag3d;
using dots3d::vector;

struct viewrec {
    float x, y, z;  // the viewer's position
    float radius;   // distance from the origin; nothing reads it
};

struct pointrec {
    float x, y, z;     // current position
    float tx, ty, tz;  // morph target, absolute coordinates
    uint8_t color;     // palette index
};

constexpr int16_t maxpoints = 2000;  // size of the point table p

// A run of consecutive points that moves and turns as one body about its
// centre.
struct objectrec {
    int16_t start;              // first point (inclusive)
    int16_t end;                // one past the last point
    float curx, cury, curz;     // centre, the pivot of rotations
    float targx, targy, targz;  // where the centre moves under translateobj

    void setpos();
    void rotateobjxy(int16_t degrees);
    void rotateobjyz(int16_t degrees);
    void translateobj(int16_t countdown);
    void translatepoints(int16_t countdown);
    void newtarg(float tx, float ty, float tz) {
        targx = tx;
        targy = ty;
        targz = tz;
    }
    void makeobjrec(int16_t s, int16_t e, float cx, float cy, float cz, float tx, float ty, float tz) {
        start = s;
        end = e;
        curx = cx;
        cury = cy;
        curz = cz;
        targx = tx;
        targy = ty;
        targz = tz;
        setpos();
    }
};

// Globals of the main module (qor.cpp), in its order of definition.
extern vector nv;  // view normal
extern vector xv;  // screen-right axis
extern vector zv;  // screen-up axis
extern vector pv;  // scratch: one point minus the viewer
extern viewrec vpoint;
extern pointrec p[maxpoints];
extern objectrec obj[10];
extern int16_t pointnum;
extern int8_t* vidmem;
extern uint8_t* page1;
extern uint8_t* blank;

// The dot product summed j, i, k at extended precision, plus the double 2e-8.
long double dotproduct(const vector* a, const vector* b);
// xv = zv x nv.
void recalcx();

}  // namespace morphdots
