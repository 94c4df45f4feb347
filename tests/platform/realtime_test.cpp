// The machine in real time (a window's clock), with a host whose clock the
// test moves: how often the host's events are served, that many short
// delays keep their total, and that a key wait sleeps until something can
// happen instead of waking at every refresh.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "dos.h"
#include "testing.h"

using vpc::testing::Session;

namespace {

constexpr int64_t ms = 1'000'000;

// What the machine asked of the host.
struct HostLog {
    int64_t now_ns = 0;            // the host's clock
    int64_t overshoot_ns = 0;      // each sleep ends this late
    int polls = 0;
    std::vector<int64_t> event_sleeps;  // the times key waits slept until
    size_t key_after_sleeps = 0;   // a key arrives during this event sleep (0: never)
    std::vector<uint64_t> presented;
    std::vector<uint8_t> first_red;     // DAC entry 0's red in each picture presented
    std::vector<uint8_t> last_red;      // DAC entry 255's red
};

class ClockHost : public vpc::Host {
public:
    explicit ClockHost(HostLog* log) : log_(log) {}
    bool real_time() const override { return true; }
    int64_t wall_now_ns() override { return log_->now_ns; }
    void sleep_until(int64_t t_ns) override { log_->now_ns = std::max(log_->now_ns, t_ns + log_->overshoot_ns); }
    void sleep_until_event(int64_t t_ns) override {
        log_->event_sleeps.push_back(t_ns);
        if (log_->event_sleeps.size() == log_->key_after_sleeps) {
            // The key comes halfway through the sleep and ends it.
            log_->now_ns += (t_ns - log_->now_ns) / 2;
            vpc::machine().press_key(0x3920);
            return;
        }
        log_->now_ns = std::max(log_->now_ns, t_ns);
    }
    void poll_events() override { ++log_->polls; }
    void present(uint64_t refresh, const vpc::Screen& screen, bool, const std::vector<uint8_t>&) override {
        log_->presented.push_back(refresh);
        log_->first_red.push_back(screen.palette[0]);
        log_->last_red.push_back(screen.palette[3 * 255]);
    }

private:
    HostLog* log_;
};

void set_mode(uint8_t al) {
    dos::REGS r{};
    r.h.al = al;
    dos::int86(0x10, &r, &r);
}

// Every refresh up to the last one presented, once and in order.
void expect_every_refresh(const HostLog& log, uint64_t last) {
    ASSERT_FALSE(log.presented.empty());
    EXPECT_EQ(log.presented.back(), last);
    for (size_t i = 0; i < log.presented.size(); ++i) {
        EXPECT_EQ(log.presented[i], log.presented[0] + i);
    }
}

}  // namespace

TEST(RealTime, ServicePointsServeTheHostAtMostOnceAMillisecond) {
    Session s;
    HostLog log;
    s.machine().set_host(std::make_unique<ClockHost>(&log));
    // 2,000 port writes over 100 ms (a fade's loop of DAC writes).
    for (int i = 0; i < 2000; ++i) {
        log.now_ns = i * 50'000;
        dos::outportb(0x3C8, 0);
    }
    EXPECT_GE(log.polls, 99);
    EXPECT_LE(log.polls, 101);
    dos::delay(0);
    // The refreshes that came meanwhile were all shown.
    expect_every_refresh(log, vpc::refresh_at(log.now_ns));
}

// A refresh that falls while the program works is shown at its next wait,
// as headless: a picture never shows a step half done, unless the program
// works on without a wait for longer than 4 ms.
TEST(RealTime, ARefreshInTheMiddleOfAStepShowsTheWholeStep) {
    for (const int64_t step_ns : {int64_t{2 * ms}, int64_t{20 * ms}}) {
        SCOPED_TRACE(step_ns);
        Session s;
        set_mode(0x13);
        HostLog log;
        s.machine().set_host(std::make_unique<ClockHost>(&log));
        // One fade step, all 256 entries, across the time of refresh 1.
        const int64_t start = vpc::refresh_time_ns(1) - step_ns / 2;
        dos::outportb(0x3C8, 0);
        for (int e = 0; e < 256; ++e) {
            log.now_ns = start + step_ns * e / 256;
            for (int k = 0; k < 3; ++k) dos::outportb(0x3C9, 33);
        }
        dos::delay(10);
        ASSERT_FALSE(log.presented.empty());
        EXPECT_EQ(log.presented[0], 1u);
        const bool whole = log.first_red[0] == 33 && log.last_red[0] == 33;
        EXPECT_EQ(whole, step_ns < 4 * ms) << "entry 0: " << int(log.first_red[0]) << ", 255: " << int(log.last_red[0]);
    }
}

TEST(RealTime, ManyShortDelaysKeepTheirTotalWhenSleepsEndLate) {
    Session s;
    HostLog log;
    log.overshoot_ns = ms / 2;
    s.machine().set_host(std::make_unique<ClockHost>(&log));
    for (int step = 0; step < 64; ++step) dos::delay(10);
    // 640 ms, and the last sleep's half millisecond: not 64 of them.
    EXPECT_EQ(log.now_ns, 640 * ms + ms / 2);
}

TEST(RealTime, AKeyWaitSleepsUntilTheCursorBlinksOrAKeyIsDue) {
    struct Case {
        const char* what;
        bool text;             // mode 3 with its cursor, else mode 13h
        const char* keys;      // --keys
        size_t key_after_sleeps;
    };
    for (const Case& c : {Case{"text: the blinks", true, "", 5}, Case{"graphics: nothing to show", false, "", 3},
                          Case{"a scripted key", false, "0.4", 0}}) {
        SCOPED_TRACE(c.what);
        Session s(c.keys[0] ? std::vector<std::string>{"--keys", c.keys} : std::vector<std::string>{});
        HostLog log;
        log.key_after_sleeps = c.key_after_sleeps;
        set_mode(c.text ? 0x03 : 0x13);
        s.machine().set_host(std::make_unique<ClockHost>(&log));
        EXPECT_EQ(dos::getch(), ' ');
        if (c.text) {
            // The cursor turns off at refresh 8, on at 16, ...: one wake each.
            ASSERT_EQ(log.event_sleeps.size(), 5u);
            for (size_t i = 0; i < 5; ++i) EXPECT_EQ(log.event_sleeps[i], vpc::refresh_time_ns(8 * (i + 1)));
        } else if (c.keys[0]) {
            ASSERT_FALSE(log.event_sleeps.empty());
            EXPECT_EQ(log.event_sleeps.back(), 400 * ms);
            EXPECT_EQ(log.now_ns, 400 * ms);
        } else {
            // Nothing changes on the screen: far fewer wakes than refreshes.
            ASSERT_EQ(log.event_sleeps.size(), 3u);
            EXPECT_GE(log.event_sleeps[0], 100 * ms);
            EXPECT_GE(log.event_sleeps[2] - log.event_sleeps[1], 100 * ms);
        }
        // Every refresh slept through is still counted and shown.
        expect_every_refresh(log, vpc::refresh_at(log.now_ns));
        EXPECT_EQ(s.machine().refresh_count(), vpc::refresh_at(log.now_ns));
    }
}
