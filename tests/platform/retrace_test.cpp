// The display's timing and the retrace bit of 3DAh: the polling rule on its
// own, and the same rule seen through a program's reads.
#include <gtest/gtest.h>

#include <vector>

#include "dos.h"
#include "retrace.h"
#include "testing.h"

using vpc::RetraceStatus;
using vpc::testing::Session;

namespace {

// ceil(n * 10^12 / 70086) and 2/449 of the first refresh, worked out by hand.
constexpr int64_t refresh1 = 14'268'185;
constexpr int64_t refresh2 = 28'536'370;
constexpr int64_t retrace = 63'555;
constexpr uint8_t in_retrace = 0x09;

}  // namespace

TEST(Clock, RefreshTimesAt70086Millihertz) {
    EXPECT_EQ(vpc::refresh_time_ns(0), 0);
    EXPECT_EQ(vpc::refresh_time_ns(1), refresh1);
    EXPECT_EQ(vpc::refresh_time_ns(2), refresh2);
    EXPECT_EQ(vpc::refresh_time_ns(70086), 1'000'000'000'000);  // 70,086 refreshes in 1,000 s
    EXPECT_EQ(vpc::retrace_length_ns(), retrace);
    for (uint64_t n : {1ull, 2ull, 999ull, 70085ull, 123456ull}) {
        EXPECT_EQ(vpc::refresh_at(vpc::refresh_time_ns(n)), n);
        EXPECT_EQ(vpc::refresh_at(vpc::refresh_time_ns(n) - 1), n - 1);
    }
}

TEST(RetraceStatus, ReadsApartFromEachOtherShowTheDisplayTimingAndNeverWait) {
    const std::vector<std::pair<int64_t, uint8_t>> cases = {
        {0, in_retrace},        {retrace - 1, in_retrace}, {retrace, 0},
        {refresh1 - 1, 0},      {refresh1, in_retrace},    {refresh1 + retrace - 1, in_retrace},
        {refresh1 + retrace, 0}, {refresh2 - 1, 0},
    };
    for (const bool real : {false, true}) {
        RetraceStatus status;
        uint64_t call = 1;
        for (const auto& [t, value] : cases) {
            for (int twice = 0; twice < 2; ++twice) {  // the same value again, but not polling
                const auto read = status.read(t, call, real);
                call += 2;  // another call into the machine in between
                EXPECT_EQ(read.value, value) << t;
                EXPECT_FALSE(read.wait_until_ns) << t;
            }
        }
    }
}

TEST(RetraceStatus, ARepeatedValueWithNothingBetweenWaitsForTheChange) {
    struct Case {
        int64_t first_ns;
        int64_t change_ns;  // where the bit changes next
    };
    const std::vector<Case> cases = {
        {5'000'000, refresh1},                   // outside: the next retrace
        {refresh1 + 1'000, refresh1 + retrace},  // inside: its end
        {refresh1 + retrace, refresh2},          // just after one: the next one
    };
    for (const auto& c : cases) {
        for (const bool real : {false, true}) {
            RetraceStatus status;
            const auto first = status.read(c.first_ns, 7, real);
            EXPECT_FALSE(first.wait_until_ns);
            const auto second = status.read(c.first_ns + RetraceStatus::read_ns, 8, real);
            EXPECT_EQ(second.value, first.value);
            ASSERT_TRUE(second.wait_until_ns) << c.first_ns;
            // Headless: one read short of the change, so the next read lands on it.
            EXPECT_EQ(*second.wait_until_ns, real ? c.change_ns : c.change_ns - RetraceStatus::read_ns)
                << c.first_ns << (real ? " window" : " headless");
            if (!real) {
                const auto next = status.read(c.change_ns, 9, real);
                EXPECT_EQ(next.value, first.value ^ in_retrace);
                EXPECT_FALSE(next.wait_until_ns);  // a new value is no poll
            }
        }
    }
}

TEST(RetraceStatus, AChangedValueOrAFirstReadIsNoPoll) {
    RetraceStatus status;
    EXPECT_FALSE(status.read(5'000'000, 1, false).wait_until_ns);  // first read ever, call 1
    RetraceStatus edge;
    EXPECT_EQ(edge.read(retrace - 500, 1, false).value, in_retrace);
    const auto after = edge.read(retrace + 500, 2, false);  // consecutive, but the bit changed
    EXPECT_EQ(after.value, 0);
    EXPECT_FALSE(after.wait_until_ns);
}

TEST(RetraceStatus, AWindowsOvershotSleepStillShowsTheStateSleptForOnce) {
    // Polling outside the retrace sleeps to the start of refresh 1; the
    // retrace is over when the sleep ends late, but the next read within
    // the grace time sees it.
    const std::vector<std::pair<int64_t, uint8_t>> lateness = {
        {0, in_retrace},
        {100'000, in_retrace},
        {RetraceStatus::overshoot_grace_ns - 1, in_retrace},
        {RetraceStatus::overshoot_grace_ns, 0},
    };
    for (const auto& [late, seen] : lateness) {
        RetraceStatus status;
        status.read(5'000'000, 1, true);
        ASSERT_EQ(status.read(5'001'000, 2, true).wait_until_ns, refresh1);
        // Reads apart from the poll (other calls between): the held state
        // is seen once, then the display's own.
        EXPECT_EQ(status.read(refresh1 + late, 4, true).value, seen) << late;
        EXPECT_EQ(status.read(refresh1 + late, 6, true).value, late < retrace ? in_retrace : 0)
            << "only once: " << late;
    }
    // Headless time never overshoots: nothing is held.
    RetraceStatus headless;
    headless.read(5'000'000, 1, false);
    headless.read(5'001'000, 2, false);
    EXPECT_EQ(headless.read(refresh1 + 100'000, 3, false).value, 0);
}

TEST(Retrace, WaitingForTheBitFindsTheNextRetraceAndItsEnd) {
    Session s;
    auto& m = s.machine();
    // The same loops as a program's retrace wait.
    auto wait_retrace = [] {
        while ((dos::inportb(0x3DA) & 8) != 0) {}
        while ((dos::inportb(0x3DA) & 8) == 0) {}
    };
    auto wait_retrace_end = [] {
        while ((dos::inportb(0x3DA) & 8) == 0) {}
        while ((dos::inportb(0x3DA) & 8) != 0) {}
    };
    dos::delay(5);  // outside a retrace
    wait_retrace();
    EXPECT_EQ(m.now_ns(), refresh1);
    wait_retrace_end();  // called during a retrace: its end
    EXPECT_EQ(m.now_ns(), refresh1 + retrace);
    wait_retrace_end();  // called outside: the end of the next one
    EXPECT_EQ(m.now_ns(), refresh2 + retrace);
}

TEST(Retrace, ReadsWithOtherWorkBetweenThemAreNotPolling) {
    Session s;
    // A status read now and then, between delays: no jump to the next change.
    for (int i = 0; i < 5; ++i) {
        dos::inportb(0x3DA);
        dos::delay(1);
    }
    EXPECT_EQ(s.machine().now_ns(), 5 * 1'000'000 + 5 * 1000);
}
