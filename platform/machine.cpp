#include "machine.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

#include "bios.h"
#include "font.h"

namespace vpc {

namespace {

volatile std::sig_atomic_t interrupted = 0;  // the signal that asked the run to end

// Real time: service points serve the host's events at most this often.
constexpr int64_t host_poll_interval_ns = 1'000'000;
// Real time: the longest sleep of a key wait, so that a signal that does not
// wake the host's event wait (Ctrl-C) still ends the run soon.
constexpr int64_t key_wait_sleep_ns = 250'000'000;
// Real time: the most of a late end of a sleep that the next delay makes up.
constexpr int64_t max_overslept_ns = 2'000'000;
// Real time: a refresh that falls while the program works is shown at its
// next wait, as headless, so that no picture shows a step half done; one
// overdue by this much (a program that does not wait) is shown at once.
constexpr int64_t refresh_overdue_ns = 4'000'000;

// The key that --auto-key presses.
constexpr uint16_t auto_key_word = 0x3920;  // space

std::string port_name(uint16_t port) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%03Xh", port);
    return buf;
}

}  // namespace

void note_interrupt(int signal) { interrupted = signal; }

int execute(ProgramMain entry, std::string* message) {
    Machine& m = machine();
    int code = 0;
    message->clear();
    // A host failure (no memory left, an error of the system) stops the run
    // like the machine does, so that the captures still finish.
    auto stop = [&](int stop_code, const std::string& text) {
        if (message->empty()) {
            *message = text;
            code = stop_code;
        }
    };
    // Runs one stage of the run; a stop or a failure ends it with its message.
    auto guarded = [&](auto&& stage) {
        try {
            stage();
        } catch (const MachineStop& machine_stop) {
            stop(machine_stop.code, machine_stop.message);
        } catch (const std::bad_alloc&) {
            stop(1, "out of memory");
        } catch (const std::exception& error) {
            stop(1, error.what());
        }
    };
    guarded([&] {
        try {
            code = entry();
        } catch (const ProgramExit& exit) {
            code = exit.code;
        }
    });
    guarded([&] { m.shut_down(); });
    return code;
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
    for (int ch = 0; ch < rom_font_chars; ++ch) {
        for (int line = 0; line < 8; ++line) {
            memory.write8(rom_font_8x8 + 8u * ch + line, font::glyphs_8x8[ch][line]);
        }
    }
    keyboard.reset();
    vga.reset(memory);
    bios_reset(*this);
    console.reset();
    run_ = Run{};
}

void Machine::set_host(std::unique_ptr<Host> host) { run_.host = std::move(host); }

void Machine::add_sink(std::unique_ptr<FrameSink> sink) { run_.sinks.push_back(std::move(sink)); }

int64_t Machine::now_ns() {
    if (real_time()) {
        return run_.host->wall_now_ns();
    }
    return run_.virtual_now_ns;
}

void Machine::display_refresh() {
    // Most refreshes show the same picture, and most changes touch a part of
    // it: the picture of the last refresh is compared and updated row by row.
    // The cursor is not part of the picture: it may blink or move while
    // the picture stays, and captures never show it.
    const bool changed = vga.update(memory, run_.refresh_count, run_.last_screen, run_.changed_rows);
    for (auto& sink : run_.sinks) {
        sink->on_refresh(run_.refresh_count, run_.last_screen, changed);
    }
    if (run_.host) {
        run_.host->present(run_.refresh_count, run_.last_screen, changed, run_.changed_rows);
    }
}

void Machine::deliver_scripted_keys(int64_t now) {
    while (run_.next_key < settings.keys.size() && settings.keys[run_.next_key].time_ns <= now) {
        press_key(settings.keys[run_.next_key].key_word);
        ++run_.next_key;
    }
}

void Machine::advance_to(int64_t t_ns) {
    const bool real = real_time();
    for (;;) {
        const int64_t next_refresh = refresh_time_ns(run_.refresh_count + 1);
        int64_t step = std::min(t_ns, next_refresh);
        if (scripted_keys_left()) {
            step = std::min(step, std::max(settings.keys[run_.next_key].time_ns, now_ns()));
        }
        if (real) {
            run_.host->sleep_until(step);
            run_.host->poll_events();
        } else if (step > run_.virtual_now_ns) {
            run_.virtual_now_ns = step;
        }
        const int64_t now = now_ns();
        serve_due(now);
        if (now >= t_ns) {
            if (real) {
                // A sleep ends a little late; the next delay makes up for it.
                run_.overslept_ns = std::min(now - t_ns, max_overslept_ns);
            }
            return;
        }
    }
}

void Machine::service() {
    ++run_.service_calls;
    if (real_time()) {
        // The host's events at most once a millisecond: often enough for
        // keys and a close, and a loop of port writes keeps its pace. Every
        // wait serves them too.
        const int64_t now = now_ns();
        if (now >= run_.next_poll_ns) {
            run_.next_poll_ns = now + host_poll_interval_ns;
            run_.host->poll_events();
        }
        if (now >= run_.next_refresh_ns + refresh_overdue_ns) {
            catch_up_refreshes(now);
        }
        deliver_scripted_keys(now);
    } else {
        deliver_scripted_keys(run_.virtual_now_ns);
    }
    end_if_closed();
}

void Machine::catch_up_refreshes(int64_t now) {
    // In a window a slow step may pass several refreshes: each is counted
    // and shown.
    if (now < run_.next_refresh_ns) {
        return;
    }
    for (;;) {
        run_.next_refresh_ns = refresh_time_ns(run_.refresh_count + 1);
        if (run_.next_refresh_ns > now) {
            return;
        }
        ++run_.refresh_count;
        display_refresh();
    }
}

