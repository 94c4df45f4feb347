// wavefly: the flight over the inverted wave grid, seen in the frames of a
// headless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "arith.h"
#include "frames.h"
#include "machine.h"
#include "testing.h"
#include "wavefly/gamma.h"
#include "wavefly/vector.h"

using namespace pointdemos_test;
using vpc::testing::Result;

namespace {

using Wavefly = ProgramRun<wavefly::main>;

TEST(WaveflyVector, DotproductAndLengths) {
    wavefly::vector a{1, 2, 3};
    wavefly::vector b{4, -5, 6};
    EXPECT_EQ(wavefly::dotproduct(&a, &b), 12.0);
    EXPECT_EQ(wavefly::pythag2d(3, 4), 5.0);
    EXPECT_EQ(wavefly::pythag3d(2, 3, 6), 7.0);
}

TEST_F(Wavefly, SixtyFramesTheLastEightBlackThenTheBeep) {
    const auto f = frames();
    // 52 frames with points, then the eight black ones shown as one entry.
    ASSERT_EQ(f.size(), 53u);
    expect_consecutive(f);
    for (size_t n = 0; n < f.size(); n++) EXPECT_EQ(blank(f[n]->screen), n == 52) << "frame " << n;
    // Frame n is copied during refresh first + n - 1 and shown from the
    // next one: the beep comes right after the 60th copy.
    ASSERT_EQ(run().speaker.size(), 2u);
    EXPECT_EQ(vpc::refresh_at(run().speaker[0].time_ns), f[0]->refresh + 58);
    // After the black frames the display shows the text screen only.
    EXPECT_EQ(run().frames.back().screen.kind, vpc::ScreenKind::text80x50);
    EXPECT_EQ(&run().frames.back() - &run().frames.front(), static_cast<long>(f.size()));
}

TEST_F(Wavefly, BeepsTwoMillisecondsAtAThousandHertzPrintsNothingReturnsZero) {
    ASSERT_EQ(run().speaker.size(), 2u);
    EXPECT_EQ(run().speaker[0].hz, 1000);
    EXPECT_EQ(run().speaker[1].hz, 0);
    EXPECT_EQ(run().speaker[1].time_ns - run().speaker[0].time_ns, 2'000'000);
    expect_quiet_end_in_fifty_line_text(run());
}

TEST_F(Wavefly, FirstFrameShowsTheWholeGrid) {
    const vpc::Screen& s = frames().front()->screen;
    // The near corners (-75, 81) and (81, 81) and the far corner (81, -75),
    // z -1, 0 and -1.
    EXPECT_EQ(s.pixel(85, 111), 14);
    EXPECT_EQ(s.pixel(215, 112), 15);
    EXPECT_EQ(s.pixel(184, 105), 14);
    // The peak (1, 1), z -61, wraps to colour 210, a BIOS default entry.
    EXPECT_EQ(s.pixel(153, 77), 210);
    int lit = 0, peak = 0;
    int left = 320, right = -1, top = 200, bottom = -1;
    for (int row = 0; row < 200; row++) {
        for (int col = 0; col < 320; col++) {
            const uint8_t v = s.pixel(col, row);
            if (v == 0) continue;
            lit++;
            peak += v == 210;
            left = std::min(left, col);
            right = std::max(right, col);
            top = std::min(top, row);
            bottom = std::max(bottom, row);
        }
    }
    EXPECT_EQ(peak, 1);
    // Far from every edge: no point of the grid is cut off.
    EXPECT_EQ(left, 85);
    EXPECT_EQ(right, 215);
    EXPECT_EQ(top, 77);
    EXPECT_EQ(bottom, 116);
    EXPECT_GT(lit, 700);
}

TEST_F(Wavefly, ZValuesGiveTheirColours) {
    std::set<int> colours;
    for (const auto* f : frames()) {
        for (const uint8_t v : f->screen.pixels) {
            if (v) colours.insert(v);
        }
    }
    // The ripple's -7..13 and the centre's -13, -12, -10, -8 as z + 15; the
    // peak's -61, -45, -37, -31, -27, -21 and -18 wrapped to 8 bits.
    std::set<int> expected{2, 3, 5, 7, 210, 226, 234, 240, 244, 250, 253};
    for (int z = -7; z <= 13; z++) expected.insert(z + 15);
    EXPECT_EQ(colours, expected);
    EXPECT_EQ(colours.count(1), 0u);
}

// The flight as the program computes it: products and sums at extended
// precision, the depth stored as a double before the two divisions, 16-bit
// truncation of the quotients. It counts what the window and frame tests
// meet on the way.
struct Flight {
    struct Point {
        double x, y, z;
    };
    std::vector<Point> grid;
    std::vector<Pixels> presented;
    std::vector<int> drawn;  // points written per frame
    std::set<int32_t> vx_seen, vz_seen;

