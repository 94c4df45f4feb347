// morphdots: the engine's maths and object transforms, the shape generators,
// the two-pass renderer and the whole script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "dos.h"
#include "dotdemo.h"
#include "engine.h"
#include "nomemory.h"
#include "nusk.h"
#include "qor.h"
#include "golden.h"
#include "rings.h"
#include "testing.h"
#include "vshapes.h"

namespace {

using namespace morphdots;
using vpc::testing::Session;

const vpc::testing::Result& script() {
    static const vpc::testing::Result result = vpc::testing::run(morphdots::main, {{"--keys", "6"}});
    return result;
}

// An empty table on a fresh machine.
class MorphdotsTable : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(p, 0, sizeof p);
        pointnum = 0;
    }
    // Runs a call that is expected to end the program; returns its exit code.
    template <class F>
    int exits(F call) {
        try {
            call();
        } catch (const vpc::ProgramExit& e) {
            return e.code;
        }
        return -1;
    }
    Session session;
};

// The script's camera and fresh frames.
class MorphdotsCamera : public MorphdotsTable {
protected:
    void SetUp() override {
        MorphdotsTable::SetUp();
        vpoint = {0, 101, 0, 0};
        nv = {0, -1, 0};
        xv = {1, 0, 0};
        zv = {0, 0, 1};
        vidmem = nusk::initgr256();
        page1 = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
        blank = static_cast<uint8_t*>(dos::farmalloc(dots3d::framebytes));
        dos::_fmemset(page1, 0, dots3d::framebytes);
        dos::_fmemset(blank, 0, dots3d::framebytes);
    }
    void add(float x, float y, float z, uint8_t color) {
        p[pointnum] = {x, y, z, 0, 0, 0, color};
        pointnum++;
    }
    // The non-zero pixels of video memory after one frame, as offset -> colour.
    std::vector<std::pair<int32_t, int>> frame() {
        plotpoints(0, pointnum);
        std::vector<std::pair<int32_t, int>> lit;
        const auto* v = reinterpret_cast<const uint8_t*>(vidmem);
        for (int32_t o = 0; o < 64000; o++) {
            if (v[o] != 0) lit.emplace_back(o, v[o]);
        }
        return lit;
    }
};

using Lit = std::vector<std::pair<int32_t, int>>;

}  // namespace

TEST(MorphdotsMaths, DotProductSumsJThenIThenKAndAdds2e8) {
    const float big = 34359738368.0f;  // 2^35: the j and i products cancel first
    const vector a{big, big, 1};
    const vector b{-big, big, 1};
    EXPECT_EQ(dotproduct(&a, &b), 1.0L + 2e-8);
    const vector zero{0, 0, 0};
    EXPECT_EQ(dotproduct(&zero, &zero), static_cast<long double>(2e-8));
    const vector down{0, -1, 0};
    const vector pv{3, 7.5f, -2};
    EXPECT_EQ(dotproduct(&down, &pv), -7.5L + 2e-8);
}

TEST(MorphdotsMaths, RecalcxGivesScreenRightWithNegativeZeros) {
    Session s;
    nv = {0, -1, 0};
    zv = {0, 0, 1};
    xv = {5, 5, 5};
    recalcx();
    EXPECT_EQ(xv.i, 1.0f);
    EXPECT_EQ(xv.j, 0.0f);
    EXPECT_EQ(xv.k, 0.0f);
    EXPECT_TRUE(std::signbit(xv.j));
    EXPECT_TRUE(std::signbit(xv.k));
}

