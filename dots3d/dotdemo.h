// What the two dot programs share around their scripts: the frame size and
// the closing sequence.
#pragma once

#include <cstdint>

namespace dots3d {

constexpr uint16_t framebytes = 64000;  // 320 x 200, one byte per pixel

// The closing sequence: a 1,000 Hz beep of 20 ms, one key read without echo,
// 80 x 50 text and the closing line with the point count, no newline. The
// caller then returns 0 from main.
void closing(int16_t pointnum);

}  // namespace dots3d
