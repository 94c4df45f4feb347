// wavefly: the flight over the inverted wave grid, seen in the frames of a
// headless run.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "frames.h"
#include "machine.h"
#include "testing.h"
#include "wavefly/gamma.h"
#include "wavefly/vector.h"

using namespace pointdemos_test;
using vpc::testing::Result;

namespace {

class Wavefly : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = new Result(vpc::testing::run(wavefly::main)); }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    static const Result& run() { return *run_; }
    static std::vector<const vpc::testing::Frame*> frames() { return graphics(*run_); }

private:
    static Result* run_;
};
Result* Wavefly::run_ = nullptr;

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
    for (size_t n = 1; n < f.size(); n++) {
        ASSERT_EQ(f[n]->refresh, f[0]->refresh + n) << "frame " << n;
        EXPECT_EQ(blank(f[n]->screen), n == 52) << "frame " << n;
    }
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
    EXPECT_EQ(run().console, "");
    EXPECT_EQ(run().exit_code, 0);
    EXPECT_EQ(run().error, "");
    EXPECT_EQ(run().final_screen.kind, vpc::ScreenKind::text80x50);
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
