/*
 * Works out the display's refresh times in whole nanoseconds and answers status reads from them.
 * refresh_time_ns rounds up and refresh_at rounds down, so the start of refresh n maps back to n:
 * refresh 1 starts at 14268185 ns, and one nanosecond earlier still belongs to refresh 0.
 */
#include "retrace.h"

namespace vpc {

namespace {

constexpr int64_t refresh_hz_millis = 70086;  // 70.086 Hz
constexpr int64_t ps_per_second = 1'000'000'000'000;
constexpr int64_t scan_lines_per_refresh = 449;
constexpr int64_t retrace_scan_lines = 2;

uint8_t status_value(bool in_retrace) {
    return in_retrace ? status_retrace | status_display_off : 0;
}

}  // namespace

int64_t refresh_time_ns(uint64_t n) {
    // n * 10^12 outgrows a signed 64-bit integer after about 36 hours of refreshes.
    const __int128 scaled = static_cast<__int128>(n) * ps_per_second;
    return static_cast<int64_t>((scaled + refresh_hz_millis - 1) / refresh_hz_millis);
}

uint64_t refresh_at(int64_t t_ns) {
    if (t_ns <= 0) {
        return 0;
    }
    const __int128 scaled = static_cast<__int128>(t_ns) * refresh_hz_millis;
    return static_cast<uint64_t>(scaled / ps_per_second);
}

int64_t retrace_length_ns() {
    // 14268185 * 2 / 449 gives 63555 ns.
    return refresh_time_ns(1) * retrace_scan_lines / scan_lines_per_refresh;
}

RetraceStatus::Read RetraceStatus::read(int64_t now_ns, uint64_t call, bool real_time) {
    const uint64_t n = refresh_at(now_ns);
    const int64_t retrace_end = refresh_time_ns(n) + retrace_length_ns();
    Read read;
    read.value = status_value(now_ns < retrace_end);
    if (slept_for_ && now_ns < slept_for_until_ns_) {
        read.value = *slept_for_;
    }
    // Cleared even when its grace time has passed, so one read at most sees it.
    slept_for_.reset();
    const bool polling = read.value == last_value_ && call == last_call_ + 1;
    last_value_ = read.value;
    last_call_ = call;
    if (polling) {
        const bool in_retrace = (read.value & status_retrace) != 0;
        const int64_t change = in_retrace ? retrace_end : refresh_time_ns(n + 1);
        if (real_time) {
            read.wait_until_ns = change;
            slept_for_ = status_value(!in_retrace);
            slept_for_until_ns_ = change + overshoot_grace_ns;
        } else {
            read.wait_until_ns = change - read_ns;
        }
    }
    return read;
}

}  // namespace vpc
