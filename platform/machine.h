// The virtual PC as one object: memory, VGA, BIOS keyboard, console, clock,
// speaker and random generator, and the service point through which every
// call from a program passes.
//
// Time and pacing. The machine has one clock in nanoseconds. Display refresh
// n happens at n / 70.086 s; the vertical retrace is the first two scan lines'
// time of each refresh. Headless, the clock is virtual: it moves only where the
// program waits (delay, retrace, key, pacing) and at each key test by 1 ms.
// In a window it follows the wall clock and every wait sleeps.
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
#include "screen.h"
#include "vga.h"

namespace vpc {

using ProgramMainFn = int (*)();

constexpr int64_t ns_per_second = 1'000'000'000;
constexpr int64_t key_test_step_ns = 1'000'000;

// Refresh n starts at ceil(n * 10^12 / 70086) ns (70.086 Hz).
int64_t refresh_time_ns(uint64_t n);
// The last refresh that has started at time t.
uint64_t refresh_at(int64_t t_ns);
// The vertical retrace at the start of each refresh: 2 of 449 scan lines.
int64_t retrace_length_ns();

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
    // changed: the picture differs from the one of the previous refresh.
    virtual void on_refresh(uint64_t refresh, const Screen& screen, bool changed) = 0;
    // The run ended after refresh last_refresh.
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
    // Serve the host's events: keys go to Machine::press_key.
    virtual void poll_events() {}
    virtual void present(uint64_t refresh, const Screen& screen, bool changed) {
        (void)refresh; (void)screen; (void)changed;
    }
    virtual void speaker(uint16_t hz) { (void)hz; }
    virtual void finish() {}
};

struct SpeakerChange {
    int64_t time_ns = 0;
    uint16_t hz = 0;  // 0: off
};

struct PortAccess {
    uint16_t port = 0;
    uint8_t value = 0;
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

    // Host and sinks (owned).
    void set_host(std::unique_ptr<Host> host);
    Host* host() { return host_.get(); }
    void add_sink(std::unique_ptr<FrameSink> sink);

    // ---- time ---------------------------------------------------------
    int64_t now_ns();
    uint64_t refresh_count() const { return refresh_count_; }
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
    bool trace_ports = false;
    std::vector<PortAccess> port_writes;

    // ---- speaker -------------------------------------------------------
    void speaker(uint16_t hz);
    std::vector<SpeakerChange> speaker_changes;

    // ---- random generator ---------------------------------------------
    uint32_t random_state = 1;

    // ---- the end -------------------------------------------------------
    // Makes the next service point end the run in order (window closed,
    // Ctrl-C); the exit code becomes code.
    void request_close(int code = 0) { close_requested_ = true; close_code_ = code; }
    // Counts the block copies and fills that wrote video memory.
    uint64_t video_block_writes = 0;
    [[noreturn]] void fatal(const std::string& message);
    // One last refresh so the final state is shown, then the sinks finish.
    void shut_down();
    Screen current_screen() { return vga.snapshot(memory); }

private:
    void display_refresh();
    void deliver_scripted_keys();
    bool scripted_keys_left() const { return next_key_ < settings.keys.size(); }
    void note_empty_key_test();
    // A key wait begins (true) unless one is already going on.
    bool start_waiting();
    // When --auto-key presses during the present wait; stops the run when it never will.
    int64_t auto_key_time();
    void catch_up_refreshes(int64_t now_ns);
    // Ends the run in order once the window was closed or Ctrl-C pressed.
    void end_if_closed();
    bool real_time() const { return host_ && host_->real_time(); }

    std::unique_ptr<Host> host_;
    std::vector<std::unique_ptr<FrameSink>> sinks_;
    int64_t virtual_now_ns_ = 0;
    uint64_t refresh_count_ = 0;
    uint64_t last_pacing_refresh_ = UINT64_MAX;
    int64_t last_pacing_ns_ = INT64_MIN;
    size_t next_key_ = 0;
    bool waiting_for_key_ = false;
    int64_t waiting_since_ns_ = 0;
    int last_status_read_ = -1;
    uint64_t service_calls_ = 0;      // calls into the machine, to tell polling
    uint64_t status_read_call_ = 0;   // service_calls_ at the last status read
    int forced_status_ = -1;
    int64_t forced_until_ns_ = 0;
    bool shut_down_ = false;
    bool close_requested_ = false;
    int close_code_ = 0;
    // The raw display state of the last refresh, to tell changed pictures.
    Screen last_screen_;
    bool have_last_screen_ = false;
};

// The one machine of this process.
Machine& machine();

// Ctrl-C: safe to call from a signal handler; the next service point ends
// the run in order with exit code 130.
void note_interrupt();

// Runs a program's main on the machine as it is set up, catches its exit or
// the machine's stop, and shuts down in order. Returns the exit code; a stop
// message (empty for a normal end) goes to *message.
int execute(ProgramMainFn entry, std::string* message);

}  // namespace vpc
