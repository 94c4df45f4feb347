// ringtrail: the cone of rings, its trail and its drift, seen in the frames
// of a headless run.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "arith.h"
#include "beta1.h"
#include "frames.h"
#include "testing.h"
#include "vga.h"

using namespace pointdemos_test;
using vpc::testing::Result;

namespace {

class Ringtrail : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = new Result(vpc::testing::run(ringtrail::main)); }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    static const Result& run() { return *run_; }
    static std::vector<const vpc::testing::Frame*> frames() { return graphics(*run_); }

private:
    static Result* run_;
};
Result* Ringtrail::run_ = nullptr;

// The outer ring (radius 30, 16 points) as the program builds it: it is
// drawn last, so each pixel it writes keeps its colour, and where its
// pattern sits in a frame gives that frame's drift.
struct Ring5 {
    struct Point {
        double x, y, z;
    };
    std::vector<Point> points;
    std::vector<double> angles;

    Ring5() {
        const double twopi = 6.283185307179586;
        const double height = static_cast<double>(30 * static_cast<long double>(std::cos(
                                                            static_cast<double>(static_cast<long double>(3.141592653589793) / 5))) -
                                                  31);
        double theta = 0;
        while (theta < twopi) {
            angles.push_back(theta);
            points.push_back({static_cast<double>(30 * static_cast<long double>(std::cos(theta)) + 20.0001),
                              height,
                              static_cast<double>(30 * static_cast<long double>(std::sin(theta)) + 0.0001)});
            theta = static_cast<double>(theta + static_cast<long double>(twopi) / 15);
        }
    }

    static int32_t offset(const Point& p, double a) {
        const long double c = std::cos(a);
        const long double s = std::sin(a);
        const int32_t y = vpc::to_int16(c * p.y - s * p.z);
        const int32_t x = vpc::to_int16(c * p.x - s * p.z);
        return (y + 100) * 320 + x + 160;
    }

    // Undrifted offset -> final colour of the ring's pixels at frame angle theta.
    std::map<int32_t, uint8_t> pattern(double theta) const {
        static const double steps[5] = {0.05, 0.1, 0.15, 0.2, 0.25};
        std::map<int32_t, uint8_t> out;
        for (const Point& p : points) {
            int32_t z = offset(p, theta);
            out[z] = 1;
            for (int n = 0; n < 5; n++) {
                if (theta > steps[n]) z = offset(p, static_cast<double>(theta + static_cast<long double>(steps[n])));
                out[z] = static_cast<uint8_t>(n + 2);
            }
        }
        return out;
    }
};

// The drifts at which the ring's pattern matches the frame, among those
// near twice the frame number.
std::vector<int32_t> drifts_matching(const vpc::Screen& s, const std::map<int32_t, uint8_t>& pattern,
                                     int32_t frame) {
    std::vector<int32_t> out;
    for (int32_t d = 2 * frame - 4; d <= 2 * frame + 3; d++) {
        bool all = true;
        for (const auto& [z, colour] : pattern) {
            const int32_t at = z + d;
            if (at < 0 || at >= 64000 || s.pixels[at] != colour) {
                all = false;
                break;
            }
        }
        if (all) out.push_back(d);
    }
    return out;
}

TEST_F(Ringtrail, PlaysFiveHundredTwentySixFramesAndEndsInFiftyLineText) {
    const auto f = frames();
    ASSERT_EQ(f.size(), 526u);
    for (size_t n = 1; n < f.size(); n++) {
        ASSERT_EQ(f[n]->refresh, f[0]->refresh + n) << "frame " << n;
    }
    EXPECT_EQ(run().exit_code, 0);
    EXPECT_EQ(run().error, "");
    EXPECT_EQ(run().console, "");
    EXPECT_TRUE(run().speaker.empty());
    EXPECT_EQ(run().final_screen.kind, vpc::ScreenKind::text80x50);
    EXPECT_EQ(run().frames.back().screen.kind, vpc::ScreenKind::text80x50);
}

TEST_F(Ringtrail, FrameZeroShowsTheFiveRingsFoldedOntoTheirPoints) {
    const vpc::Screen& s = frames().front()->screen;
    std::set<int> rows;
    for (int row = 0; row < 200; row++) {
        for (int col = 0; col < 320; col++) {
            const uint8_t v = s.pixel(col, row);
            if (v == 0) continue;
            rows.insert(row);
            // No step is projected yet: every trail step lands on its point.
            EXPECT_EQ(v, 6) << col << "," << row;
        }
    }
    // Ring 3 lies at -22 + 2^-48, so on row 79 rather than 78.
    EXPECT_EQ(rows, (std::set<int>{63, 69, 79, 86, 94}));
    // The first point of ring 1 (26.0001, -37, 0.0001): offset 20,346.
    EXPECT_EQ(s.pixel(186, 63), 6);
    EXPECT_EQ(s.pixels[20346], 6);
}

