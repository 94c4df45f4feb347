// vpccheck: greets in 80 x 25 text, switches to mode 13h, loads a palette
// ramp, presents a few frames of moving bars through an off-screen frame,
// beeps, waits for a key, switches to 80 x 50 text and prints a coloured
// line with code page 437 characters.
#include "vpccheck.h"

#include <cstdint>

#include "dos.h"
#include "nusk.h"

namespace vpccheck {

namespace {

constexpr int16_t frame_count = 8;

}  // namespace

int main() {
    dos::printf("vpccheck: 80 x 25 text \xB3 \x1b[1;33mbold yellow\x1b[0m \xC9\xCD\xBB\n");
    dos::delay(100);

    int8_t* vidmem = nusk::initgr256();
    auto* page1 = static_cast<uint8_t*>(dos::farmalloc(64000));
    if (page1 == nullptr) {
        nusk::hires();
        dos::printf("vpccheck: not enough memory for the off-screen frame\n");
        return 8;
    }
    // Entries 64..127: a red ramp; 128..191: a green one.
    for (int16_t i = 0; i < 64; ++i) {
        nusk::setpalcol(static_cast<int16_t>(64 + i), i, 0, 0);
        nusk::setpalcol(static_cast<int16_t>(128 + i), 0, i, 0);
    }
    for (int16_t f = 0; f < frame_count; ++f) {
        for (int32_t y = 0; y < 200; ++y) {
            for (int32_t x = 0; x < 320; ++x) {
                const int32_t band = ((x + f * 8) / 32) & 1;
                page1[y * 320 + x] = static_cast<uint8_t>(band ? 64 + (y * 63) / 199 : 128 + (x * 63) / 319);
            }
        }
        dos::_fmemcpy(vidmem, page1, 64000);
    }
    dos::sound(1000);
    dos::delay(20);
    dos::nosound();
    dos::getch();
    nusk::hires();
    dos::printf("\x1b[1;32mvpccheck\x1b[0m done: \xAE\x1b[35m\x92\x1b[0m\xAF \xF3 \xF2 \xB0\xB1\xB2\xDB\n");
    return 0;
}

}  // namespace vpccheck