    Flight() {
        for (int i = 1; i <= 40; i++) {
            for (int j = 1; j <= 40; j++) {
                const double x = 4 * i - 79, y = 4 * j - 79;
                const long double r = std::sqrt(static_cast<double>(static_cast<long double>(x) * x + static_cast<long double>(y) * y));
                const double angle = static_cast<double>(r / 8);
                grid.push_back({x, y, static_cast<double>(vpc::to_int16(-std::cos(angle) / ((r + 5) / 400)))});
            }
        }
        for (double vy = 200; vy > -100; vy -= 5) {
            Pixels frame(64000, 0);
            int n = 0;
            for (const Point& p : grid) {
                const double dx = p.x - 15, dy = p.y - vy, dz = p.z + 15;
                const double dist = static_cast<double>(static_cast<long double>(-dy) / 100);
                if (!(dist > 0)) continue;
                const int32_t vx = vpc::to_int16(dx / static_cast<long double>(dist));
                const int32_t vz = vpc::to_int16(dz / static_cast<long double>(dist));
                vx_seen.insert(vx);
                if (vx <= -159 || vx >= 160) continue;
                vz_seen.insert(vz);
                const int32_t offset = vz * 320 + vx + 32160;
                if (offset <= 0 || offset >= 64000) continue;
                frame[static_cast<size_t>(offset)] = static_cast<uint8_t>(vpc::to_int16(p.z) + 15);
                n++;
            }
            presented.push_back(std::move(frame));
            drawn.push_back(n);
        }
    }
};

TEST_F(Wavefly, EveryFrameIsTheGridSeenFromTheViewer) {
    const Flight flight;
    ASSERT_EQ(flight.presented.size(), 60u);
    // The first frame draws all 1,600 points; the last eight none.
    EXPECT_EQ(flight.drawn.front(), 1600);
    for (size_t n = 52; n < 60; n++) EXPECT_EQ(flight.drawn[n], 0) << "frame " << n;
    EXPECT_GT(flight.drawn[51], 0);
    // The flight meets both edges of the column window (-158 the last
    // drawn, -159 and 160 the first dropped) and the frame's end (row 199
    // drawn, row 200 dropped), so the frames below test them.
    for (const int32_t vx : {-159, -158, 160}) EXPECT_EQ(flight.vx_seen.count(vx), 1u) << vx;
    for (const int32_t vz : {99, 100}) EXPECT_EQ(flight.vz_seen.count(vz), 1u) << vz;
    expect_frames(run(), flight.presented);
}

TEST_F(Wavefly, WindowAndFrameBounds) {
    // The flight has points at vx = -159 and 160 (columns 1 and 0 of the
    // next row if drawn) and at vz = 100 (past the frame's end); none may
    // show. vx = -158 (column 2) and vz = 99 (row 199) are drawn.
    std::set<int> cols, rows;
    for (const auto* f : frames()) {
        for (int row = 0; row < 200; row++) {
            for (int col = 0; col < 320; col++) {
                if (f->screen.pixel(col, row)) {
                    cols.insert(col);
                    rows.insert(row);
                }
            }
        }
    }
    EXPECT_EQ(cols.count(0), 0u);
    EXPECT_EQ(cols.count(1), 0u);
    EXPECT_EQ(cols.count(2), 1u);
    EXPECT_EQ(rows.count(0), 0u);
    EXPECT_EQ(rows.count(199), 1u);
}

}  // namespace
