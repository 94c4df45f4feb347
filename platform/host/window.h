// The window host (SDL2): the screen at 4:3, keys, the speaker.
#pragma once

#include <memory>
#include <string>

#include "machine.h"

namespace vpc {

// A window for the machine, or nullptr with *why set when there is no display.
std::unique_ptr<Host> make_window_host(Machine& machine, const Settings& settings, std::string* why);

}  // namespace vpc
