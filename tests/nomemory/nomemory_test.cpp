// The programs' stop when an off-screen frame cannot be obtained.
#include <gtest/gtest.h>

#include "dos.h"
#include "nomemory.h"
#include "nusk.h"
#include "testing.h"

// The second pointer handed to check is null, so the run ends in that call with 8, and the 0
// returned after it is not what the run reports.
TEST(Nomemory, StopsInTextModeWithOneLineAndExitCode8) {
    const auto r = vpc::testing::run([] {
        nusk::initgr256();
        nomemory::check(dos::farmalloc(64000), nullptr);
        return 0;
    });
    EXPECT_EQ(r.exit_code, 8);
    EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x25);
    EXPECT_EQ(r.console, "Not enough memory for the off-screen frames (64,000 bytes each).\n");
}

TEST(Nomemory, InTextModeTheLineStartsAtTheLeftEdge) {
    const auto r = vpc::testing::run([] {
        dos::printf("press a key");
        nomemory::stop();
    });
    EXPECT_EQ(r.exit_code, 8);
    // The prompt left its line unfinished, so a newline comes before the message.
    EXPECT_EQ(r.console, "press a key\nNot enough memory for the off-screen frames (64,000 bytes each).\n");
}