TEST_F(MorphdotsTable, LogoPlaneAndSphereTargets) {
    makeqorplane();
    EXPECT_EQ(pointnum, 0);
    for (int k = 0; k < 1891; k++) ASSERT_EQ(p[k].tx, 0.0f) << k;
    makeqorsphere();
    ASSERT_EQ(pointnum, 1891);
    const struct {
        int k;
        float x, z;
        int color;
        float tx, ty, tz, tolerance;
    } cases[] = {
        {0, -61, -31, 2, 0, 0, -18, 1e-5f},
        {30, -61, 29, 62, 0, 0, 18, 1e-4f},
        {945, -1, -1, 32, 0, 18, 0, 1e-4f},  // in the hole of the O
        {1890, 59, 29, 62, 0, 0, 18, 1e-4f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p[c.k].x, c.x) << c.k;
        EXPECT_EQ(p[c.k].y, 0.0f) << c.k;
        EXPECT_EQ(p[c.k].z, c.z) << c.k;
        EXPECT_EQ(p[c.k].color, c.color) << c.k;
        EXPECT_NEAR(p[c.k].tx, c.tx, c.tolerance) << c.k;
        EXPECT_NEAR(p[c.k].ty, c.ty, c.tolerance) << c.k;
        EXPECT_NEAR(p[c.k].tz, c.tz, c.tolerance) << c.k;
    }
    // Every target lies on the sphere of radius 18.
    for (int k = 0; k < 1891; k++) {
        ASSERT_NEAR(std::hypot(p[k].tx, p[k].ty, p[k].tz), 18.0, 1e-4) << k;
    }
    // Both angles step in single precision: the last longitude lies 2.94e-6
    // above -pi / 2 (seen on its equator point, record 31 * 60 + 15) and the
    // last colatitude is 1.195e-6 (record 30, on the first longitude, -y).
    EXPECT_NEAR(p[31 * 60 + 15].tx / 18, 2.94e-6, 0.01e-6);
    EXPECT_NEAR(p[30].ty / -18, 1.195e-6, 0.001e-6);
}

TEST_F(MorphdotsTable, FrameLinesAndLettering) {
    makeqorplane();
    EXPECT_EQ(p[471].color, 104);   // column 15, row 6
    EXPECT_EQ(p[1421].color, 104);  // column 45, row 26
    EXPECT_EQ(p[440].color, 14);    // column 14, row 6: ramp
    EXPECT_EQ(p[1452].color, 54);   // column 46, row 26: ramp
    int left = 99, right = -1, bottom = 99, top = -1, cells = 0;
    for (int i = 0; i < 61; i++) {
        for (int j = 0; j < 31; j++) {
            const int color = p[31 * i + j].color;
            const bool frame = i >= 15 && i <= 45 && (j == 6 || j == 26);
            if (frame) {
                EXPECT_EQ(color, 104) << i << "," << j;
            } else if (color != 2 * j + 2) {
                EXPECT_EQ(color, 132 - 2 * j) << i << "," << j;
                left = std::min(left, i);
                right = std::max(right, i);
                bottom = std::min(bottom, j);
                top = std::max(top, j);
                cells++;
            }
        }
    }
    EXPECT_EQ(left, 15);
    EXPECT_EQ(right, 45);
    EXPECT_EQ(bottom, 9);
    EXPECT_EQ(top, 23);
    EXPECT_GT(cells, 200);
}

TEST_F(MorphdotsTable, SecondPlaneChangesTargetsOnly) {
    makeqorplane();
    makeqorsphere();
    std::vector<pointrec> before(p, p + 1891);
    makeqorplane2();
    EXPECT_EQ(pointnum, 1891);
    for (int k = 0; k < 1891; k++) {
        ASSERT_EQ(p[k].x, before[k].x);
        ASSERT_EQ(p[k].z, before[k].z);
        ASSERT_EQ(p[k].color, before[k].color);
    }
    EXPECT_EQ((std::vector<float>{p[0].tx, p[0].ty, p[0].tz}), (std::vector<float>{-31, 0, 10}));
    EXPECT_EQ((std::vector<float>{p[1890].tx, p[1890].ty, p[1890].tz}), (std::vector<float>{29, 0, 40}));
}

TEST_F(MorphdotsTable, SphereTargetsFillTheTableSilentlyOrEndTheProgram) {
    pointnum = 109;
    makeqorsphere();
    EXPECT_EQ(pointnum, 2000);
    EXPECT_EQ(session.console(), "");

    SetUp();
    pointnum = 110;
    EXPECT_EQ(exits([] { makeqorsphere(); }), 99);
    EXPECT_EQ(pointnum, 2000);
    EXPECT_NE(p[1999].tz, 0.0f);
    EXPECT_EQ(session.console(), "Fatal Error... too many points!");
}

