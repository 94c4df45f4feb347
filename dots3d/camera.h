// The camera both dot programs look through: view normal nv, screen-right
// axis xv, screen-up axis zv, screen centre (160, 100), depth the dot product
// with nv over 100.
#pragma once

#include <cstdint>

#include "arith.h"
#include "vector.h"

namespace dots3d {

// Projects point (x, y, z) seen from the viewer with the program's own
// dotproduct. pv receives the point minus the viewer, 1e-8 added to each
// component, stored in single precision. Gives the pixel's offset in the
// Frame, or -1 when the depth is not above 0, the column lies outside
// -158..159 or the offset outside 1..63,999 (the window and frame tests see
// the 16-bit values the quotients wrap to).
template <long double (*Dot)(const vector*, const vector*), class Viewer>
inline int32_t project(float x, float y, float z, const Viewer& viewer, vector& pv, const vector& nv,
                       const vector& xv, const vector& zv) {
    pv.i = static_cast<float>(static_cast<long double>(x) - viewer.x + 1e-8);
    pv.j = static_cast<float>(static_cast<long double>(y) - viewer.y + 1e-8);
    pv.k = static_cast<float>(static_cast<long double>(z) - viewer.z + 1e-8);
    const float dist = static_cast<float>(Dot(&nv, &pv) / 100);
    if (!(dist > 0)) {
        return -1;
    }
    const int32_t vx = vpc::to_int16(Dot(&xv, &pv) / dist);
    const int32_t vz = vpc::to_int16(Dot(&zv, &pv) / dist);
    if (!(vx > -159 && vx < 160)) {
        return -1;
    }
    const int32_t offset = (100 - vz) * 320 + 160 + vx;
    return offset > 0 && offset < 64000 ? offset : -1;
}

}  // namespace dots3d
