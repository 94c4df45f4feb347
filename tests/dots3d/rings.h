// Checks of a generated point cloud ring by ring: each ring's size and its
// first point, for the generators that lay their points out in rings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace dots3d_test {

struct Ring {
    int points;
    float x, y, z;  // the ring's first point
};

// The points from start on are the rings, one after the other, and nothing
// more. Points are compared to 1e-5.
template <class Point>
void expect_rings(const std::string& what, const Point* p, int16_t pointnum, int16_t start,
                  const std::vector<Ring>& rings) {
    int at = start;
    for (size_t k = 0; k < rings.size(); k++) {
        const Ring& r = rings[k];
        ASSERT_LT(at, pointnum) << what << ": ring " << k << " missing";
        EXPECT_NEAR(p[at].x, r.x, 1e-5) << what << ": ring " << k << " starts at point " << at;
        EXPECT_NEAR(p[at].y, r.y, 1e-5) << what << ": ring " << k << " starts at point " << at;
        EXPECT_NEAR(p[at].z, r.z, 1e-5) << what << ": ring " << k << " starts at point " << at;
        at += r.points;
    }
    EXPECT_EQ(pointnum, at) << what;
}

// makesphere(10, 2), which both builds carry: the colatitude step
// pi / (4 * density) ends just below pi, so a ninth ring lies at the south pole.
inline const std::vector<Ring>& sphere_10_2_rings() {
    static const std::vector<Ring> rings = {
        {2, 0, 0, 10},
        {7, 3.53553391f, 1.46446621f, 9.23879528f},
        {11, 5, 5, 7.07106781f},
        {14, 3.53553391f, 8.53553391f, 3.8268342f},
        {14, -4.37113897e-07f, 10, -4.37113897e-07f},
        {14, -3.53553462f, 8.53553295f, -3.82683516f},
        {11, -5, 5, -7.07106781f},
        {7, -3.53553438f, 1.46446657f, -9.23879528f},
        {2, -1.509958e-06f, 0, -10}};
    return rings;
}

}  // namespace dots3d_test