TEST_F(MorphdotsTable, WaveMountain) {
    makewavemountain(80, 80, 3, 4);
    ASSERT_EQ(pointnum, 361);
    EXPECT_EQ(p[0].x, -36.0f);
    EXPECT_EQ(p[0].y, -36.0f);
    EXPECT_EQ(p[360].x, 36.0f);
    EXPECT_EQ(p[360].y, 36.0f);
    EXPECT_EQ(p[180].x, 0.0f);  // the middle: height 2 * heightval
    EXPECT_EQ(p[180].z, 6.0f);
    EXPECT_EQ(p[180].color, 1);

    makewavemountain(7, 80, 3, 4);  // 7 / 4 = 1: no column
    makewavemountain(80, 80, 0, 4);  // height 0 would divide by zero: refused
    EXPECT_EQ(pointnum, 361);

    for (int16_t density : {0, -2}) {
        pointnum = 5;
        EXPECT_EQ(exits([&] { makewavemountain(80, 80, 3, density); }), 99) << density;
        EXPECT_EQ(pointnum, 5);
    }
    EXPECT_EQ(session.console(),
              "Error! Invalid Density on Wavemountain...Error! Invalid Density on Wavemountain...");
}

// The generators no program calls, ring by ring, against a computation of
// their steps in single-precision loop variables: the sphere's colatitude
// step pi / (4 * density) ends just below pi, so (10, 2) has a ninth ring
// at the south pole; ring sizes follow trunc(density * rho * sin / 3).
TEST_F(MorphdotsTable, UncalledGeneratorsRingByRing) {
    using dots3d_test::Ring;
    const struct {
        const char* what;
        void (*make)();
        std::vector<Ring> rings;
    } cases[] = {
        {"makesphere(10, 2)", [] { makesphere(10, 2); }, dots3d_test::sphere_10_2_rings()},
        {"makesphere(12, 1)", [] { makesphere(12, 1); },
         {{2, 0, 0, 12},
          {7, 6, 6.00000048f, 8.48528099f},
          {9, -5.24536688e-07f, 12, -5.24536688e-07f},
          {7, -6, 6, -8.48528099f}}},
        // Ring i starts at the angle pi / i and lies at z = i - width / 2.
        {"makecylinder(20, 30, 5)", [] { makecylinder(20, 30, 5); },
         {{34, -20, -1.74845559e-06f, -14},
          {34, 18.0193768f, 8.67767525f, -8},
          {34, 19.4188366f, 4.78631306f, -2},
          {34, 19.7272263f, 3.29189181f, 4},
          {34, 19.8422947f, 2.50666475f, 10}}},
        {"makecylinder(8, 20, 8)", [] { makecylinder(8, 20, 8); },
         {{16, -8, -6.99382213e-07f, -9},
          {16, 5.65685415f, 5.65685415f, -6},
          {16, 7.2077508f, 3.47107005f, -3},
          {16, 7.60845232f, 2.47213602f, 0},
          {16, 7.76753473f, 1.91452527f, 3},
          {16, 7.84628201f, 1.56072259f, 6},
          {16, 7.8908906f, 1.31675673f, 9}}},
        {"makedisk(12, 3)", [] { makedisk(12, 3); },
         {{2, 0, 0, 0}, {23, 2, 3.46410179f, 0}, {23, -4.00000048f, 6.92820311f, 0}}},
    };
    for (const auto& c : cases) {
        pointnum = 3;
        c.make();
        dots3d_test::expect_rings(c.what, p, pointnum, 3, c.rings);
    }
}

