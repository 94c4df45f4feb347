// The virtual PC's command line. Every program takes these options and
// passes nothing to its own main.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "machine.h"

namespace vpc {

struct CommandLine {
    Settings settings;
    bool help = false;
};

// The settings, or nullopt with *error set to one clear line.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string* error);

std::string usage_text(const std::string& program);

}  // namespace vpc
