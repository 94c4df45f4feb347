// The recorder: a looping animated GIF of the display at 35 frames a second.
#pragma once

#include <memory>
#include <string>

#include "machine.h"

namespace vpc {

// A recorder writing to path, or nullptr with *why set when it cannot be written.
std::unique_ptr<FrameSink> make_gif_recorder(const std::string& path, std::string* why);

}  // namespace vpc
