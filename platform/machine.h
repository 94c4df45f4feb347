// The virtual PC as one object: memory, VGA, BIOS keyboard, console, clock,
// speaker and random generator, and the service point through which every
// call from a program passes.
//
// Time and pacing. The machine has one clock in nanoseconds. Display refresh
// n happens at n / 70.086 s; the vertical retrace is the first two scan lines'
// time of each refresh (retrace.h). Headless, the clock is virtual: it moves only where the
// program waits (delay, retrace, key, pacing) and at each key test by 1 ms.
// In a window it follows the wall clock and every wait sleeps; a delay counts
// from when the wait before it should have ended, so that a sleep's late end
// does not add up over many short delays, and the host's events are served
// at every wait and at most once a millisecond between waits.
// Pacing points (a block copy or fill that writes video memory, a key test)
// wait for the next refresh unless one has come since the previous pacing
// point; --fps N allows at most N per second instead, --fps 0 none.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "keyboard.h"
#include "memory.h"
#include "program.h"
#include "retrace.h"
#include "screen.h"
#include "vga.h"

namespace vpc {

constexpr int64_t ns_per_second = 1'000'000'000;
constexpr int64_t key_test_step_ns = 1'000'000;

struct ScriptedKey {
    int64_t time_ns = 0;
    uint16_t key_word = 0;  // BIOS key word: scan code << 8 | character
};

struct Settings {
    bool headless = false;
    std::vector<ScriptedKey> keys;      // sorted by time
    int64_t auto_key_ns = 10 * ns_per_second;  // 0: never
    std::string frames_dir;
    std::string record_file;
    int32_t fps = -1;                   // -1: one pacing point per refresh; 0: unpaced
    std::optional<uint32_t> seed;
    uint32_t mem_kb = max_heap_kb;
    int scale = 0;                      // window scale; 0: fit the desktop
    bool fullscreen = false;
    bool mirror_to_stdout = true;       // the console's UTF-8 mirror
};

// Receives the display at each refresh: capture files, the recorder, tests.
class FrameSink {
public:
    virtual ~FrameSink() = default;
    // changed: the picture differs from the one of the previous refresh
    // (the text cursor is no part of that: see Screen::cursor).
    virtual void on_refresh(uint64_t refresh, const Screen& screen, bool changed) = 0;
    // The run ended after refresh last_refresh. A sink that cannot keep what
    // it captured (a write fails) throws MachineStop from either call.
    virtual void finish(uint64_t last_refresh) { (void)last_refresh; }
};

// Where the machine meets the person: a window, or nothing (headless).
class Host {
public:
    virtual ~Host() = default;
    virtual bool real_time() const { return false; }
    virtual int64_t wall_now_ns() { return 0; }
    // Real time only: sleep until t, serving events meanwhile.
    virtual void sleep_until(int64_t t_ns) { (void)t_ns; }
    // Real time only: sleep until t or until an event was served (a key, the
    // window closed), whichever comes first.
    virtual void sleep_until_event(int64_t t_ns) { sleep_until(t_ns); }
    // Serve the host's events: keys go to Machine::press_key.
    virtual void poll_events() {}
    // The display at each refresh, as FrameSink::on_refresh has it; the
    // cursor may blink or move while changed is false. changed_rows: one
    // flag a pixel row of screen, the rows whose pixels changed.
    virtual void present(uint64_t refresh, const Screen& screen, bool changed,
                         const std::vector<uint8_t>& changed_rows) {
        (void)refresh; (void)screen; (void)changed; (void)changed_rows;
    }
    virtual void speaker(uint16_t hz) { (void)hz; }
    virtual void finish() {}
};

struct SpeakerEvent {
    int64_t time_ns = 0;
    uint16_t hz = 0;  // 0: speaker off
    bool operator==(const SpeakerEvent&) const = default;
};

struct PortWrite {
    uint16_t port = 0;
    uint8_t value = 0;
    bool operator==(const PortWrite&) const = default;
};

// What a run leaves for tests to look at; the machine only records it.
struct Probes {
    bool trace_ports = false;             // record every port write
    std::vector<PortWrite> port_writes;
    std::vector<SpeakerEvent> speaker;    // every speaker change
    uint64_t video_block_writes = 0;      // block copies and fills that wrote video memory
};

// Thrown to end the run: the program's exit, or the machine stopping it.
struct ProgramExit {
    int code = 0;
};
struct MachineStop {
    std::string message;
    int code = 1;
};

class Machine {
public:
    Machine();
    void reset(const Settings& settings);

