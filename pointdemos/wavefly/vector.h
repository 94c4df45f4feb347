// VECTOR of wavefly: double-precision points and vectors and the few
// routines on them.
#pragma once

#include <cmath>

namespace wavefly {

struct vector {
    double i, j, k;
};

struct pointrec {
    double x, y, z;
};

// The sums are stored in double before the root is taken.
inline double pythag3d(double x, double y, double z) {
    const double sum = static_cast<long double>(x) * x + static_cast<long double>(y) * y +
                       static_cast<long double>(z) * z;
    return std::sqrt(sum);
}

inline double pythag2d(double x, double y) {
    const double sum = static_cast<long double>(x) * x + static_cast<long double>(y) * y;
    return std::sqrt(sum);
}

// Summed j, i, k in that order.
inline double dotproduct(vector* a, vector* b) {
    return static_cast<double>(static_cast<long double>(a->j) * b->j + static_cast<long double>(a->i) * b->i +
                               static_cast<long double>(a->k) * b->k);
}

}  // namespace wavefly
