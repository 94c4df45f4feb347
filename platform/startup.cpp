// The process entry of every program: options, machine and host set-up, the
// program's main, orderly shut-down.
#include "startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "capture.h"
#include "host/gif.h"
#include "host/window.h"
#include "machine.h"
#include "options.h"
#include "program.h"

namespace vpc {

namespace {

void on_signal(int signal) { note_interrupt(signal); }

// Ctrl-C, SIGTERM and SIGHUP end the run in order (the captures finished)
// with exit code 128 + the signal, unless the run was started with the
// signal ignored (nohup). A closed pipe on standard output and a file grown
// past its size limit are failed writes that the run deals with, not the
// end of the process.
void catch_signals() {
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction old = {};
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signal, &action, nullptr);
    }
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGXFSZ, SIG_IGN);
}

// A standard descriptor closed at start would be handed to the next file
// opened, a capture, and the console mirror or a message would be written
// into it: each one that is closed is opened on /dev/null.
void keep_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) {
            continue;
        }
        const int null_fd = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null_fd >= 0 && null_fd != fd) {
            ::dup2(null_fd, fd);
            ::close(null_fd);
        }
    }
}

// The captures the options ask for, all or none: a capture that cannot be
// opened undoes what the others made.
bool open_captures(Machine& m, std::string* error) {
    std::unique_ptr<FramesWriter> frames;
    if (!m.settings.frames_dir.empty()) {
        frames = FramesWriter::open(m.settings.frames_dir, error);
        if (!frames) {
            *error = "--frames: " + *error;
            return false;
        }
    }
    std::unique_ptr<FrameSink> recorder;
    if (!m.settings.record_file.empty()) {
        try {
            recorder = make_gif_recorder(m.settings.record_file, error);
        } catch (...) {
            if (frames) frames->remove_made_folders();
            throw;
        }
        if (!recorder) {
            if (frames) frames->remove_made_folders();
            *error = "--record: " + *error;
            return false;
        }
    }
    if (frames) m.add_sink(std::move(frames));
    if (recorder) m.add_sink(std::move(recorder));
    return true;
}

}  // namespace

RunSetUp set_up_run(const std::vector<std::string>& args, const RunOptions& options) {
    std::string error;
    const auto line = parse_command_line(args, &error);
    if (!line) {
        return {RunSetUp::Outcome::refused, error};
    }
    if (line->help) {
        return {RunSetUp::Outcome::help, ""};
    }
    // From here on the machine's settings are the run's only ones.
    Machine& m = machine();
    Settings settings = line->settings;
    settings.headless = settings.headless || !options.window;
    settings.mirror_to_stdout = options.mirror;
    m.reset(settings);

    // The captures are checked and made before a window opens.
    if (!open_captures(m, &error)) {
        return {RunSetUp::Outcome::refused, error};
    }
    RunSetUp result;
    if (!m.settings.headless) {
        std::string why;
        if (auto host = make_window_host(m, m.settings, &why)) {
            m.set_host(std::move(host));
        } else {
            // No display: run headless and keep a recording of what would
            // have shown, unless one was asked for already.
            m.settings.headless = true;
            result.message = options.program + ": no display (" + why + "); running headless";
            if (m.settings.record_file.empty()) {
                const std::string own = options.program + ".gif";
                if (auto sink = make_gif_recorder(own, &error)) {
                    m.add_sink(std::move(sink));
                    m.settings.record_file = own;
                    result.message += ", recording to " + own;
                } else {
                    result.message += ", not recording (" + error + ")";
                }
            }
        }
    }
    return result;
}

int start(int argc, char** argv, const char* program_name, ProgramMain entry) {
    keep_standard_descriptors();
    catch_signals();
    // No exception leaves the process entry: a host failure in the set-up is
    // one line and exit code 1 (in the run, execute() turns it into an
    // orderly stop).
    try {
        const std::string name = program_name;
        const RunSetUp setup = set_up_run(std::vector<std::string>(argv + 1, argv + argc), {name});
        switch (setup.outcome) {
        case RunSetUp::Outcome::refused:
            std::fprintf(stderr, "%s: %s\n", program_name, setup.message.c_str());
            return 2;
        case RunSetUp::Outcome::help:
            std::fputs(usage_text(name).c_str(), stdout);
            return 0;
        case RunSetUp::Outcome::run:
            break;
        }
        if (!setup.message.empty()) {
            std::fprintf(stderr, "%s\n", setup.message.c_str());
        }
        std::string message;
        const int code = execute(entry, &message);
        std::fflush(stdout);
        if (!message.empty()) {
            std::fprintf(stderr, "\n%s: %s\n", program_name, message.c_str());
        }
        return code;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", program_name);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program_name, error.what());
    }
    return 1;
}

}  // namespace vpc