// The ripple z = cos(r / 8) / ((r + 5) / (10 * heightval)) away from the
// middle, where r = 0 hides the divisor 8 and the addend 5.
TEST_F(MorphdotsTable, WaveMountainRipple) {
    makewavemountain(80, 80, 3, 4);
    ASSERT_EQ(pointnum, 361);
    const struct {
        int k;
        float x, y, z;
    } cases[] = {
        {0, -36, -36, 0.53481096f},   {180, 0, 0, 6},          {199, 4, 0, 2.92527509f},
        {220, 8, 8, 0.286771744f},    {235, 12, -8, -0.355115592f}, {272, 20, -12, -1.0322175f},
        {356, 36, 20, 0.273997664f},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(p[c.k].x, c.x) << c.k;
        EXPECT_EQ(p[c.k].y, c.y) << c.k;
        EXPECT_NEAR(p[c.k].z, c.z, 1e-6) << c.k;
    }
}

TEST_F(MorphdotsTable, SphereDiskAndCylinderShapes) {
    makesphere(10, 2);
    const int16_t sphere = pointnum;
    ASSERT_GT(sphere, 2);
    for (int k = 0; k < 2; k++) {
        EXPECT_EQ((std::vector<float>{p[k].x, p[k].y, p[k].z}), (std::vector<float>{0, 0, 10}));
    }
    EXPECT_NE(p[2].z, 10.0f);
    for (int k = 0; k < sphere; k++) {
        ASSERT_NEAR(std::hypot(p[k].x, p[k].y, p[k].z), 10.0, 1e-5) << k;
        ASSERT_EQ(p[k].color, 1);
    }

    makedisk(12, 3);
    for (int k = sphere; k < sphere + 2; k++) {
        EXPECT_EQ((std::vector<float>{p[k].x, p[k].y, p[k].z}), (std::vector<float>{0, 0, 0}));
    }
    for (int k = sphere; k < pointnum; k++) {
        ASSERT_LT(std::hypot(p[k].x, p[k].y), 12.0f) << k;
        ASSERT_EQ(p[k].z, 0.0f);
    }

    // Rings every 6 units of i (11 - 5), at z = i - 15; 2 * 17 points a ring,
    // one more where the angle's rounding falls short of a full turn.
    const int16_t first = pointnum;
    makecylinder(20, 30, 5);
    std::vector<float> levels;
    std::vector<int> sizes;
    for (int k = first; k < pointnum; k++) {
        ASSERT_NEAR(std::hypot(p[k].x, p[k].y), 20.0, 1e-5) << k;
        ASSERT_EQ(p[k].color, 50);
        if (levels.empty() || levels.back() != p[k].z) {
            levels.push_back(p[k].z);
            sizes.push_back(0);
        }
        sizes.back()++;
    }
    EXPECT_EQ(levels, (std::vector<float>{-14, -8, -2, 4, 10}));
    for (int n : sizes) EXPECT_TRUE(n == 34 || n == 35) << n;
}

TEST_F(MorphdotsTable, ArgumentsThatWouldDivideByZeroOrNeverEndAreRefused) {
    makecylinder(20, 30, 11);   // ring step 0
    makecylinder(20, 30, 40);   // negative ring step
    makecylinder(-30, 30, 5);   // angle step divisor below 1
    makesphere(10, 0);
    makesphere(-4, 2);
    makedisk(10, 0);
    makedisk(-1, 3);
    makedisk(200, 200);  // density * radius beyond 16 bits
    EXPECT_EQ(pointnum, 0);
}

TEST_F(MorphdotsTable, AppendingStopsAtTheTableEnd) {
    pointnum = 1990;
    makesphere(100, 20);
    EXPECT_EQ(pointnum, 2000);
    pointnum = 1999;
    makecylinder(20, 30000, 10);  // a 16-bit ring counter would wrap
    EXPECT_EQ(pointnum, 2000);
    makedisk(10, 3);
    makewavemountain(80, 80, 3, 4);
    EXPECT_EQ(pointnum, 2000);
}

