// The general point-cloud generators that both dot programs carry, written
// once over a point table of either program's record layout (fields x, y, z
// and color). Each appends at pointnum.
//
// Arithmetic: 16-bit integers; floating-point expressions at extended
// precision, rounded to single where stored; sin, cos and sqrt on doubles.
//
// Arguments outside a generator's limits would divide by zero or loop for
// ever in the original; here such a call is refused and appends nothing.
// Neither generator in the original tests the table's size; here appending
// stops at the table's end instead of writing past it.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>

#include "arith.h"
#include "vector.h"

namespace dots3d {

constexpr double pi = std::numbers::pi;
constexpr double twopi = 2 * std::numbers::pi;

// A point table of records of type Point and its count of used entries.
template <class Point>
struct pointtable {
    Point* p;
    int16_t* pointnum;
    int16_t size;

    // Writes p[pointnum] and counts it; false when the table is full.
    bool append(float x, float y, float z, uint8_t color) const {
        if (*pointnum >= size) {
            return false;
        }
        Point& point = p[*pointnum];
        point.x = x;
        point.y = y;
        point.z = z;
        point.color = color;
        *pointnum = static_cast<int16_t>(*pointnum + 1);
        return true;
    }
};

// A sphere of rings of latitude from the north pole down, each ring starting
// at the longitude equal to its colatitude; wider rings get more points.
// Limits: radius >= 0, density >= 1, 4 * density and density * radius / 3
// below 32,767.
template <class Point>
void makesphere(const pointtable<Point>& table, int16_t radius, int16_t density) {
    if (radius < 0 || density < 1 || 4 * int32_t{density} > 32767 || int32_t{density} * radius / 3 >= 32767) {
        return;
    }
    const float rho = radius;
    for (float psi = 0; psi < pi;
         psi = static_cast<float>(psi + pi / static_cast<long double>(vpc::wrap16(4 * density)))) {
        for (float thet = psi; thet < static_cast<long double>(psi) + twopi;) {
            const long double ring = static_cast<long double>(rho) * std::sin(static_cast<double>(psi));
            if (!table.append(static_cast<float>(ring * std::cos(static_cast<double>(thet))),
                              static_cast<float>(ring * std::sin(static_cast<double>(thet))),
                              static_cast<float>(static_cast<long double>(rho) * std::cos(static_cast<double>(psi))),
                              1)) {
                return;
            }
            const int16_t n = vpc::to_int16(static_cast<long double>(density) * rho *
                                            std::sin(static_cast<double>(psi)) / 3.0f);
            thet = static_cast<float>(thet + pi / static_cast<long double>(vpc::wrap16(n + 1)));
        }
    }
}

// Which radius the rings of makedisk lie on.
enum class diskform {
    growing,  // ring i has radius radius * i / pi: a filled disk
    full,     // every ring on the full radius (the flydots build)
};

// Concentric rings in the plane z = 0. Limits: radius >= 0, density >= 1,
// density * radius at most 32,767.
template <class Point>
void makedisk(const pointtable<Point>& table, int16_t radius, int16_t density, diskform form) {
    if (radius < 0 || density < 1 || int32_t{density} * radius > 32767) {
        return;
    }
    const int16_t spread = vpc::wrap16(density * radius);
    for (float i = 0; i < pi; i = static_cast<float>(i + pi / static_cast<long double>(density))) {
        for (float theta = i; theta < static_cast<long double>(i) + twopi;) {
            const long double c = std::cos(static_cast<double>(theta));
            const long double s = std::sin(static_cast<double>(theta));
            float x;
            float y;
            if (form == diskform::growing) {
                x = static_cast<float>(c * radius * i / pi);
                y = static_cast<float>(s * radius * i / pi);
            } else {
                x = static_cast<float>(c * radius);
                y = static_cast<float>(s * radius);
            }
            if (!table.append(x, y, 0, 1)) {
                return;
            }
            const int16_t n =
                vpc::to_int16(static_cast<long double>(spread) * std::sin(static_cast<double>(i)) / 3.0f);
            theta = static_cast<float>(theta + pi / static_cast<long double>(vpc::wrap16(n + 1)));
        }
    }
}

// The ripple of makewavemountain: 10 * heightval * cos(r / 8) / (r + 5) at
// distance r from the z axis, stored in single precision. heightval must not
// make 10 * heightval zero.
inline float waveheight(float x, float y, int16_t heightval) {
    const long double r = pythag2d(x, y);
    return static_cast<float>(std::cos(static_cast<double>(r / 8.0f)) /
                              ((r + 5.0f) / static_cast<long double>(vpc::wrap16(10 * heightval))));
}

}  // namespace dots3d
