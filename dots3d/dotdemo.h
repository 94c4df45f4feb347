// What the two dot programs share around their scripts: obtaining an
// off-screen frame, and the closing sequence.
#pragma once

#include <cstdint>

namespace dots3d {

constexpr uint16_t framebytes = 64000;  // 320 x 200, one byte per pixel

// Exit code of a program whose frame could not be obtained: the DOS error
// number for "not enough memory".
constexpr int16_t nomemory = 8;

// A 64,000-byte block of the far heap. When the heap cannot hold it, the
// program stops: back to text mode 3 if the display is in mode 13h, one line
// on the console, exit code 8. No frame is ever written through a failed
// request.
uint8_t* getframe();

// The closing sequence: a 1,000 Hz beep of 20 ms, one key read without echo,
// 80 x 50 text and the closing line with the point count, no newline. The
// caller then returns 0 from main.
void closing(int16_t pointnum);

}  // namespace dots3d