TEST_F(MorphdotsTable, ObjectPlacementAndCountdowns) {
    for (int16_t k = 0; k < 4; k++) {
        p[k] = {static_cast<float>(k), 1, 2, 7, 8, 9, 3};
    }
    obj[1].makeobjrec(0, 4, 0, 200, 10, 0, 0, 0);
    EXPECT_EQ(p[3].x, 3.0f);
    EXPECT_EQ(p[3].y, 201.0f);
    EXPECT_EQ(p[3].z, 12.0f);
    EXPECT_EQ(p[3].tx, 7.0f);  // targets stay where they are

    // Nothing at all changes for countdowns of 0 or below.
    const objectrec saved = obj[1];
    std::vector<pointrec> before(p, p + 4);
    obj[1].translateobj(0);
    obj[1].translateobj(-3);
    obj[1].translatepoints(0);
    obj[1].translatepoints(-1);
    EXPECT_EQ(std::memcmp(&obj[1], &saved, sizeof saved), 0);
    EXPECT_EQ(std::memcmp(p, before.data(), 4 * sizeof(pointrec)), 0);

    for (int16_t n = 40; n >= 1; n--) {
        const float y = obj[1].cury;
        const float z = obj[1].curz;
        obj[1].translateobj(n);
        ASSERT_EQ(y - obj[1].cury, 5.0f) << n;
        ASSERT_EQ(z - obj[1].curz, 0.25f) << n;
    }
    EXPECT_EQ(obj[1].cury, 0.0f);
    EXPECT_EQ(obj[1].curz, 0.0f);
    EXPECT_EQ(p[3].y, 1.0f);
    EXPECT_EQ(p[3].z, 2.0f);

    obj[1].newtarg(0, 0, 20);
    for (int16_t n = 60; n >= 1; n--) obj[1].translateobj(n);
    EXPECT_EQ(obj[1].curz, 20.0f);

    for (int16_t n = 30; n >= 1; n--) obj[1].translatepoints(n);
    EXPECT_EQ((std::vector<float>{p[2].x, p[2].y, p[2].z}), (std::vector<float>{7, 8, 9}));
    EXPECT_EQ(obj[1].curz, 20.0f);  // a morph leaves the centre alone

    // Ranges with end <= start: the centre still moves, no point does.
    const std::vector<pointrec> kept(p, p + 4);
    for (int16_t start : {3, 4}) {
        obj[2].makeobjrec(start, 3, 1, 2, 3, 4, 6, 8);
        obj[2].translateobj(2);
        obj[2].translatepoints(1);
        EXPECT_EQ((std::vector<float>{obj[2].curx, obj[2].cury, obj[2].curz}), (std::vector<float>{2.5f, 4, 5.5f}));
        EXPECT_EQ(std::memcmp(p, kept.data(), 4 * sizeof(pointrec)), 0) << start;
    }
}

