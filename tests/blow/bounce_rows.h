// The bounce rule of the logo particles at the edges of a box, as rows that
// each program's test runs against its own box: exact landings on a wall,
// the floor and the top row, bounces with sideways speed, rolling both ways
// and coming to rest. Expected values are worked out by hand from the rule
// (damped reflection: v times the stored factor, truncated, negated); the
// box's rows come from the caller, never from the program's constants.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace bounce {

struct Row {
    const char* what;
    int16_t x, y;
    int8_t dx, dy;
    int r;  // bounce factor r / 100
    int16_t x_after, y_after;
    int8_t dx_after, dy_after;  // gravity included
    bool alive;
};

// Walls at columns 7 and 311; top row t, floor row f. Factor 0.50 unless a
// row says otherwise, so a damped v is -trunc(v / 2).
inline std::vector<Row> rows(int16_t t, int16_t f) {
    const auto m = static_cast<int16_t>(t + 30);  // a row clear of top and floor
    auto at = [](int v) { return static_cast<int16_t>(v); };
    return {
        {"lands exactly on the right wall: no bounce", 306, m, 5, 0, 50, 311, m, 5, 1, true},
        {"passes the right wall: damped back onto it", 309, m, 5, 0, 50, 311, m, -2, 1, true},
        {"lands exactly on the left wall: no bounce", 12, m, -5, 0, 50, 7, m, -5, 1, true},
        {"passes the left wall: damped back onto it", 9, m, -5, 0, 50, 7, m, 2, 1, true},
        {"lands exactly on the floor moving right: no bounce, no friction", 100, at(f - 5), 3, 5, 50, 103, f, 3, 6,
         true},
        {"lands exactly on the floor moving left: no bounce, no friction", 100, at(f - 5), -3, 5, 50, 97, f, -3, 6,
         true},
        {"lands exactly on the floor falling straight: stays", 100, at(f - 5), 0, 5, 50, 100, f, 0, 6, true},
        {"floor bounce moving right keeps its sideways speed", 100, at(f - 2), 4, 6, 50, 104, f, 4, -2, true},
        {"floor bounce moving left keeps its sideways speed", 100, at(f - 2), -4, 6, 50, 96, f, -4, -2, true},
        {"floor bounce falling straight stays", 100, at(f - 2), 0, 6, 50, 100, f, 0, -2, true},
        {"floor, 10 at 0.70 (stored below 0.70) reflects to -6", 100, at(f - 5), 0, 10, 70, 100, f, 0, -5, true},
        {"floor, 10 at 0.90 reflects to -8", 100, at(f - 5), 0, 10, 90, 100, f, 0, -7, true},
        {"rolls right: slows by one", 100, f, 3, 1, 50, 103, f, 2, 1, true},
        {"rolls left: slows by one", 100, f, -3, 1, 50, 97, f, -2, 1, true},
        {"rolls right to a stop: vanishes in that step", 100, f, 1, 1, 50, 101, f, 0, 1, false},
        {"rolls left to a stop: vanishes in that step", 100, f, -1, 1, 50, 99, f, 0, 1, false},
        {"rests with no speed: vanishes", 100, f, 0, 1, 50, 100, f, 0, 1, false},
        {"reaches the top row exactly: no bounce", 100, at(t + 5), 2, -5, 50, 102, t, 2, -4, true},
        {"passes the top: turned back undamped onto it", 100, at(t + 3), 2, -5, 50, 102, t, 2, 6, true},
        {"corner of right wall and floor: both reflected", 309, at(f - 2), 5, 6, 50, 311, f, -2, -2, true},
        {"corner of left wall and top: both turned back", 9, at(t + 3), -5, -5, 50, 7, t, 2, 6, true},
    };
}

inline float factor(int r) { return static_cast<float>(static_cast<long double>(r) / 100.0L); }

// Runs every row through Particle::update on the frame at screen (mode 13h,
// the program's pixel path ready): the old pixel is erased and the new one
// drawn, or left erased when the particle vanishes.
template <class Particle>
void check(int16_t t, int16_t f, uint8_t* screen) {
    constexpr uint8_t colour = 183;
    for (const Row& row : rows(t, f)) {
        SCOPED_TRACE(row.what);
        Particle q{row.y, row.x, row.dx, row.dy, colour, factor(row.r)};
        screen[row.y * 320 + row.x] = colour;
        q.update();
        EXPECT_EQ(q.x, row.x_after);
        EXPECT_EQ(q.y, row.y_after);
        EXPECT_EQ(q.dx, row.dx_after);
        EXPECT_EQ(q.dy, row.dy_after);
        EXPECT_EQ(q.color != 0, row.alive);
        if (row.x != row.x_after || row.y != row.y_after) {
            EXPECT_EQ(screen[row.y * 320 + row.x], 0);
        }
        EXPECT_EQ(screen[row.y_after * 320 + row.x_after], row.alive ? colour : 0);
        screen[row.y * 320 + row.x] = 0;
        screen[row.y_after * 320 + row.x_after] = 0;
    }
}

}  // namespace bounce
