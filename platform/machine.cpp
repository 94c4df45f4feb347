#include "machine.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "bios.h"
#include "font.h"

namespace vpc {

namespace {

constexpr int64_t refresh_hz_millis = 70086;  // 70.086 Hz
constexpr int64_t scan_lines_per_refresh = 449;
constexpr int64_t retrace_scan_lines = 2;
constexpr int64_t status_read_ns = 1000;

volatile std::sig_atomic_t interrupted = 0;

// The key that --auto-key presses.
constexpr uint16_t auto_key_word = 0x3920;  // space

std::string port_name(uint16_t port) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03Xh", port);
    return buf;
}

}  // namespace

void note_interrupt() { interrupted = 1; }

int execute(ProgramMainFn entry, std::string* message) {
    Machine& m = machine();
    int code = 0;
    message->clear();
    try {
        code = entry();
    } catch (const ProgramExit& exit) {
        code = exit.code;
    } catch (const MachineStop& stop) {
        code = stop.code;
        *message = stop.message;
    }
    try {
        m.shut_down();
    } catch (const MachineStop& stop) {
        if (message->empty()) {
            *message = stop.message;
            code = stop.code;
        }
    }
    return code;
}

int64_t refresh_time_ns(uint64_t n) {
    const __int128 scaled = static_cast<__int128>(n) * 1'000'000'000'000LL;
    return static_cast<int64_t>((scaled + refresh_hz_millis - 1) / refresh_hz_millis);
}

uint64_t refresh_at(int64_t t_ns) {
    if (t_ns <= 0) {
        return 0;
    }
    const __int128 scaled = static_cast<__int128>(t_ns) * refresh_hz_millis;
    return static_cast<uint64_t>(scaled / 1'000'000'000'000LL);
}

int64_t retrace_length_ns() {
    return refresh_time_ns(1) * retrace_scan_lines / scan_lines_per_refresh;
}

Machine& machine() {
    static Machine the_machine;
    return the_machine;
}

Machine::Machine() : keyboard(memory), console(*this) {}

void Machine::reset(const Settings& new_settings) {
    settings = new_settings;
    memory.reset(settings.mem_kb);
    // The ROM 8 x 8 font: characters 0..127 at F000:FA6E.
    for (int ch = 0; ch < 128; ++ch) {
        for (int line = 0; line < 8; ++line) {
            memory.write8(linear(0xF000, 0xFA6E) + 8u * ch + line, font::glyphs_8x8[ch][line]);
        }
    }
    keyboard.reset();
    vga.reset(memory);
    bios_reset(*this);
    console.reset();
    host_.reset();
    sinks_.clear();
    trace_ports = false;
    port_writes.clear();
    speaker_changes.clear();
    random_state = 1;
    virtual_now_ns_ = 0;
    refresh_count_ = 0;
    last_pacing_refresh_ = UINT64_MAX;
    last_pacing_ns_ = INT64_MIN;
    next_key_ = 0;
    waiting_for_key_ = false;
    waiting_since_ns_ = 0;
    last_status_read_ = -1;
    status_read_call_ = 0;
    service_calls_ = 0;
    forced_status_ = -1;
    shut_down_ = false;
    close_requested_ = false;
    close_code_ = 0;
    video_block_writes = 0;
    have_last_screen_ = false;
    last_screen_ = Screen{};
}

void Machine::set_host(std::unique_ptr<Host> host) { host_ = std::move(host); }

void Machine::add_sink(std::unique_ptr<FrameSink> sink) { sinks_.push_back(std::move(sink)); }

int64_t Machine::now_ns() {
    if (real_time()) {
        return host_->wall_now_ns();
    }
    return virtual_now_ns_;
}

void Machine::display_refresh() {
    // Compare the raw state first: most refreshes show the same picture.
    const bool changed = !have_last_screen_ || !vga.shows(memory, last_screen_);
    if (changed) {
        last_screen_ = vga.snapshot(memory);
        have_last_screen_ = true;
    }
    for (auto& sink : sinks_) {
        sink->on_refresh(refresh_count_, last_screen_, changed);
    }
    if (host_) {
        host_->present(refresh_count_, last_screen_, changed);
    }
}

void Machine::deliver_scripted_keys() {
    const int64_t now = now_ns();
    while (next_key_ < settings.keys.size() && settings.keys[next_key_].time_ns <= now) {
        press_key(settings.keys[next_key_].key_word);
        ++next_key_;
    }
}

void Machine::advance_to(int64_t t_ns) {
    const bool real = real_time();
    for (;;) {
        const int64_t next_refresh = refresh_time_ns(refresh_count_ + 1);
        int64_t step = std::min(t_ns, next_refresh);
        if (next_key_ < settings.keys.size()) {
            step = std::min(step, std::max(settings.keys[next_key_].time_ns, now_ns()));
        }
        if (real) {
            host_->sleep_until(step);
            host_->poll_events();
        } else if (step > virtual_now_ns_) {
            virtual_now_ns_ = step;
        }
        const int64_t now = now_ns();
        deliver_scripted_keys();
        catch_up_refreshes(now);
        end_if_closed();
        if (now >= t_ns) {
            return;
        }
    }
}

void Machine::service() {
    ++service_calls_;
    if (real_time()) {
        host_->poll_events();
        catch_up_refreshes(now_ns());
    }
    deliver_scripted_keys();
    end_if_closed();
}

void Machine::catch_up_refreshes(int64_t now) {
    // In a window a slow step may pass several refreshes: each is counted
    // and shown.
    while (refresh_time_ns(refresh_count_ + 1) <= now) {
        ++refresh_count_;
        display_refresh();
    }
}

