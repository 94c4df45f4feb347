// The closing of the programs that beep: the beep right after the last
// frame, then the wait for the key, then the 80 x 50 text screen.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "flydots/gamma.h"
#include "qor.h"
#include "testing.h"
#include "wavefly/gamma.h"

namespace {

using vpc::testing::Result;

struct Case {
    const char* name;
    Result (*run)(const char* keys);
    int64_t beep_ms;
    int64_t black_after;  // presented frames after the last one listed: the black frames at the end repeat
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Result morphdots_run(const char* keys) { return vpc::testing::run(morphdots::main, {{"--keys", keys}}); }
Result flydots_run(const char* keys) { return vpc::testing::run(flydots::main, {{"--keys", keys}}); }
Result wavefly_run(const char* keys) { return vpc::testing::run(wavefly::main, {{"--keys", keys}}); }

class Closing : public ::testing::TestWithParam<Case> {};

// The refresh of the last mode-13h frame listed, and of the first text frame after it.
struct Ending {
    uint64_t last_graphics = 0;
    uint64_t text = 0;
};

Ending ending(const Result& r) {
    Ending e;
    for (const auto& f : r.frames) {
        if (f.screen.kind == vpc::ScreenKind::graphics13) {
            e.last_graphics = f.refresh;
            e.text = 0;
        } else if (f.screen.kind == vpc::ScreenKind::text80x50 && e.text == 0) {
            e.text = f.refresh;
        }
    }
    return e;
}

}  // namespace

TEST_P(Closing, BeepThenKeyThenText) {
    const Case& c = GetParam();
    // A key long after the animation: the beep comes first and the text waits for the key.
    const Result r = c.run("6");
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const Ending e = ending(r);
    ASSERT_GT(e.last_graphics, 0u);
    ASSERT_GT(e.text, e.last_graphics);
    ASSERT_EQ(r.speaker.size(), 2u);
    EXPECT_EQ(r.speaker[0].hz, 1000);
    EXPECT_EQ(r.speaker[1].hz, 0);
    EXPECT_EQ(r.speaker[1].time_ns - r.speaker[0].time_ns, c.beep_ms * 1'000'000);
    // Each presented frame takes one refresh: the last one is written in the
    // refresh before it shows, and the beep starts at once.
    const uint64_t last_written = e.last_graphics - 1 + c.black_after;
    EXPECT_GE(r.speaker[0].time_ns, vpc::refresh_time_ns(last_written));
    EXPECT_LT(r.speaker[0].time_ns, vpc::refresh_time_ns(last_written + 1));
    EXPECT_GE(vpc::refresh_time_ns(e.text), 6'000'000'000);
    EXPECT_LT(vpc::refresh_time_ns(e.text - 1), 6'000'000'000);
    EXPECT_EQ(r.keys_waiting, 0);

    // A key pressed during the animation waits in the buffer: the beep still
    // comes first, and the text follows it at once.
    const Result early = c.run("0.2");
    ASSERT_EQ(early.exit_code, 0) << early.error;
    ASSERT_EQ(early.speaker.size(), 2u);
    const Ending ee = ending(early);
    EXPECT_EQ(ee.last_graphics, e.last_graphics);
    EXPECT_EQ(early.speaker[0].time_ns, r.speaker[0].time_ns);
    EXPECT_GE(vpc::refresh_time_ns(ee.text), early.speaker[1].time_ns);
    EXPECT_LT(vpc::refresh_time_ns(ee.text - 1), early.speaker[1].time_ns);
    EXPECT_EQ(early.keys_waiting, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, Closing,
                         ::testing::Values(Case{"morphdots", morphdots_run, 20, 0},
                                           Case{"flydots", flydots_run, 20, 4},
                                           Case{"wavefly", wavefly_run, 2, 7}),
                         [](const auto& info) { return std::string(info.param.name); });
