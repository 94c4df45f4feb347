// The check program end to end: headless runs, determinism, the three screen
// kinds, the speaker, keys, the exit code, and the executable's own options.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing.h"
#include "vpccheck.h"

namespace {

// The run happens at the first call and its result is kept, so the tests that use it share one run
// and need no order among themselves. The key at 2 s lets the program get past its wait.
const vpc::testing::Result& check_run() {
    static const vpc::testing::Result result = vpc::testing::run(vpccheck::main, {{"--keys", "2"}});
    return result;
}

// Runs a command, returns its exit code and standard output and error.
int run_command(const std::string& command, std::string* output) {
    // Standard error is joined to standard output here, so a test sees both in one string. Output
    // is appended: a caller that reuses the string clears it first.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) output->append(buf, n);
    const int status = pclose(pipe);
    // -1 also stands for a command ended by a signal, which has no exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string program(const char* name) {
    // Without DEMO_BIN the path is relative, so the tests then have to start in the folder that
    // holds build.
    const char* bin = std::getenv("DEMO_BIN");
    return std::string(bin ? bin : "build/bin") + "/" + name;
}

}  // namespace

TEST(CheckProgram, RunsThroughAllThreeScreenKinds) {
    const auto& r = check_run();
    ASSERT_EQ(r.exit_code, 0) << r.error;
    ASSERT_GE(r.frames.size(), 3u);
    EXPECT_EQ(r.frames.front().screen.kind, vpc::ScreenKind::text80x25);
    EXPECT_EQ(r.frames.back().screen.kind, vpc::ScreenKind::text80x50);
    int graphics = 0;
    // The comparison adds 1 for a graphics frame and 0 for the rest.
    for (const auto& f : r.frames) graphics += f.screen.kind == vpc::ScreenKind::graphics13;
    EXPECT_EQ(graphics, 8);  // eight different frames, each shown
    EXPECT_EQ(r.final_screen.text_row(0)[0], 'v');
    EXPECT_EQ(r.keys_waiting, 0);
    EXPECT_EQ(r.video_block_writes, 8u);
}

TEST(CheckProgram, BeepsAndWaitsForTheScriptedKey) {
    const auto& r = check_run();
    ASSERT_EQ(r.speaker.size(), 2u);
    EXPECT_EQ(r.speaker[0].hz, 1000);
    EXPECT_EQ(r.speaker[1].hz, 0);
    // A frequency of 0 turns the speaker off, so the tone lasts 20 ms.
    EXPECT_EQ(r.speaker[1].time_ns - r.speaker[0].time_ns, 20'000'000);
    // The 80 x 50 text appears after the key at 2 s.
    EXPECT_GE(vpc::refresh_time_ns(r.frames.back().refresh), 2'000'000'000);
    EXPECT_LT(vpc::refresh_time_ns(r.frames.back().refresh), 2'100'000'000);
}

TEST(CheckProgram, TwoHeadlessRunsGiveIdenticalFrames) {
    const auto again = vpc::testing::run(vpccheck::main, {{"--keys", "2"}});
    const auto& first = check_run();
    // The sizes must agree before the loop, which uses one index for both runs.
    ASSERT_EQ(again.frames.size(), first.frames.size());
    for (size_t i = 0; i < first.frames.size(); ++i) {
        EXPECT_EQ(again.frames[i].refresh, first.frames[i].refresh);
        EXPECT_TRUE(again.frames[i].screen == first.frames[i].screen) << i;
    }
    EXPECT_EQ(again.console, first.console);
}

TEST(CheckProgram, OutOfMemoryEndsInOrder) {
    // 10 KB is too little for the program: it ends with its own code 8 and still leaves the 80 x
    // 50 text screen.
    const auto r = vpc::testing::run(vpccheck::main, {{"--mem", "10"}});
    EXPECT_EQ(r.exit_code, 8);
    EXPECT_EQ(r.final_screen.kind, vpc::ScreenKind::text80x50);
}

TEST(Executable, BadOptionGivesOneLineAndExitCode2) {
    std::string out;
    EXPECT_EQ(run_command(program("vpccheck") + " --fps fast", &out), 2);
    // The whole output is compared, so a second line would fail the test.
    EXPECT_EQ(out, "vpccheck: --fps needs a whole number from 0 to 100000, not 'fast'\n");
    out.clear();
    EXPECT_EQ(run_command(program("vpccheck") + " --headless --frames /proc/x/y", &out), 2);
    EXPECT_NE(out.find("--frames"), std::string::npos);
}

TEST(Executable, HeadlessRunMirrorsTheConsoleAsUtf8) {
    std::string out;
    EXPECT_EQ(run_command(program("vpccheck") + " --headless --keys 1", &out), 0);
    EXPECT_NE(out.find("\x1b[1;32mvpccheck\x1b[0m done: «\x1b[35mÆ\x1b[0m» ≤ ≥ ░▒▓█\n"), std::string::npos)
        << out;
}

TEST(Executable, WaitingForeverEndsWithAMessage) {
    std::string out;
    EXPECT_EQ(run_command(program("vpccheck") + " --headless --auto-key 0", &out), 1);
    EXPECT_NE(out.find("waits for a key"), std::string::npos) << out;
}
