// The programs' orderly stop when an off-screen frame cannot be obtained.
//
// The original programs never test their far-heap requests and would draw
// through a null pointer. Ours stop before any frame is written: back to
// colour text if the display is in a graphics mode, one line on the console,
// and exit code 8, the DOS error number for "not enough memory".
#pragma once

#include <cstdint>

namespace nomemory {

constexpr int16_t exit_code = 8;

[[noreturn]] void stop();

// Stops unless both blocks were obtained.
inline void check(const void* a, const void* b) {
    if (a == nullptr || b == nullptr) {
        stop();
    }
}

}  // namespace nomemory
