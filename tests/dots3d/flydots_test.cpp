// flydots: its engine build, the point set its main builds, the renderer's
// window and frame tests, and whole headless runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "dotdemo.h"
#include "dos.h"
#include "flydots/engine.h"
#include "flydots/gamma.h"
#include "nomemory.h"
#include "nusk.h"
#include "golden.h"
#include "rings.h"
#include "testing.h"

namespace {

using vpc::testing::Session;

// The whole program, run once headless with one key at 5 s.
const vpc::testing::Result& flight() {
    static const vpc::testing::Result result = vpc::testing::run(flydots::main, {{"--keys", "5"}});
    return result;
}

// The point table and camera as main leaves them (main runs to its end on
// an in-process machine; auto-key ends its final wait).
class FlydotsBuilt : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(flydots::main(), 0); }
    Session session;
};

// A camera and fresh frames for hand-made points: viewer (0, 100, 0), so a
// point at y = 0 has depth 1 and projects to (x, z) itself.
class FlydotsCamera : public ::testing::Test {
protected:
    void SetUp() override {
        using namespace flydots;
        vidmem = nusk::initgr256();
        page1 = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
        blank = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
        dos::_fmemset(page1, 0, dots3d::framebytes);
        dos::_fmemset(blank, 0, dots3d::framebytes);
        nv = {0, -1, 0};
        xv = {1, 0, 0};
        zv = {0, 0, 1};
        vpoint = {0, 100, 0, 0};
        pointnum = 0;
    }
    void add(float x, float y, float z, uint8_t color) { flydots::p[flydots::pointnum++] = {x, y, z, color}; }
    // Offsets of the non-zero bytes of video memory after one frame.
    std::vector<int32_t> frame() {
        flydots::plotpoints(0, flydots::pointnum);
        std::vector<int32_t> lit;
        const auto* v = reinterpret_cast<const uint8_t*>(flydots::vidmem);
        for (int32_t o = 0; o < 64000; o++) {
            if (v[o] != 0) lit.push_back(o);
        }
        return lit;
    }
    Session session;
};

}  // namespace

TEST(FlydotsMaths, DotProductSumsJThenIThenKWithoutAddend) {
    const float big = 34359738368.0f;  // 2^35
    const dots3d::vector a{big, big, 1};
    const dots3d::vector b{-big, big, 1};
    EXPECT_EQ(flydots::dotproduct(&a, &b), 1.0L);
    const dots3d::vector zero{0, 0, 0};
    EXPECT_EQ(flydots::dotproduct(&zero, &zero), 0.0L);
    const dots3d::vector nv{0, -1, 0};
    const dots3d::vector pv{3, 7.5f, -2};
    EXPECT_EQ(flydots::dotproduct(&nv, &pv), -7.5L);
}

TEST(FlydotsMaths, LengthsComeBackFromTheDoubleSquareRoot) {
    EXPECT_EQ(flydots::pythag3d(0, 0, 0), 0.0);
    EXPECT_EQ(flydots::pythag2d(3, 4), 5.0);
    EXPECT_EQ(flydots::pythag3d(0, 101, 0), 101.0);
    // Not rounded to single precision on the way back.
    EXPECT_EQ(flydots::pythag2d(4, 4), std::sqrt(32.0));
    EXPECT_NE(flydots::pythag2d(4, 4), static_cast<double>(static_cast<float>(std::sqrt(32.0))));
}

TEST_F(FlydotsBuilt, SphereHasFifteenRingsOf272PointsWithTheirColours) {
    using flydots::p;
    ASSERT_EQ(flydots::pointnum, 1872);
    std::vector<int> sizes;
    std::vector<int> colours;
    for (int i = 0; i < 272; i++) {
        if (i == 0 || p[i].z != p[i - 1].z) {
            sizes.push_back(0);
            colours.push_back(p[i].color);
        }
        sizes.back()++;
        EXPECT_EQ(p[i].color, colours.back()) << i;
    }
    EXPECT_EQ(sizes, (std::vector<int>{2, 7, 13, 16, 20, 25, 26, 28, 28, 26, 25, 20, 16, 13, 7}));
    EXPECT_EQ(colours, (std::vector<int>{50, 49, 49, 48, 46, 45, 43, 41, 38, 36, 35, 33, 31, 30, 30}));
    // The first ring is two points at the top pole.
    for (int i = 0; i < 2; i++) {
        EXPECT_EQ(p[i].x, 0.0f);
        EXPECT_EQ(p[i].y, 0.0f);
        EXPECT_EQ(p[i].z, 82.0f);
    }
    // Sixth and eleventh rings: z stored exactly on 77 and 67.
    EXPECT_EQ(p[2 + 7 + 13 + 16 + 20].z, 77.0f);
    EXPECT_EQ(p[2 + 7 + 13 + 16 + 20 + 25 + 26 + 28 + 28 + 26].z, 67.0f);
}

