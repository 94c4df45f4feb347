// ringtrail: the cone of rings, its trail and its drift, seen in the frames
// of a headless run.
#include <gtest/gtest.h>

#include <algorithm>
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

using Ringtrail = ProgramRun<ringtrail::main>;

constexpr double twopi = 6.283185307179586;

// The cone as the build makes it, ring by ring: heights and positions at
// extended precision, stored as doubles; each ring's angle accumulated in
// double.
struct Cone {
    struct Point {
        double x, y, z;
    };
    std::vector<Point> points;
    std::vector<size_t> per_ring;
    std::vector<double> last_angle;

    Cone() {
        for (int ring = 1; ring <= 5; ring++) {
            const long double radius = 6 * ring;
            const double height_angle = static_cast<double>(static_cast<long double>(3.141592653589793) / ring);
            const double height = static_cast<double>(radius * static_cast<long double>(std::cos(height_angle)) - 31);
            size_t n = 0;
            double theta = 0;
            double last = 0;
            while (theta < twopi) {
                points.push_back({static_cast<double>(radius * static_cast<long double>(std::cos(theta)) + 20.0001),
                                  height,
                                  static_cast<double>(radius * static_cast<long double>(std::sin(theta)) + 0.0001)});
                n++;
                last = theta;
                theta = static_cast<double>(theta + static_cast<long double>(twopi) / (3 * static_cast<long double>(ring)));
            }
            per_ring.push_back(n);
            last_angle.push_back(last);
        }
    }

    std::vector<Point> ring5() const { return {points.end() - 16, points.end()}; }

    // Linear pixel offset of a point at angle a, before the drift.
    static int32_t offset(const Point& p, double a) {
        const long double c = std::cos(a);
        const long double s = std::sin(a);
        const int32_t y = vpc::to_int16(c * p.y - s * p.z);
        const int32_t x = vpc::to_int16(c * p.x - s * p.z);
        return (y + 100) * 320 + x + 160;
    }

    // Undrifted offset -> final colour of the points' pixels at frame angle
    // theta: each point and then its five trail steps, later writes winning.
    static std::vector<std::pair<int32_t, uint8_t>> writes(const std::vector<Point>& pts, double theta) {
        static const double steps[5] = {0.05, 0.1, 0.15, 0.2, 0.25};
        std::vector<std::pair<int32_t, uint8_t>> out;
        for (const Point& p : pts) {
            int32_t z = offset(p, theta);
            out.push_back({z, 1});
            for (int n = 0; n < 5; n++) {
                if (theta > steps[n]) z = offset(p, static_cast<double>(theta + static_cast<long double>(steps[n])));
                out.push_back({z, static_cast<uint8_t>(n + 2)});
            }
        }
        return out;
    }

    static std::map<int32_t, uint8_t> pattern(const std::vector<Point>& pts, double theta) {
        std::map<int32_t, uint8_t> out;
        for (const auto& [z, colour] : writes(pts, theta)) out[z] = colour;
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

TEST(RingtrailCone, HoldsFortySevenPointsOnFiveRings) {
    const Cone cone;
    EXPECT_EQ(cone.per_ring, (std::vector<size_t>{3, 7, 9, 12, 16}));
    EXPECT_EQ(cone.points.size(), 47u);
    // Rings 2 and 5 end one unit in the last place below 2 pi.
    EXPECT_EQ(cone.last_angle[1], std::nextafter(twopi, 0.0));
    EXPECT_EQ(cone.last_angle[4], std::nextafter(twopi, 0.0));
    // Ring 3 stands at -22 + 2^-48, the double just above -22.
    EXPECT_EQ(cone.points[3 + 7].y, -22 + std::ldexp(1.0, -48));
    EXPECT_EQ(cone.points[0].y, -37);
    EXPECT_EQ(cone.points[3].y, -31);
    EXPECT_EQ(cone.points[0].x, 26.0001);
}

TEST_F(Ringtrail, PlaysFiveHundredTwentySixFramesAndEndsInFiftyLineText) {
    const auto f = frames();
    ASSERT_EQ(f.size(), 526u);
    expect_consecutive(f);
    expect_quiet_end_in_fifty_line_text(run());
    EXPECT_TRUE(run().speaker.empty());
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
    // The outer ring is drawn last, so each pixel it writes keeps its
    // colour, and where its pattern sits in a frame gives that frame's drift.
    const auto ring = Cone().ring5();
    const auto f = frames();
    ASSERT_EQ(f.size(), 526u);
    std::vector<int32_t> drift(f.size());
    int one_less = 0;
    double theta = 0;
    for (size_t n = 0; n < f.size(); n++) {
        const auto found = drifts_matching(f[n]->screen, Cone::pattern(ring, theta), static_cast<int32_t>(n));
        ASSERT_EQ(found.size(), 1u) << "frame " << n;
        drift[n] = found[0];
        if (drift[n] == static_cast<int32_t>(2 * n) - 1) one_less++;
        theta = static_cast<double>(theta + static_cast<long double>(0.05));
    }
    EXPECT_EQ(drift[0], 0);
    EXPECT_EQ(drift[1], 2);      // the double 0.05 lies above 0.05
    EXPECT_EQ(drift[6], 11);     // the double nearest 0.3 lies below 0.3
    // A product rounded to double before the truncation would give one
    // more in these frames.
    for (const int n : {6, 7, 9, 12, 46, 189}) EXPECT_EQ(drift[n], 2 * n - 1) << "frame " << n;
    EXPECT_EQ(drift[525], 1050);
    EXPECT_EQ(one_less, 151);
}

TEST_F(Ringtrail, EveryFrameIsTheConeAtItsAngleAndDrift) {
    // All 47 points with their trails in every frame; the drift is theta * 40
    // formed exactly and truncated. No pixel ever falls outside the frame.
    const Cone cone;
    std::vector<Pixels> presented;
    int32_t lowest = 64000, highest = -1;
    for (double theta = 0; theta < 26.28; theta = static_cast<double>(theta + static_cast<long double>(0.05))) {
        const int32_t drift = vpc::to_int16(static_cast<long double>(theta) * 40);
        Pixels frame(64000, 0);
        for (const auto& [z, colour] : Cone::writes(cone.points, theta)) {
            lowest = std::min(lowest, z);
            highest = std::max(highest, z + drift);
            frame.at(static_cast<size_t>(z + drift)) = colour;
        }
        presented.push_back(std::move(frame));
    }
    ASSERT_EQ(presented.size(), 526u);
    EXPECT_GE(lowest, 20000);
    EXPECT_LT(highest, 45000);
    expect_frames(run(), presented);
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
