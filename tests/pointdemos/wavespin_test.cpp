// wavespin: the tilting and spinning wave grid, seen in the frames of a
// headless run.
#include <gtest/gtest.h>

#include <cmath>

#include "beta.h"
#include "frames.h"
#include "testing.h"
#include "vga.h"

using namespace pointdemos_test;
using vpc::testing::Result;

namespace {

class Wavespin : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = new Result(vpc::testing::run(wavespin::main)); }
    static void TearDownTestSuite() {
        delete run_;
        run_ = nullptr;
    }
    static const Result& run() { return *run_; }
    static std::vector<const vpc::testing::Frame*> frames() { return graphics(*run_); }

private:
    static Result* run_;
};
Result* Wavespin::run_ = nullptr;

constexpr size_t tilt_frames = 126;

TEST(WavespinPythag, LengthOfThreeComponents) {
    EXPECT_EQ(wavespin::pythag(3, 4, 0), 5.0);
    EXPECT_EQ(wavespin::pythag(2, 3, 6), 7.0);
    EXPECT_EQ(wavespin::pythag(-75, -75, 0), std::sqrt(11250.0));
}

TEST_F(Wavespin, TiltsThenSpinsInTwoHundredFiftyThreeFrames) {
    const auto f = frames();
    ASSERT_EQ(f.size(), 253u);
    for (size_t n = 1; n < f.size(); n++) {
        ASSERT_EQ(f[n]->refresh, f[0]->refresh + n) << "frame " << n;
    }
    EXPECT_EQ(run().exit_code, 0);
    EXPECT_EQ(run().error, "");
    EXPECT_EQ(run().console, "");
    EXPECT_TRUE(run().speaker.empty());
    EXPECT_EQ(run().final_screen.kind, vpc::ScreenKind::text80x50);
}

struct HeightCase {
    int x, y, colour;
};

TEST_F(Wavespin, HeightsTruncateAndBecomeColours) {
    // Top view: column 160 + x, row 100 + y. 61.39, 45.23, -13.39, and
    // -0.60, which truncates to 0.
    const vpc::Screen& s = frames().front()->screen;
    for (const HeightCase& c : {HeightCase{1, 1, 76}, HeightCase{-3, 1, 60}, HeightCase{21, 1, 2},
                                HeightCase{81, 81, 15}, HeightCase{-75, -75, 17}}) {
        EXPECT_EQ(s.pixel(160 + c.x, 100 + c.y), c.colour) << c.x << "," << c.y;
    }
}

TEST_F(Wavespin, SecondTiltFrameLiftsThePeak) {
    // y = 0.99875 - 3.04873, truncated to -2.
    EXPECT_EQ(frames()[1]->screen.pixel(161, 98), 76);
    EXPECT_NE(frames()[1]->screen.pixel(161, 101), 76);
}

TEST_F(Wavespin, TiltStaysInsideTheFrame) {
    const auto f = frames();
    int left = 320, right = -1, top = 200, bottom = -1;
    for (size_t n = 0; n < tilt_frames; n++) {
        for (int row = 0; row < 200; row++) {
            for (int col = 0; col < 320; col++) {
                if (f[n]->screen.pixel(col, row) == 0) continue;
                left = std::min(left, col);
                right = std::max(right, col);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
    }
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
    EXPECT_EQ(s.pixel(85, 25), 0);
}

TEST_F(Wavespin, PaletteGreensAndGreysOverTheBiosDefault) {
    const vpc::Screen& s = frames().back()->screen;
    const auto bios = vpc::Vga::default_palette_13h();
    for (int e = 0; e < 256; e++) {
        std::vector<uint8_t> want{bios[e * 3], bios[e * 3 + 1], bios[e * 3 + 2]};
        if (e >= 1 && e <= 24) want = {0, static_cast<uint8_t>(2 * (e + 6)), 0};
        if (e >= 25 && e <= 67) want = {static_cast<uint8_t>(e - 5), static_cast<uint8_t>(e - 5),
                                        static_cast<uint8_t>(e - 5)};
        EXPECT_EQ(entry(s, e), want) << e;
    }
}

}  // namespace
