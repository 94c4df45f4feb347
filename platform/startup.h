// Setting up a run: the one path from a command line to a machine ready to
// run a program, taken by the process entry and by the test harness.
#pragma once

#include <string>
#include <vector>

namespace vpc {

struct RunOptions {
    std::string program;  // the program's name: the fall-back recording's file name
    bool window = true;   // false: headless whatever the options say (tests)
    bool mirror = true;   // the console's mirror to standard output
};

struct RunSetUp {
    enum class Outcome { run, help, refused };
    Outcome outcome = Outcome::run;
    // refused: the one-line reason (exit code 2); run: a note for the user
    // (the fall-back to headless), or empty.
    std::string message;
};

// Parses args, resets the machine with their settings and opens the
// captures and the host. The captures open all or none: a refused run leaves
// the file system as it found it. With no display the run goes headless and
// records PROGRAM.gif unless --record names a file.
RunSetUp set_up_run(const std::vector<std::string>& args, const RunOptions& options);

}  // namespace vpc
