// The point demos stop in order when an off-screen frame cannot be had.
#include <gtest/gtest.h>

#include <string>

#include "beta.h"
#include "beta1.h"
#include "frames.h"
#include "testing.h"
#include "wavefly/gamma.h"

using namespace pointdemos_test;

namespace {

// Runs the three demos headless with too little memory for two off-screen frames, and checks that
// each gives up with one message, no sound and nothing drawn. Each case pairs a program with a
// memory size.
struct MemCase {
    const char* name;
    vpc::ProgramMain main;
    // 60 KB is 61,440 bytes, under one 64,000-byte frame; 100 KB is 102,400, under the 128,000
    // that two need.
    const char* mem_kb;  // 60: no frame at all; 100: the first but not the second
};

int ringtrail_main() { return ringtrail::main(); }
int wavespin_main() { return wavespin::main(); }
int wavefly_main() { return wavefly::main(); }

class NoMemory : public ::testing::TestWithParam<MemCase> {};

TEST_P(NoMemory, StopsInTextModeWithExitCodeEight) {
    const MemCase& c = GetParam();
    const auto r = vpc::testing::run_main(c.main, {{"--mem", c.mem_kb}});
    EXPECT_EQ(r.exit_code, 8);
    EXPECT_EQ(r.error, "");
    const std::string line = "Not enough memory for the off-screen frames (64,000 bytes each).";
    EXPECT_EQ(r.console, line + "\n");
    EXPECT_TRUE(r.speaker.empty());
    // Nothing was ever drawn in mode 13h.
    for (const auto* f : graphics(r)) {
        EXPECT_TRUE(blank(f->screen));
    }
    // A normal end leaves 80 x 50 text instead.
    ASSERT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x25);
    const auto row = r.final_screen.text_row(0);
    // Compares only the message's 64 characters, as the row continues to column 80.
    EXPECT_EQ(std::string(row.begin(), row.begin() + static_cast<long>(line.size())), line);
}

// The name becomes the test's suffix, so it must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(PointDemos, NoMemory,
                         ::testing::Values(MemCase{"ringtrail60", ringtrail_main, "60"},
                                           MemCase{"ringtrail100", ringtrail_main, "100"},
                                           MemCase{"wavespin60", wavespin_main, "60"},
                                           MemCase{"wavespin100", wavespin_main, "100"},
                                           MemCase{"wavefly60", wavefly_main, "60"},
                                           MemCase{"wavefly100", wavefly_main, "100"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
