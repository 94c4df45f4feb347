// wavespin: the tilting and spinning wave grid, seen in the frames of a
// headless run.
#include <gtest/gtest.h>

#include <cmath>

#include "arith.h"
#include "beta.h"
#include "frames.h"
#include "testing.h"
#include "vga.h"

using namespace pointdemos_test;
using vpc::testing::Result;

namespace {

using Wavespin = ProgramRun<wavespin::main>;

constexpr size_t tilt_frames = 126;

TEST(WavespinPythag, LengthOfThreeComponents) {
    EXPECT_EQ(wavespin::pythag(3, 4, 0), 5.0);
    EXPECT_EQ(wavespin::pythag(2, 3, 6), 7.0);
    // 11250 is 2 * 75 * 75, the squared distance of the grid's corner point (-75, -75); its length
    // is about 106.07.
    EXPECT_EQ(wavespin::pythag(-75, -75, 0), std::sqrt(11250.0));
}

TEST_F(Wavespin, TiltsThenSpinsInTwoHundredFiftyThreeFrames) {
    const auto f = frames();
    ASSERT_EQ(f.size(), 253u);
    expect_consecutive(f);
    expect_quiet_end_in_fifty_line_text(run());
    EXPECT_TRUE(run().speaker.empty());
}

struct HeightCase {
    int x, y, colour;
};

TEST_F(Wavespin, HeightsTruncateAndBecomeColours) {
    // Top view: column 160 + x, row 100 + y. 61.39, 45.23, -13.39, and
    // -0.60, which truncates to 0.
    const vpc::Screen& s = frames().front()->screen;
    // The colour is the truncated height plus 15: 61 gives 76, 45 gives 60, -13 gives 2 and 0
    // gives 15. At angle 0 the tilt leaves x and y as they are, so each point sits at its own grid
    // coordinates.
    for (const HeightCase& c : {HeightCase{1, 1, 76}, HeightCase{-3, 1, 60}, HeightCase{21, 1, 2},
                                HeightCase{81, 81, 15}, HeightCase{-75, -75, 17}}) {
        EXPECT_EQ(s.pixel(160 + c.x, 100 + c.y), c.colour) << c.x << "," << c.y;
    }
}

TEST_F(Wavespin, SecondTiltFrameLiftsThePeak) {
    // y = 0.99875 - 3.04873, truncated to -2.
    EXPECT_EQ(frames()[1]->screen.pixel(161, 98), 76);
    // Row 101 is where the peak stood in the first frame.
    EXPECT_NE(frames()[1]->screen.pixel(161, 101), 76);
}

TEST_F(Wavespin, TiltStaysInsideTheFrame) {
    const auto f = frames();
    // The limits start inverted, so the first lit pixel replaces all four.
    int left = 320, right = -1, top = 200, bottom = -1;
    for (size_t n = 0; n < tilt_frames; n++) {
        for (int row = 0; row < 200; row++) {
            for (int col = 0; col < 320; col++) {
                // Heights go no lower than -13, so a grid point has colour 2 or more and 0 can
                // only be background.
                if (f[n]->screen.pixel(col, row) == 0) continue;
                left = std::min(left, col);
                right = std::max(right, col);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
    }
    // The tilt leaves x alone, so the sides are 160 - 75 and 160 + 81 in every tilt frame.
    EXPECT_EQ(left, 85);
    EXPECT_EQ(right, 241);
    EXPECT_EQ(top, 19);
    EXPECT_EQ(bottom, 181);
}

TEST_F(Wavespin, FirstSpinFrameOnWholeRadii) {
    const vpc::Screen& s = frames()[tilt_frames]->screen;
    // (1, 1): radius 1, 0.707 truncates to 0: the centre pixel.
    EXPECT_EQ(s.pixel(160, 100), 76);
    EXPECT_EQ(s.pixels[32160], 76);
    // (-75, -75): radius 106, negated, at column 86, row 26.
    EXPECT_EQ(s.pixel(86, 26), 17);
    // The corner's tilt position, (85, 25), is empty: cutting the radius to 106 and then
    // truncating -74.95 to -74 moves the point one pixel inwards.
    EXPECT_EQ(s.pixel(85, 25), 0);
}

// The grid and the two phases as the program computes them: products and
// sums at extended precision, doubles where a value is stored or handed to
// sqrt, cos, sin and atan, 16-bit truncation for every integer.
struct Grid {
    struct Point {
        double x, y, z;
    };
    std::vector<Point> points;

    static double length(double x, double y) {
        return std::sqrt(static_cast<double>(static_cast<long double>(x) * x + static_cast<long double>(y) * y));
    }

    Grid() {
        for (int i = 1; i <= 40; i++) {
            for (int j = 1; j <= 40; j++) {
                // Both coordinates run from -75 to 81 in steps of 4. They are odd, so x is never 0
                // when spin() divides by it.
                const double x = 4 * i - 79, y = 4 * j - 79;
                const long double r = length(x, y);
                const double angle = static_cast<double>(r / 8);
                // The + 5 bounds the peak near the centre. The height is truncated here, before
                // tilt() multiplies it by the sine, so a rotated y depends on the whole number.
                points.push_back({x, y, static_cast<double>(vpc::to_int16(std::cos(angle) / ((r + 5) / 400)))});
            }
        }
    }

    template <class Place>
    Pixels frame(Place place) const {
        Pixels out(64000, 0);
        // Points are drawn in the order the constructor stored them; where two share a pixel, the
        // later one wins.
        for (const Point& p : points) {
            const auto [x, y] = place(p);
            const int32_t z = y * 320 + x + 32160;
            // Only the linear offset is checked, and offset 0 is left out too. Spinning needs
            // this: the corner (81, 81) has radius 114, which reaches past the top and bottom of
            // the 200 rows.
            if (z > 0 && z < 64000) out[static_cast<size_t>(z)] = static_cast<uint8_t>(vpc::to_int16(p.z) + 15);
        }
        return out;
    }

    // Turns the grid about its x axis and drops the depth. The colour still comes from the
    // unrotated height, so a point keeps its colour through the whole run.
    Pixels tilt(double theta) const {
        return frame([theta](const Point& p) {
            const long double y = std::cos(theta) * static_cast<long double>(p.y) - std::sin(theta) * static_cast<long double>(p.z);
            return std::pair<int32_t, int32_t>{vpc::to_int16(p.x), vpc::to_int16(y)};
        });
    }

    Pixels spin(double theta) const {
        return frame([theta](const Point& p) {
            int16_t radius = vpc::to_int16(length(p.x, p.y));
            const double polar = std::atan(static_cast<double>(static_cast<long double>(p.y) / p.x + 0.00001));
            // atan gives the same angle for opposite points, so the left half gets a negative
            // radius: (-75, -75) becomes radius -106 at about 45 degrees.
            if (p.x < 0) radius = vpc::wrap16(-radius);
            const double a = static_cast<double>(static_cast<long double>(polar) + theta);
            return std::pair<int32_t, int32_t>{vpc::to_int16(radius * static_cast<long double>(std::cos(a))),
                                               vpc::to_int16(radius * static_cast<long double>(std::sin(a)))};
        });
    }
};

// Each angle is rounded to double before the next step, so the rounding accumulates; computing n *
// 0.05 could give different angles and move a truncated pixel.
double next(double theta) { return static_cast<double>(theta + static_cast<long double>(0.05)); }

TEST_F(Wavespin, EveryFrameIsTheGridTiltedThenSpun) {
    const Grid grid;
    std::vector<Pixels> presented;
    for (double theta = 0; theta < 6.28; theta = next(theta)) presented.push_back(grid.tilt(theta));
    ASSERT_EQ(presented.size(), tilt_frames);
    // The limit is about 6.333, and 6.333 / 0.05 = 126.7 gives steps 0 to 126: 127 spin frames,
    // which with the 126 tilt frames make 253.
    const double spin_end = static_cast<double>(2 * static_cast<long double>(3.141592653589793) + 0.05);
    for (double theta = 0; theta < spin_end; theta = next(theta)) presented.push_back(grid.spin(theta));
    ASSERT_EQ(presented.size(), 253u);
    expect_frames(run(), presented);
}

TEST_F(Wavespin, PaletteGreensAndGreysOverTheBiosDefault) {
    const vpc::Screen& s = frames().back()->screen;
    const auto bios = vpc::Vga::default_palette_13h();
    for (int e = 0; e < 256; e++) {
        std::vector<uint8_t> want{bios[e * 3], bios[e * 3 + 1], bios[e * 3 + 2]};
        // The greens run from 14 to 60 and the greys below from 20 to 62. Entries from 68 up keep
        // the default, among them 76, the colour of the peak.
        if (e >= 1 && e <= 24) want = {0, static_cast<uint8_t>(2 * (e + 6)), 0};
        if (e >= 25 && e <= 67) want = {static_cast<uint8_t>(e - 5), static_cast<uint8_t>(e - 5),
                                        static_cast<uint8_t>(e - 5)};
        EXPECT_EQ(entry(s, e), want) << e;
    }
}

}  // namespace