TEST_F(Ringtrail, TrailUnfoldsOverTheFirstFrames) {
    const auto f = frames();
    // Colours present: frame 2 projects step 1 (colour 2 lands on it and
    // step 5 overwrites it: 1 and 6 show), frame 5 steps 1 to 4, frame 6 all.
    const auto colours = [&](size_t n) {
        std::set<int> c;
        for (const uint8_t v : f[n]->screen.pixels) {
            if (v) c.insert(v);
        }
        return c;
    };
    EXPECT_EQ(colours(1), (std::set<int>{6}));
    EXPECT_EQ(colours(2), (std::set<int>{1, 6}));
    EXPECT_EQ(colours(5), (std::set<int>{1, 2, 3, 4, 6}));
    EXPECT_EQ(colours(6), (std::set<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(Ringtrail, DriftIsTheExactProductOfThetaAndForty) {
    const Ring5 ring;
    // The 16th point lies one unit in the last place below 2 pi.
    ASSERT_EQ(ring.angles.size(), 16u);
    EXPECT_EQ(ring.angles.back(), std::nextafter(6.283185307179586, 0.0));

    const auto f = frames();
    ASSERT_EQ(f.size(), 526u);
    std::vector<int32_t> drift(f.size());
    int one_less = 0;
    double theta = 0;
    for (size_t n = 0; n < f.size(); n++) {
        const auto found = drifts_matching(f[n]->screen, ring.pattern(theta), static_cast<int32_t>(n));
        ASSERT_EQ(found.size(), 1u) << "frame " << n;
        drift[n] = found[0];
        if (drift[n] == static_cast<int32_t>(2 * n) - 1) one_less++;
        theta = static_cast<double>(theta + static_cast<long double>(0.05));
    }
    EXPECT_EQ(drift[0], 0);
    EXPECT_EQ(drift[1], 2);      // the double 0.05 lies above 0.05
    EXPECT_EQ(drift[6], 11);     // the double nearest 0.3 lies below 0.3
    EXPECT_EQ(drift[7], 13);     // a product rounded to double would give 14
    EXPECT_EQ(drift[525], 1050);
    EXPECT_EQ(one_less, 151);
}

TEST_F(Ringtrail, PaletteHasSixBluesOverGreensAndGreys) {
    const vpc::Screen& s = frames().back()->screen;
    const auto bios = vpc::Vga::default_palette_13h();
    EXPECT_EQ(entry(s, 0), (std::vector<uint8_t>{bios[0], bios[1], bios[2]}));
    for (int e = 1; e <= 6; e++) {
        EXPECT_EQ(entry(s, e), (std::vector<uint8_t>{0, 10, static_cast<uint8_t>(70 - 10 * e)})) << e;
    }
    for (int e = 7; e <= 25; e++) {
        EXPECT_EQ(entry(s, e), (std::vector<uint8_t>{0, static_cast<uint8_t>(2 * e + 10), 0})) << e;
    }
    for (int e = 26; e <= 68; e++) {
        const auto g = static_cast<uint8_t>(e - 6);
        EXPECT_EQ(entry(s, e), (std::vector<uint8_t>{g, g, g})) << e;
    }
    for (int e = 69; e < 256; e++) {
        EXPECT_EQ(entry(s, e), (std::vector<uint8_t>{bios[e * 3], bios[e * 3 + 1], bios[e * 3 + 2]})) << e;
    }
}

TEST(RingtrailKeys, KeyDuringTheAnimationWaitsAndEndsTheFinalWait) {
    // No auto-key: only the key pressed at 1 s can end the run.
    const Result r = vpc::testing::run(ringtrail::main, {{"--keys", "1", "--auto-key", "0"}});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.error, "");
    const auto f = graphics(r);
    // The waiting key ends the wait at once: the text mode replaces the
    // last frame before a display refresh shows it.
    ASSERT_EQ(f.size(), 525u);
    EXPECT_EQ(r.keys_waiting, 0);
    EXPECT_EQ(r.frames.back().screen.kind, vpc::ScreenKind::text80x50);
    EXPECT_EQ(r.frames.back().refresh, f.back()->refresh + 1);
}

}  // namespace