TEST_F(MorphdotsTable, RotationsByWholeDegrees) {
    // cos(pi / 2) in single precision: about 6.1e-17, not 0.
    const float c = static_cast<float>(std::cos(std::numbers::pi / 2));
    ASSERT_NE(c, 0.0f);
    const struct {
        bool xy;  // rotateobjxy, else rotateobjyz
        int16_t degrees;
        float from[3];
        float centre[3];
        float to[3];
    } cases[] = {
        {true, 90, {1, 0, 5}, {0, 0, 0}, {c, 1, 5}},  // +x turns toward +y
        {true, -90, {1, 0, 5}, {0, 0, 0}, {c, -1, 5}},
        {true, 90, {0, 1, 0}, {0, 0, 0}, {-1, c, 0}},
        {true, 90, {2, 10, 7}, {1, 10, 0}, {1 + c, 11, 7}},  // about the vertical line through the centre
        {false, 90, {0, 1, 0}, {0, 0, 0}, {0, c, 1}},        // +y turns toward +z
        {false, 90, {3, 0, 1}, {0, 0, 0}, {3, -1, c}},
        {false, -90, {0, 1, 0}, {0, 0, 0}, {0, c, -1}},
        // A turn of 0 still stores the offset from the centre in single
        // precision: 1e-9 - 1 is -1 there, so the point lands on 0.
        {true, 0, {1e-9f, 0, 5}, {1, 0, 0}, {0, 0, 5}},
        {false, 0, {0, 0, 1e-9f}, {0, 0, 1}, {0, 0, 0}},
    };
    for (const auto& t : cases) {
        p[0] = {t.from[0], t.from[1], t.from[2], 4, 5, 6, 1};
        obj[1].makeobjrec(0, 1, 0, 0, 0, 0, 0, 0);
        obj[1].curx = t.centre[0];
        obj[1].cury = t.centre[1];
        obj[1].curz = t.centre[2];
        if (t.xy) {
            obj[1].rotateobjxy(t.degrees);
        } else {
            obj[1].rotateobjyz(t.degrees);
        }
        EXPECT_EQ((std::vector<float>{p[0].x, p[0].y, p[0].z}), (std::vector<float>(t.to, t.to + 3)))
            << (t.xy ? "xy " : "yz ") << t.degrees << " from " << t.from[0] << "," << t.from[1] << "," << t.from[2];
        EXPECT_EQ((std::vector<float>{p[0].tx, p[0].ty, p[0].tz}), (std::vector<float>{4, 5, 6}));
    }

    // The sine and cosine are stored in single precision before use: the
    // turned point differs from one turned with their double values.
    p[0] = {0, 1, 1, 0, 0, 0, 1};
    obj[1].makeobjrec(0, 1, 0, 0, 0, 0, 0, 0);
    obj[1].rotateobjyz(2);
    const double angle = 2 * std::numbers::pi / 180;
    const float cs = static_cast<float>(std::cos(angle));
    const float sn = static_cast<float>(std::sin(angle));
    EXPECT_EQ(p[0].y, static_cast<float>(static_cast<long double>(cs) - sn));
    EXPECT_NE(p[0].y, static_cast<float>(static_cast<long double>(std::cos(angle)) - std::sin(angle)));

    // Forty turns of 9 degrees about a centre off the origin: a full turn.
    p[0] = {3, 12, 4, 0, 0, 0, 1};
    obj[1].makeobjrec(0, 1, 0, 0, 0, 0, 0, 0);
    obj[1].curx = 1;
    obj[1].cury = 10;
    obj[1].curz = 1;
    for (int n = 0; n < 40; n++) obj[1].rotateobjyz(9);
    EXPECT_EQ(p[0].x, 3.0f);
    EXPECT_NEAR(p[0].y, 12.0f, 1e-5);
    EXPECT_NEAR(p[0].z, 4.0f, 1e-5);
    // An empty range turns nothing.
    const pointrec turned = p[0];
    obj[1].makeobjrec(1, 1, 0, 0, 0, 0, 0, 0);
    obj[1].rotateobjxy(45);
    obj[1].rotateobjyz(45);
    EXPECT_EQ(std::memcmp(&p[0], &turned, sizeof turned), 0);
}

TEST_F(MorphdotsTable, MovesAreRoundedToSingleBeforeTheyAreAdded) {
    // A step of 1/3 is stored as 0.33333334; added to 0.5 that gives
    // 0.83333337, not the single nearest 5/6.
    const float step = static_cast<float>(1.0L / 3);
    const float moved = static_cast<float>(0.5L + step);
    ASSERT_NE(moved, static_cast<float>(5.0L / 6));

    p[0] = {0.5f, 0.5f, 0.5f, 1.5f, 1.5f, 1.5f, 1};
    obj[1].makeobjrec(0, 1, 0, 0, 0, 1, 1, 1);
    obj[1].translateobj(3);
    EXPECT_EQ(obj[1].curx, step);
    EXPECT_EQ((std::vector<float>{p[0].x, p[0].y, p[0].z}), (std::vector<float>{moved, moved, moved}));

    p[0] = {0.5f, 0.5f, 0.5f, 1.5f, 1.5f, 1.5f, 1};
    obj[1].translatepoints(3);
    EXPECT_EQ((std::vector<float>{p[0].x, p[0].y, p[0].z}), (std::vector<float>{moved, moved, moved}));
}

