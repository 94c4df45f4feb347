// The stop of the point demos when an off-screen frame cannot be obtained.
#pragma once

#include <cstdint>

#include "dos.h"

namespace pointdemos {

// DOS error 8, "not enough memory": the exit code of a run whose frames
// could not be obtained.
constexpr int16_t not_enough_memory = 8;

// The original programs never test their frame requests and would draw
// through a null pointer; these stop instead, before any frame is written:
// back to text mode 3 (the display is in mode 13h by now), one line on the
// console, and the exit code for the caller to return.
inline int16_t nomemory() {
    dos::REGS r{};
    r.x.ax = 0x0003;
    dos::int86(0x10, &r, &r);
    dos::printf("Not enough memory for the off-screen frames.\n");
    return not_enough_memory;
}

}  // namespace pointdemos
