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

}  // namespace dots3d_test