TEST_F(FlydotsBuilt, GridHeightsAndColours) {
    using flydots::p;
    auto at = [](int i, int j) -> const flydots::pointrec& { return p[272 + 40 * (i - 1) + (j - 1)]; };
    EXPECT_EQ(at(1, 1).x, -76.0f);
    EXPECT_EQ(at(40, 40).y, 80.0f);
    const struct {
        int i, j;
        float z;
    } cases[] = {
        {20, 20, 80}, {21, 20, 39}, {19, 20, 39}, {20, 21, 39}, {20, 19, 39}, {21, 21, 28}, {19, 19, 28},
        {22, 20, 16}, {20, 18, 16}, {22, 21, 12}, {21, 22, 12}, {18, 19, 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(at(c.i, c.j).z, c.z) << c.i << "," << c.j;
        EXPECT_EQ(at(c.i, c.j).color, static_cast<int>(c.z) + 15) << c.i << "," << c.j;
    }
    float lowest = 1000;
    float highest = -1000;
    for (int k = 272; k < 1872; k++) {
        EXPECT_EQ(p[k].z, std::trunc(p[k].z)) << k;
        EXPECT_NE(p[k].color, 1) << k;
        EXPECT_EQ(p[k].color, static_cast<int>(p[k].z) + 15) << k;
        lowest = std::min(lowest, p[k].z);
        highest = std::max(highest, p[k].z);
    }
    EXPECT_EQ(lowest, -13.0f);
    EXPECT_EQ(highest, 80.0f);
}

TEST_F(FlydotsBuilt, FirstFrameHasEveryPointOnScreenAndTheLastFiveAreBlack) {
    using namespace flydots;
    // Presented into a plain block: each single-point frame is one write.
    vidmem = static_cast<int8_t*>(dos::farmalloc(dots3d::framebytes));
    page1 = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
    blank = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
    dos::_fmemset(page1, 0, dots3d::framebytes);
    dos::_fmemset(blank, 0, dots3d::framebytes);
    auto black = [&] { return std::memcmp(vidmem, blank, dots3d::framebytes) == 0; };
    vpoint.y = 400;
    for (int16_t i = 0; i < pointnum; i++) {
        plotpoints(i, static_cast<int16_t>(i + 1));
        ASSERT_FALSE(black()) << "point " << i;
    }
    vpoint.y = -14;
    plotpoints(0, pointnum);
    EXPECT_FALSE(black());
    for (float y = -20; y >= -44; y -= 6) {
        vpoint.y = y;
        plotpoints(0, pointnum);
        EXPECT_TRUE(black()) << y;
    }
}

TEST_F(FlydotsCamera, WhereSinglePointsLand) {
    // offset -1: not drawn. Points at y = 0 have depth 1 and project to
    // (x, z) itself; points at y = 99 have depth 0.01 rounded to single.
    const struct {
        const char* what;
        float x, y, z;
        int32_t offset;
    } cases[] = {
        {"vx -158: column 2", -158, 0, 0, 100 * 320 + 2},
        {"vx 159: column 319", 159, 0, 0, 100 * 320 + 319},
        {"vx -159", -159, 0, 0, -1},
        {"vx 160", 160, 0, 0, -1},
        {"vz 100: row 0", 0, 0, 100, 160},
        {"vz -99: row 199", 0, 0, -99, 199 * 320 + 160},
        {"vz 101", 0, 0, 101, -1},
        {"vz -100", 0, 0, -100, -1},
        {"top left corner", -158, 0, 100, 2},
        {"last byte", 159, 0, -99, 63999},
        {"column quotient 65,600 wraps to 64", 656, 99, 0, 100 * 320 + 224},
        {"row quotient 65,600 wraps to 64", 0, 99, 656, 36 * 320 + 160},
        {"level with the viewer", 0, 100, 0, -1},
        {"behind the viewer", 0, 150, 0, -1},
    };
    for (const auto& c : cases) {
        flydots::pointnum = 0;
        add(c.x, c.y, c.z, 7);
        const auto lit = frame();
        if (c.offset >= 0) {
            EXPECT_EQ(lit, std::vector<int32_t>{c.offset}) << c.what;
        } else {
            EXPECT_TRUE(lit.empty()) << c.what;
        }
    }
}

TEST_F(FlydotsCamera, LaterEntryWinsAPixelAndTheFrameIsClearedAfterwards) {
    add(10, 0, 10, 30);
    add(20, -100, 20, 40);  // twice as deep, twice as far out: the same pixel
    EXPECT_EQ(frame(), std::vector<int32_t>{90 * 320 + 170});
    EXPECT_EQ(reinterpret_cast<uint8_t*>(flydots::vidmem)[90 * 320 + 170], 40);
    for (int32_t o = 0; o < 64000; o++) ASSERT_EQ(flydots::page1[o], 0) << o;
    flydots::pointnum = 0;
    EXPECT_TRUE(frame().empty());  // an empty range still presents
}

TEST(FlydotsShapes, TheEarlierFormsOfTheGenerators) {
    Session s;
    using flydots::p;
    using flydots::pointnum;
    pointnum = 0;
    flydots::makewavemountain(160, 160, 40, 4);
    ASSERT_EQ(pointnum, 1600);
    for (int i = 1; i <= 40; i++) {
        for (int j = 1; j <= 40; j++) {
            const auto& q = p[40 * (i - 1) + (j - 1)];
            ASSERT_EQ(q.x, 4.0f * i - 80);
            ASSERT_EQ(q.y, 4.0f * j - 80);
            ASSERT_EQ(q.color, 1);
        }
    }
    // Uneven spacing where density does not divide 16 * i: 16 / 3 = 5, 32 / 3 = 10.
    pointnum = 0;
    flydots::makewavemountain(6, 6, 1, 3);
    ASSERT_EQ(pointnum, 4);
    EXPECT_EQ(p[0].x, 5.0f - 3);
    EXPECT_EQ(p[3].x, 10.0f - 3);

    pointnum = 0;
    flydots::makedisk(10, 3);
    ASSERT_GT(pointnum, 2);
    EXPECT_EQ(p[0].x, 10.0f);
    EXPECT_EQ(p[0].y, 0.0f);
    EXPECT_NEAR(p[1].x, -10.0f, 1e-5);
    EXPECT_NEAR(p[1].y, 0.0f, 1e-5);
    for (int k = 0; k < pointnum; k++) ASSERT_NEAR(std::hypot(p[k].x, p[k].y), 10.0, 1e-5) << k;

    pointnum = 0;
    flydots::makesphere(10, 2);
    ASSERT_GT(pointnum, 2);
    EXPECT_EQ(p[1].z, 10.0f);
    EXPECT_NE(p[2].z, 10.0f);

    // Density 0 would divide by zero: refused. The table's end stops a shape.
    pointnum = 0;
    flydots::makewavemountain(160, 160, 40, 0);
    EXPECT_EQ(pointnum, 0);
    pointnum = 3000;
    flydots::makewavemountain(160, 160, 40, 1);
    EXPECT_EQ(pointnum, 3600);
}

// The generators flydots carries and does not call, against a computation of
// their steps: the sphere ring by ring, every disk ring on the full radius,
// and the grid's ripple (heights not truncated) away from its middle.
TEST(FlydotsShapes, UncalledGeneratorsRingByRingAndTheRipple) {
    Session s;
    using dots3d_test::Ring;
    using flydots::p;
    using flydots::pointnum;
    pointnum = 0;
    flydots::makesphere(10, 2);
    dots3d_test::expect_rings("makesphere(10, 2)", p, pointnum, 0, dots3d_test::sphere_10_2_rings());
    pointnum = 0;
    flydots::makedisk(10, 3);
    dots3d_test::expect_rings("makedisk(10, 3)", p, pointnum, 0,
                              {{2, 10, 0, 0}, {19, 4.99999952f, 8.66025448f, 0}, {19, -5.00000048f, 8.66025352f, 0}});

    pointnum = 0;
    flydots::makewavemountain(160, 160, 40, 4);
    ASSERT_EQ(pointnum, 1600);
    const struct {
        int k;
        float z;
    } heights[] = {
        {0, 2.29676461f},     {410, 7.13081264f},  {779, 80},           {819, 39.0036697f},
        {861, 3.82362342f},   {897, -4.73487473f}, {976, -13.7629004f}, {1144, 3.65330219f},
    };
    for (const auto& h : heights) EXPECT_NEAR(p[h.k].z, h.z, 1e-5) << h.k;
}

TEST(FlydotsProgram, SeventyFiveFramesWithOnePauseAfterTheFirst) {
    const auto& r = flight();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    EXPECT_EQ(r.video_block_writes, 75u);
    std::vector<uint64_t> shown;
    for (const auto& f : r.frames) {
        if (f.screen.kind == vpc::ScreenKind::graphics13) shown.push_back(f.refresh);
    }
    // The five black frames at the end are one picture: 71 different ones.
    ASSERT_EQ(shown.size(), 71u);
    EXPECT_GE(shown[1] - shown[0], 35u);  // 500 ms at 70.086 Hz
    EXPECT_LE(shown[1] - shown[0], 37u);
    for (size_t n = 2; n < shown.size(); n++) EXPECT_EQ(shown[n] - shown[n - 1], 1u) << n;
    const auto& last = r.frames[r.frames.size() - 2].screen;
    ASSERT_EQ(last.kind, vpc::ScreenKind::graphics13);
    EXPECT_TRUE(std::all_of(last.pixels.begin(), last.pixels.end(), [](uint8_t b) { return b == 0; }));
}

TEST(FlydotsProgram, PaletteOfTwoBlueRamps) {
    const auto& r = flight();
    const auto& pal = r.frames.front().screen.kind == vpc::ScreenKind::graphics13
                          ? r.frames.front().screen.palette
                          : r.frames[1].screen.palette;
    auto entry = [&](int n) { return std::vector<int>{pal[3 * n], pal[3 * n + 1], pal[3 * n + 2]}; };
    EXPECT_EQ(entry(1), (std::vector<int>{0, 10, 60}));
    EXPECT_EQ(entry(2), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(entry(63), (std::vector<int>{0, 0, 62}));
    EXPECT_EQ(entry(64), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(entry(95), (std::vector<int>{0, 0, 32}));
    EXPECT_EQ(entry(125), (std::vector<int>{0, 0, 62}));
    const auto bios = vpc::Vga::default_palette_13h();
    for (int n : {0, 126, 200, 255}) {
        EXPECT_EQ(entry(n), (std::vector<int>{bios[3 * n], bios[3 * n + 1], bios[3 * n + 2]})) << n;
    }
}

TEST(FlydotsProgram, ClosingSequence) {
    const auto& r = flight();
    ASSERT_EQ(r.speaker.size(), 2u);
    EXPECT_EQ(r.speaker[0].hz, 1000);
    EXPECT_EQ(r.speaker[1].hz, 0);
    EXPECT_EQ(r.speaker[1].time_ns - r.speaker[0].time_ns, 20'000'000);
    EXPECT_EQ(r.keys_waiting, 0);
    EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x50);
    // Text appears only after the key at 5 s.
    EXPECT_GE(vpc::refresh_time_ns(r.frames.back().refresh), 5'000'000'000);
    const std::string line =
        "\x1b[1;32m1872\x1b[0m points per frame...    Coded magnificently by \x1b[1m\xAE\x1b[0m\xAE"
        "\x1b[30;1m\xF3\x1b[35mD\x92LN\x1b[30m\xF2\x1b[0m\xAF\x1b[1m\xAF\x1b[0m";
    EXPECT_EQ(r.console, line);
}

TEST(FlydotsProgram, FrameThatCannotBeObtainedStopsInTextMode) {
    // 60 KB holds no frame, 100 KB only the first.
    for (const char* kb : {"60", "100"}) {
        const auto r = vpc::testing::run(flydots::main, {{"--mem", kb}});
        EXPECT_EQ(r.exit_code, nomemory::exit_code) << kb << ": " << r.error;
        EXPECT_EQ(r.video_block_writes, 0u) << kb;
        EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x25) << kb;
        EXPECT_EQ(r.console, "Not enough memory for the off-screen frames (64,000 bytes each).\n") << kb;
        EXPECT_TRUE(r.speaker.empty()) << kb;
    }
}

TEST(FlydotsProgram, EveryFrameAsRecorded) {
    // Pinned from a run that matched, pixel for pixel, a separate computation
    // of the flight from its steps; any change of a rounding point, a summation
    // order, a window test, a palette entry or a pause moves some frame.
    EXPECT_TRUE(golden::matches(flight(), "flydots"));
}