    Settings settings;
    Memory memory;
    Vga vga;
    Keyboard keyboard;
    Console console;

    // Host and sinks (owned until the next reset).
    void set_host(std::unique_ptr<Host> host);
    void add_sink(std::unique_ptr<FrameSink> sink);

    Probes& probes() { return run_.probes; }

    // ---- time ---------------------------------------------------------
    int64_t now_ns();
    uint64_t refresh_count() const { return run_.refresh_count; }
    // Let time pass until t (virtual: jump; window: sleep), refreshing the
    // display at each refresh that starts on the way and delivering keys.
    void advance_to(int64_t t_ns);
    void delay_ms(uint16_t ms);
    void pacing_point();

    // ---- service point: host events, refreshes due, scripted keys -----
    void service();

    // ---- keyboard ------------------------------------------------------
    void press_key(uint16_t key_word);
    // A key test by the program (kbhit, key_test_point): service, pacing,
    // the small step of virtual time, auto-key.
    void key_test();
    // Blocks until a key is in the BIOS buffer.
    void wait_for_key();

    // ---- ports ---------------------------------------------------------
    uint8_t port_in(uint16_t port);
    void port_out(uint16_t port, uint8_t value);

    // ---- speaker -------------------------------------------------------
    void speaker(uint16_t hz);

    // ---- random generator ---------------------------------------------
    uint32_t& random_state() { return run_.random_state; }

    // ---- the end -------------------------------------------------------
    // Makes the next service point end the run in order (window closed,
    // Ctrl-C); the exit code becomes code.
    void request_close(int code = 0) {
        run_.close_requested = true;
        run_.close_code = code;
    }
    [[noreturn]] void fatal(const std::string& message);
    // One last refresh so the final state is shown, then the sinks finish.
    void shut_down();
    Screen current_screen() { return vga.snapshot(memory, run_.refresh_count); }

private:
    // Everything of a run that the parts above do not keep: a reset is one
    // assignment of a fresh Run.
    struct Run {
        // Destroyed in this order at a reset: the host before the sinks.
        std::unique_ptr<Host> host;
        std::vector<std::unique_ptr<FrameSink>> sinks;
        Probes probes;
        uint32_t random_state = 1;
        int64_t virtual_now_ns = 0;
        uint64_t refresh_count = 0;
        int64_t next_refresh_ns = 0;        // when refresh refresh_count + 1 starts (0: not known yet)
        uint64_t last_pacing_refresh = UINT64_MAX;
        int64_t last_pacing_ns = INT64_MIN;
        size_t next_key = 0;                // the next of settings.keys
        bool waiting_for_key = false;
        int64_t waiting_since_ns = 0;
        uint64_t service_calls = 0;         // calls into the machine, to tell polling
        int64_t next_poll_ns = 0;           // real time: when service points next serve the host
        int64_t overslept_ns = 0;           // real time: how late the last wait ended
        RetraceStatus retrace;
        bool shut_down = false;
        bool close_requested = false;
        int close_code = 0;
        // The picture of the last refresh, brought up to date in place, and
        // its pixel rows that changed then.
        Screen last_screen;
        std::vector<uint8_t> changed_rows;
    };

    void display_refresh();
    void deliver_scripted_keys(int64_t now_ns);
    bool scripted_keys_left() const { return run_.next_key < settings.keys.size(); }
    void note_empty_key_test();
    // A key wait begins (true) unless one is already going on.
    bool start_waiting();
    // When --auto-key presses during the present wait; stops the run when it never will.
    int64_t auto_key_time();
    void catch_up_refreshes(int64_t now_ns);
    // A key wait in real time: sleeps until a key or the next thing that can
    // happen while the program waits.
    void sleep_for_key();
    // Ends the run in order once the window was closed or Ctrl-C pressed.
    void end_if_closed();
    // After time has passed to now: the scripted keys and refreshes due,
    // then the end if one was asked for.
    void serve_due(int64_t now_ns);
    bool real_time() const { return run_.host && run_.host->real_time(); }
    // Input status register 1 (see retrace.h).
    uint8_t read_input_status();

    Run run_;
};

// The one machine of this process.
Machine& machine();

// A signal that ends the run (Ctrl-C, SIGTERM, SIGHUP): safe to call from a
// signal handler; the next service point ends the run in order with exit
// code 128 + signal.
void note_interrupt(int signal);

// Runs a program's main on the machine as it is set up, catches its exit or
// the machine's stop, and shuts down in order. Returns the exit code; a stop
// message (empty for a normal end) goes to *message.
int execute(ProgramMain entry, std::string* message);

}  // namespace vpc