TEST_F(MorphdotsCamera, WhereSinglePointsLand) {
    // offset -1: not drawn. Points at y = 1 have depth exactly 1 and points at
    // y = 100 depth 0.01 rounded to single (just under 0.01).
    const struct {
        const char* what;
        float x, y, z;
        int color;
        int32_t offset;
        int shown;
    } cases[] = {
        {"origin, depth 1.01", 0, 0, 0, 7, 32160, 7},
        {"9.90 and 19.80 truncated", 10, 0, 20, 7, 26089, 7},
        {"the addend lifts -3 exactly to just above it", -6, -99, -6, 200, 102 * 320 + 158, 51},
        {"depth rounded to single before dividing", -1, 100, 0, 7, 100 * 320 + 60, 7},
        {"column 2 (x -159 gives -158.99..)", -159, 1, 0, 7, 100 * 320 + 2, 7},
        {"column 1", -160, 1, 0, 7, -1, 0},
        {"column 319", 159, 1, 0, 7, 100 * 320 + 319, 7},
        {"column 320", 160, 1, 0, 7, -1, 0},
        {"row 0", 0, 1, 100, 7, 160, 7},
        {"row 199 (z -100 gives -99.99..)", 0, 1, -100, 7, 199 * 320 + 160, 7},
        {"row -1", 0, 1, 101, 7, -1, 0},
        {"row 200", 0, 1, -101, 7, -1, 0},
        {"column quotient 65,600 wraps to 64", 656, 100, 0, 7, 100 * 320 + 224, 7},
        {"row quotient 65,600 wraps to 64", 0, 100, 656, 7, 36 * 320 + 160, 7},
        {"behind the viewer", 0, 102, 0, 7, -1, 0},
        {"level with the viewer, straight ahead: column offset 299", 0, 101, 0, 7, -1, 0},
        // pv.j is 1e-8 in single, and the addend leaves a depth near 1e-10:
        // offsets of about -1e-8 give quotients just under 100.
        {"level with the viewer, just off the line of sight", -2e-8f, 101, -2e-8f, 9, 1 * 320 + 259, 9},
    };
    for (const auto& c : cases) {
        pointnum = 0;
        add(c.x, c.y, c.z, static_cast<uint8_t>(c.color));
        const Lit lit = frame();
        if (c.offset < 0) {
            EXPECT_TRUE(lit.empty()) << c.what;
        } else {
            EXPECT_EQ(lit, (Lit{{c.offset, c.shown}})) << c.what;
        }
    }
}

TEST_F(MorphdotsCamera, FarPassDarkensAndNearPassWins) {
    const struct {
        int color;
        float y;
        int shown;
    } cases[] = {
        {40, -10, 25},
        {40, -0.5f, 39},
        {10, -10, 2},
        {40, -0.001f, 39},
        {40, -1e-6f, 39},  // 39.9999985: summed in single it would round to 40
        {40, 0, 40},
        {1, -0.001f, 2},
    };
    for (const auto& c : cases) {
        pointnum = 0;
        add(0, c.y, 0, static_cast<uint8_t>(c.color));
        EXPECT_EQ(frame(), (Lit{{32160, c.shown}})) << c.color << " at " << c.y;
    }
    // One pixel: the near point shows over the far one whatever the order;
    // within a pass the higher index shows.
    pointnum = 0;
    add(0, 0, 0, 7);
    add(0, -50, 0, 60);
    EXPECT_EQ(frame(), (Lit{{32160, 7}}));
    pointnum = 0;
    add(0, 0, 0, 7);
    add(0, 50, 0, 8);
    EXPECT_EQ(frame(), (Lit{{32160, 8}}));
}

