// Helpers of the point demos' program tests: one headless run per test
// suite, the mode-13h frames of a run, the pixels of one frame, and the
// comparison of the frames shown with the frames a reference computes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "testing.h"

namespace pointdemos_test {

using Pixels = std::vector<uint8_t>;

// A test suite over one headless run of a program, made once for the suite.
template <auto Main>
class ProgramRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run_ = std::make_unique<vpc::testing::Result>(vpc::testing::run(Main)); }
    static void TearDownTestSuite() { run_.reset(); }
    static const vpc::testing::Result& run() { return *run_; }
    static std::vector<const vpc::testing::Frame*> frames();

private:
    static inline std::unique_ptr<vpc::testing::Result> run_;
};

// The displayed mode-13h frames of a run, in order.
inline std::vector<const vpc::testing::Frame*> graphics(const vpc::testing::Result& r) {
    std::vector<const vpc::testing::Frame*> out;
    for (const auto& f : r.frames) {
        if (f.screen.kind == vpc::ScreenKind::graphics13) {
            out.push_back(&f);
        }
    }
    return out;
}

template <auto Main>
std::vector<const vpc::testing::Frame*> ProgramRun<Main>::frames() {
    return graphics(*run_);
}

inline bool blank(const vpc::Screen& s) {
    for (const uint8_t v : s.pixels) {
        if (v != 0) return false;
    }
    return true;
}

// DAC entry e of a screen: red, green, blue.
inline std::vector<uint8_t> entry(const vpc::Screen& s, int e) {
    return {s.palette[e * 3], s.palette[e * 3 + 1], s.palette[e * 3 + 2]};
}

// The frames a program presents as the display list shows them: a frame
// equal to the one before it shows no change and is not listed.
inline std::vector<Pixels> as_shown(const std::vector<Pixels>& presented) {
    std::vector<Pixels> out;
    for (const Pixels& p : presented) {
        if (out.empty() || out.back() != p) out.push_back(p);
    }
    return out;
}

// Empty when the screen holds exactly the expected pixels; otherwise the
// number of differing pixels and the first of them.
inline std::string difference(const vpc::Screen& s, const Pixels& expected) {
    if (s.pixels == expected) return "";
    int count = 0;
    std::ostringstream first;
    for (size_t k = 0; k < expected.size() && k < s.pixels.size(); k++) {
        if (s.pixels[k] == expected[k]) continue;
        if (count++ == 0) {
            first << " first at column " << k % 320 << ", row " << k / 320 << ": " << int(s.pixels[k])
                  << " instead of " << int(expected[k]);
        }
    }
    return std::to_string(count) + " pixels differ;" + first.str();
}

// The frames follow one another refresh by refresh: nothing paces the
// animation beyond the display's copies.
inline void expect_consecutive(const std::vector<const vpc::testing::Frame*>& f) {
    for (size_t n = 1; n < f.size(); n++) {
        ASSERT_EQ(f[n]->refresh, f[0]->refresh + n) << "frame " << n;
    }
}

// The common end of the three demos: nothing printed, 80 x 50 text on the
// screen, exit code 0.
inline void expect_quiet_end_in_fifty_line_text(const vpc::testing::Result& r) {
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x50);
    EXPECT_EQ(r.frames.back().screen.kind, vpc::ScreenKind::text80x50);
}

// Every frame shown equals the reference's frame at the same place.
inline void expect_frames(const vpc::testing::Result& r, const std::vector<Pixels>& presented) {
    const auto shown = graphics(r);
    const auto expected = as_shown(presented);
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t n = 0; n < shown.size(); n++) {
        ASSERT_EQ(difference(shown[n]->screen, expected[n]), "") << "frame " << n;
    }
}

}  // namespace pointdemos_test
