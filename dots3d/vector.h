// The vector record and the vector maths that both dot programs share.
//
// Arithmetic follows the coprocessor: products and sums are formed at
// extended precision (long double), a length comes back from the
// double-precision square root unrounded, and a dot product comes back at
// extended precision. Callers round where they store.
#pragma once

#include <cmath>
#include <cstdint>

namespace dots3d {

struct vector {
    float i;  // x component
    float j;  // y component
    float k;  // z component
};

// Euclidean length of (x, y, z): the extended sum of squares rounded to
// double for sqrt, sqrt's result handed back as it is.
inline double pythag3d(float x, float y, float z) {
    const long double sum = static_cast<long double>(x) * x + static_cast<long double>(y) * y +
                            static_cast<long double>(z) * z;
    return std::sqrt(static_cast<double>(sum));
}

// Euclidean length of (x, y), the same way.
inline double pythag2d(float x, float y) {
    const long double sum = static_cast<long double>(x) * x + static_cast<long double>(y) * y;
    return std::sqrt(static_cast<double>(sum));
}

// The three products summed j, i, k in that order at extended precision: the
// common core of both programs' dotproduct.
inline long double dotsum(const vector* a, const vector* b) {
    long double s = static_cast<long double>(a->j) * b->j + static_cast<long double>(a->i) * b->i;
    s = s + static_cast<long double>(a->k) * b->k;
    return s;
}

}  // namespace dots3d