TEST_F(MorphdotsCamera, PartialRangeAccumulatesWithoutPresenting) {
    add(0, 0, 0, 7);
    add(10, 0, 20, 8);
    plotpoints(0, 1);
    const auto* v = reinterpret_cast<const uint8_t*>(vidmem);
    EXPECT_TRUE(std::all_of(v, v + 64000, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(page1[32160], 7);
    plotpoints(1, 2);
    EXPECT_EQ(v[32160], 7);
    EXPECT_EQ(v[26089], 8);
    EXPECT_EQ(page1[32160], 0);
    plotpoints(2, 2);  // an empty range that ends at pointnum still presents
    EXPECT_EQ(v[32160], 0);
}

TEST(MorphdotsScript, OneHundredSixtyFramesWithThePauseAfterTheFortieth) {
    const auto& r = script();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    EXPECT_EQ(r.video_block_writes, 160u);
    std::vector<const vpc::testing::Frame*> shown;
    for (const auto& f : r.frames) {
        if (f.screen.kind == vpc::ScreenKind::graphics13) shown.push_back(&f);
    }
    // Frames 1 to 19 are one black picture; the 141 after it all differ.
    ASSERT_EQ(shown.size(), 142u);
    const auto& first = shown[0]->screen.pixels;
    EXPECT_TRUE(std::all_of(first.begin(), first.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(shown[1]->refresh - shown[0]->refresh, 19u);
    // shown[21] is frame 40 and shown[22] frame 41: 1.5 s apart.
    for (size_t n = 2; n < shown.size(); n++) {
        const uint64_t gap = shown[n]->refresh - shown[n - 1]->refresh;
        if (n == 22) {
            EXPECT_GE(gap, 105u);
            EXPECT_LE(gap, 107u);
        } else {
            EXPECT_EQ(gap, 1u) << n;
        }
    }
}

TEST(MorphdotsScript, PaletteOfGreyAndBlueRamps) {
    const auto& pal = script().frames.back().screen.kind == vpc::ScreenKind::graphics13
                          ? script().frames.back().screen.palette
                          : script().frames[script().frames.size() - 2].screen.palette;
    auto entry = [&](int n) { return std::vector<int>{pal[3 * n], pal[3 * n + 1], pal[3 * n + 2]}; };
    EXPECT_EQ(entry(1), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(entry(62), (std::vector<int>{62, 62, 62}));
    EXPECT_EQ(entry(63), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(entry(124), (std::vector<int>{0, 0, 62}));
    const auto bios = vpc::Vga::default_palette_13h();
    for (int n : {0, 125, 200, 255}) {
        EXPECT_EQ(entry(n), (std::vector<int>{bios[3 * n], bios[3 * n + 1], bios[3 * n + 2]})) << n;
    }
}

TEST(MorphdotsScript, ClosingLineWith1891) {
    const auto& r = script();
    ASSERT_EQ(r.speaker.size(), 2u);
    EXPECT_EQ(r.speaker[0].hz, 1000);
    EXPECT_EQ(r.speaker[1].time_ns - r.speaker[0].time_ns, 20'000'000);
    EXPECT_EQ(r.keys_waiting, 0);
    EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x50);
    EXPECT_EQ(r.console,
              "\x1b[1;32m1891\x1b[0m points per frame...    Coded magnificently by \x1b[1m\xAE\x1b[0m\xAE"
              "\x1b[30;1m\xF3\x1b[35mD\x92LN\x1b[30m\xF2\x1b[0m\xAF\x1b[1m\xAF\x1b[0m");
}

TEST(MorphdotsScript, FrameThatCannotBeObtainedStopsInTextMode) {
    const auto r = vpc::testing::run(morphdots::main, {{"--mem", "100"}});
    EXPECT_EQ(r.exit_code, nomemory::exit_code) << r.error;
    EXPECT_EQ(r.video_block_writes, 0u);
    EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x25);
}

TEST(MorphdotsScript, KeyPressedDuringTheAnimationEndsTheFinalWaitAtOnce) {
    const auto r = vpc::testing::run(morphdots::main, {{"--keys", "0.2"}});
    ASSERT_EQ(r.exit_code, 0) << r.error;
    EXPECT_EQ(r.video_block_writes, 160u);  // the key read no earlier than the end
    EXPECT_EQ(r.keys_waiting, 0);
    ASSERT_EQ(r.speaker.size(), 2u);
    const int64_t text_ns = vpc::refresh_time_ns(r.frames.back().refresh);
    EXPECT_EQ(r.frames.back().screen.kind, vpc::ScreenKind::text80x50);
    EXPECT_LT(text_ns - r.speaker[1].time_ns, 30'000'000);
}

TEST(MorphdotsScript, EveryFrameAsRecorded) {
    // Pinned from a run that matched, pixel for pixel, a separate computation
    // of the script from its steps; any change of a rounding point, a summation
    // order, a window test, a palette entry or a pause moves some frame.
    EXPECT_TRUE(golden::matches(script(), "morphdots"));
}
