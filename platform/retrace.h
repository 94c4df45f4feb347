// The display's timing, and what a program sees when it reads input status
// register 1 (port 3DAh) to wait for the vertical retrace.
//
// Display refresh n starts at n / 70.086 s; its first 2 of 449 scan lines are
// the vertical retrace, during which bits 3 and 0 of 3DAh are set.
//
// The polling rule. Each read of 3DAh takes a microsecond of machine time. A
// read that returns the same value as the read before it, with no other call
// into the machine in between, is a program polling for the bit to change:
// time then passes up to that change. Headless, it stops one read short of
// the change, so the next read (with its own microsecond) sees the new state
// exactly at the change. In a window the clock sleeps to the change, and the
// sleep may overshoot the short retrace; so the next read, if it comes within
// a grace time of the change, sees the state slept for once.
#pragma once

#include <cstdint>
#include <optional>

namespace vpc {

// Refresh n starts at ceil(n * 10^12 / 70086) ns (70.086 Hz).
int64_t refresh_time_ns(uint64_t n);
// The last refresh that has started at time t.
uint64_t refresh_at(int64_t t_ns);
// The vertical retrace at the start of each refresh: 2 of 449 scan lines.
int64_t retrace_length_ns();

constexpr uint16_t input_status_port = 0x3DA;
constexpr uint8_t status_retrace = 0x08;      // bit 3: vertical retrace
constexpr uint8_t status_display_off = 0x01;  // bit 0: display disabled, set with it

class RetraceStatus {
public:
    static constexpr int64_t read_ns = 1'000;            // each read's own time
    static constexpr int64_t overshoot_grace_ns = 2'000'000;

    struct Read {
        uint8_t value = 0;
        // Set when the read is polling: let time pass to here before the
        // program sees the value.
        std::optional<int64_t> wait_until_ns;
    };

    // One read at now (after its own microsecond), made by the machine's
    // call number call; real_time: the clock is the wall clock.
    Read read(int64_t now_ns, uint64_t call, bool real_time);

private:
    std::optional<uint8_t> last_value_;  // none before the first read
    uint64_t last_call_ = 0;
    std::optional<uint8_t> slept_for_;   // a window's state slept for, seen once
    int64_t slept_for_until_ns_ = 0;
};

}  // namespace vpc
