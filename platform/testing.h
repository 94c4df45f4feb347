// Test harness: runs a program, or a piece of one, on a fresh virtual PC and
// hands back everything it left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "machine.h"
#include "program.h"
#include "screen.h"

namespace vpc::testing {

struct Frame {
    uint64_t refresh = 0;  // the display refresh that first showed it
    Screen screen;
};

struct Result {
    int exit_code = -1;
    std::string error;        // the virtual PC's message when it stopped the run
    std::string console;      // the bytes the program wrote to standard output
    std::string mirror;       // what reached the host's standard output
    std::vector<Frame> frames;          // each displayed frame that differs from the one before
    std::vector<SpeakerEvent> speaker;
    std::vector<PortWrite> port_writes; // only when Options::trace_ports
    Screen final_screen;                // the display when the program ended
    int keys_waiting = 0;               // keys left in the BIOS buffer at the end
    int64_t end_ns = 0;                 // virtual time at the end
    uint64_t video_block_writes = 0;    // block copies and fills into video memory
};

struct Options {
    std::vector<std::string> args;  // the virtual PC's command-line options
    bool trace_ports = false;       // record every port write
    bool record_frames = true;
};

// Runs the program's main in a child process on a fresh machine (headless,
// virtual time; args as on the command line) and collects the result.
Result run_main(ProgramMain entry, const Options& options);

template <class F>
Result run(F program_main, const Options& options = {}) {
    static F stored = program_main;  // one per F: a plain function pointer below
    stored = program_main;
    return run_main([]() { return call_main(stored); }, options);
}

// An in-process machine for unit tests: a fresh headless machine for the
// lifetime of the object; the module under test calls the run-time services
// as usual and the test looks at vpc::machine() directly.
class Session {
public:
    explicit Session(const std::vector<std::string>& args = {});
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    Machine& machine();
    // Console bytes and host mirror written so far.
    std::string console() const;
    std::string mirror() const;
};

}  // namespace vpc::testing