void Machine::end_if_closed() {
    if (interrupted) {
        request_close(130);
    }
    if (close_requested_) {
        throw ProgramExit{close_code_};
    }
}

void Machine::delay_ms(uint16_t ms) {
    service();
    advance_to(now_ns() + static_cast<int64_t>(ms) * 1'000'000);
}

void Machine::pacing_point() {
    if (settings.fps == 0) {
        return;
    }
    if (settings.fps < 0) {
        if (refresh_count_ == last_pacing_refresh_) {
            advance_to(refresh_time_ns(refresh_count_ + 1));
        }
        last_pacing_refresh_ = refresh_count_;
        return;
    }
    const int64_t interval = ns_per_second / settings.fps;
    if (last_pacing_ns_ != INT64_MIN && now_ns() < last_pacing_ns_ + interval) {
        advance_to(last_pacing_ns_ + interval);
    }
    last_pacing_ns_ = now_ns();
}

void Machine::press_key(uint16_t key_word) {
    keyboard.push(key_word);  // a full buffer drops the key
    waiting_for_key_ = false;
}

bool Machine::start_waiting() {
    if (waiting_for_key_) {
        return false;
    }
    waiting_for_key_ = true;
    waiting_since_ns_ = now_ns();
    return true;
}

int64_t Machine::auto_key_time() {
    if (settings.auto_key_ns == 0) {
        fatal("the program waits for a key, and no key is left (--keys used up, --auto-key 0)");
    }
    return waiting_since_ns_ + settings.auto_key_ns;
}

void Machine::note_empty_key_test() {
    if (start_waiting() || real_time() || scripted_keys_left()) {
        return;
    }
    if (now_ns() >= auto_key_time()) {
        press_key(auto_key_word);
    }
}

void Machine::key_test() {
    service();
    pacing_point();
    if (!real_time()) {
        advance_to(virtual_now_ns_ + key_test_step_ns);
    }
    if (keyboard.empty() && !keyboard.pending_scan) {
        note_empty_key_test();
    }
}

void Machine::wait_for_key() {
    service();
    if (!keyboard.empty()) {
        return;
    }
    start_waiting();
    const bool real = real_time();
    while (keyboard.empty()) {
        if (real) {
            // Wake for each refresh (the display, the window's events).
            advance_to(refresh_time_ns(refresh_count_ + 1));
            continue;
        }
        if (scripted_keys_left()) {
            advance_to(settings.keys[next_key_].time_ns);
            continue;
        }
        advance_to(auto_key_time());
        if (keyboard.empty()) {
            press_key(auto_key_word);
        }
    }
}

uint8_t Machine::port_in(uint16_t port) {
    service();
    if (port != 0x3DA) {
        if (port >= 0x3C0 && port <= 0x3CF) {
            return vga.port_in(port);
        }
        fatal("port " + port_name(port) + " is not readable on this virtual PC");
    }
    // Input status register 1. Each read takes a microsecond of machine
    // time. A program that reads the same value again, with no other call
    // into the machine in between, is polling for the retrace bit to change:
    // time passes to that change (a window sleeps), and the next read sees
    // the new state.
    const bool real = real_time();
    if (!real) {
        advance_to(virtual_now_ns_ + status_read_ns);
    }
    const int64_t now = now_ns();
    const uint64_t n = refresh_at(now);
    const int64_t retrace_end = refresh_time_ns(n) + retrace_length_ns();
    uint8_t value = Vga::status_port(now < retrace_end);
    if (forced_status_ >= 0 && now < forced_until_ns_) {
        // A window's sleep may overshoot the short retrace: the change that
        // was slept for is still seen once.
        value = static_cast<uint8_t>(forced_status_);
    }
    forced_status_ = -1;
    const bool polling = value == last_status_read_ && service_calls_ == status_read_call_ + 1;
    status_read_call_ = service_calls_;
    if (polling) {
        const bool in_retrace = (value & 8) != 0;
        const int64_t change = in_retrace ? retrace_end : refresh_time_ns(n + 1);
        advance_to(real ? change : change - status_read_ns);
        if (real) {
            forced_status_ = Vga::status_port(!in_retrace);
            forced_until_ns_ = change + 2'000'000;
        }
    }
    last_status_read_ = value;
    return value;
}

void Machine::port_out(uint16_t port, uint8_t value) {
    service();
    if (trace_ports) {
        port_writes.push_back({port, value});
    }
    if (port >= 0x3C0 && port <= 0x3CF) {
        vga.port_out(port, value);
        return;
    }
    fatal("port " + port_name(port) + " is not writable on this virtual PC");
}

void Machine::speaker(uint16_t hz) {
    service();
    speaker_changes.push_back({now_ns(), hz});
    if (host_) {
        host_->speaker(hz);
    }
}

void Machine::fatal(const std::string& message) { throw MachineStop{message, 1}; }

void Machine::shut_down() {
    if (shut_down_) {
        return;
    }
    shut_down_ = true;
    close_requested_ = false;
    interrupted = 0;
    // The last state reaches the display (and every capture) once. A capture
    // that fails there still lets the rest finish in order, then reports.
    std::optional<MachineStop> failed;
    try {
        advance_to(refresh_time_ns(refresh_count_ + 1));
    } catch (const ProgramExit&) {
    } catch (const MachineStop& stop) {
        failed = stop;
    }
    if (host_) {
        host_->speaker(0);
    }
    console.finish_mirror();
    for (auto& sink : sinks_) {
        sink->finish(refresh_count_);
    }
    if (host_) {
        host_->finish();
    }
    if (failed) {
        throw *failed;
    }
}

}  // namespace vpc
