// The process entry of every program: options, machine and host set-up, the
// program's main, orderly shut-down.
#include <csignal>
#include <cstdio>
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

void on_interrupt(int) { note_interrupt(); }

}  // namespace

int start(int argc, char** argv, const char* program_name, ProgramMain entry) {
    const std::string name = program_name;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto line = parse_command_line(args, &error);
    if (!line) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), error.c_str());
        return 2;
    }
    if (line->help) {
        std::fputs(usage_text(name).c_str(), stdout);
        return 0;
    }
    Settings settings = line->settings;
    Machine& m = machine();
    m.reset(settings);

    // Outputs are checked before a window opens.
    if (!m.settings.frames_dir.empty()) {
        auto sink = make_frames_writer(m.settings.frames_dir, &error);
        if (!sink) {
            std::fprintf(stderr, "%s: --frames: %s\n", name.c_str(), error.c_str());
            return 2;
        }
        m.add_sink(std::move(sink));
    }
    if (!settings.record_file.empty()) {
        auto sink = make_gif_recorder(settings.record_file, &error);
        if (!sink) {
            std::fprintf(stderr, "%s: --record: %s\n", name.c_str(), error.c_str());
            return 2;
        }
        m.add_sink(std::move(sink));
    }

    std::string fallback_note;
    if (!settings.headless) {
        std::string why;
        auto host = make_window_host(m, settings, &why);
        if (host) {
            m.set_host(std::move(host));
        } else {
            // No display: run headless and keep a recording of what would have shown.
            m.settings.headless = true;
            const bool own_record = m.settings.record_file.empty();
            if (own_record) {
                m.settings.record_file = name + ".gif";
            }
            fallback_note = name + ": no display (" + why + "); running headless" +
                            (own_record ? ", recording to " + m.settings.record_file : "");
        }
    }
    if (settings.record_file.empty() && !m.settings.record_file.empty()) {
        // The fallback's own recording: without it the run still goes on.
        if (auto sink = make_gif_recorder(m.settings.record_file, &error)) {
            m.add_sink(std::move(sink));
        } else {
            fallback_note = name + ": no display; running headless, not recording (" + error + ")";
        }
    }
    if (!fallback_note.empty()) {
        std::fprintf(stderr, "%s\n", fallback_note.c_str());
    }
    std::signal(SIGINT, on_interrupt);
    std::signal(SIGTERM, on_interrupt);

    std::string message;
    const int code = execute(entry, &message);
    std::fflush(stdout);
    if (!message.empty()) {
        std::fprintf(stderr, "\n%s: %s\n", name.c_str(), message.c_str());
    }
    return code;
}

}  // namespace vpc
