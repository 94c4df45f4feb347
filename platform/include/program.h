// The process entry of a program on the virtual PC: the build generates a
// host main() per program that hands the command line and the program's own
// main routine to start().
#pragma once

#include <type_traits>

namespace vpc {

using ProgramMain = int (*)();

// Calls a program's main routine; a main that returns no value ends with 0.
template <class F>
int call_main(F&& program_main) {
    if constexpr (std::is_void_v<decltype(program_main())>) {
        program_main();
        return 0;
    } else {
        return static_cast<int>(program_main());
    }
}

// Parses the options, sets up the machine and the host, runs the program and
// shuts down in order. Returns the process exit code.
int start(int argc, char** argv, const char* program_name, ProgramMain entry);

}  // namespace vpc