void Machine::serve_due(int64_t now) {
    deliver_scripted_keys(now);
    catch_up_refreshes(now);
    end_if_closed();
}

void Machine::end_if_closed() {
    if (interrupted) {
        request_close(128 + interrupted);
    }
    if (run_.close_requested) {
        throw ProgramExit{run_.close_code};
    }
}

void Machine::delay_ms(uint16_t ms) {
    service();
    // In a window the delay counts from when the last wait should have
    // ended, so that many short delays keep their total.
    const int64_t start = now_ns() - run_.overslept_ns;
    run_.overslept_ns = 0;
    advance_to(start + static_cast<int64_t>(ms) * 1'000'000);
}

void Machine::pacing_point() {
    if (settings.fps == 0) {
        return;
    }
    if (settings.fps < 0) {
        if (run_.refresh_count == run_.last_pacing_refresh) {
            advance_to(refresh_time_ns(run_.refresh_count + 1));
        }
        run_.last_pacing_refresh = run_.refresh_count;
        return;
    }
    const int64_t interval = ns_per_second / settings.fps;
    if (run_.last_pacing_ns != INT64_MIN && now_ns() < run_.last_pacing_ns + interval) {
        advance_to(run_.last_pacing_ns + interval);
    }
    run_.last_pacing_ns = now_ns();
}

void Machine::press_key(uint16_t key_word) {
    keyboard.push(key_word);  // a full buffer drops the key
    run_.waiting_for_key = false;
}

bool Machine::start_waiting() {
    if (run_.waiting_for_key) {
        return false;
    }
    run_.waiting_for_key = true;
    run_.waiting_since_ns = now_ns();
    return true;
}

int64_t Machine::auto_key_time() {
    if (settings.auto_key_ns == 0) {
        fatal("the program waits for a key, and no key is left (--keys used up, --auto-key 0)");
    }
    return run_.waiting_since_ns + settings.auto_key_ns;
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
        advance_to(run_.virtual_now_ns + key_test_step_ns);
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
    if (real_time()) {
        sleep_for_key();
        return;
    }
    while (keyboard.empty()) {
        if (scripted_keys_left()) {
            advance_to(settings.keys[run_.next_key].time_ns);
            continue;
        }
        advance_to(auto_key_time());
        if (keyboard.empty()) {
            press_key(auto_key_word);
        }
    }
}

void Machine::sleep_for_key() {
    // The next refresh shows what the program drew before it began to wait;
    // after that nothing the program does can change the picture. Only the
    // text cursor's blink, a scripted key or the host's events can: the
    // process sleeps until one of them, and the refreshes slept through are
    // counted and shown on waking.
    advance_to(refresh_time_ns(run_.refresh_count + 1));
    while (keyboard.empty()) {
        int64_t wake = now_ns() + key_wait_sleep_ns;
        const uint64_t blink =
            (run_.refresh_count / Vga::cursor_blink_refreshes + 1) * Vga::cursor_blink_refreshes;
        if (vga.cursor(memory, blink) != run_.last_screen.cursor) {
            wake = std::min(wake, refresh_time_ns(blink));
        }
        if (scripted_keys_left()) {
            wake = std::min(wake, settings.keys[run_.next_key].time_ns);
        }
        run_.host->sleep_until_event(wake);
        run_.host->poll_events();
        serve_due(now_ns());
    }
}

uint8_t Machine::port_in(uint16_t port) {
    service();
    if (port == input_status_port) {
        return read_input_status();
    }
    if (port >= 0x3C0 && port <= 0x3CF) {
        return vga.port_in(port);
    }
    fatal("port " + port_name(port) + " is not readable on this virtual PC");
}

uint8_t Machine::read_input_status() {
    const bool real = real_time();
    if (!real) {
        advance_to(run_.virtual_now_ns + RetraceStatus::read_ns);
    }
    const RetraceStatus::Read read = run_.retrace.read(now_ns(), run_.service_calls, real);
    if (read.wait_until_ns) {
        advance_to(*read.wait_until_ns);
    }
    return read.value;
}

void Machine::port_out(uint16_t port, uint8_t value) {
    service();
    if (run_.probes.trace_ports) {
        run_.probes.port_writes.push_back({port, value});
    }
    if (port >= 0x3C0 && port <= 0x3CF) {
        vga.port_out(port, value);
        return;
    }
    fatal("port " + port_name(port) + " is not writable on this virtual PC");
}

void Machine::speaker(uint16_t hz) {
    service();
    run_.probes.speaker.push_back({now_ns(), hz});
    if (run_.host) {
        run_.host->speaker(hz);
    }
}

void Machine::fatal(const std::string& message) { throw MachineStop{message, 1}; }

void Machine::shut_down() {
    if (run_.shut_down) {
        return;
    }
    run_.shut_down = true;
    run_.close_requested = false;
    interrupted = 0;
    // The last state reaches the display (and every capture) once. A capture
    // that fails there still lets the rest finish in order, then reports.
    std::optional<MachineStop> failed;
    try {
        advance_to(refresh_time_ns(run_.refresh_count + 1));
    } catch (const ProgramExit&) {
    } catch (const MachineStop& stop) {
        failed = stop;
    }
    if (run_.host) {
        run_.host->speaker(0);
    }
    console.finish_mirror();
    for (auto& sink : run_.sinks) {
        try {
            sink->finish(run_.refresh_count);
        } catch (const MachineStop& stop) {
            if (!failed) {
                failed = stop;
            }
        }
    }
    if (run_.host) {
        run_.host->finish();
    }
    if (failed) {
        throw *failed;
    }
}

}  // namespace vpc
