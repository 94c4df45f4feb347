// Frame requests and the closing sequence of morphdots and flydots.
#include "dotdemo.h"

#include "dos.h"
#include "nusk.h"

namespace dots3d {

uint8_t* getframe() {
    auto* frame = static_cast<uint8_t*>(dos::farmalloc(framebytes));
    if (frame != nullptr) {
        return frame;
    }
    // The original never tested the request and would draw through a null
    // pointer; we stop in order instead, where the line can be read.
    dos::REGS regs{};
    regs.h.ah = 0x0F;  // get video mode
    dos::int86(0x10, &regs, &regs);
    if ((regs.h.al & 0x7F) == 0x13) {
        regs = {};
        regs.x.ax = 0x0003;  // set mode 3, 80 x 25 text
        dos::int86(0x10, &regs, &regs);
    }
    dos::cout << "Not enough memory for a 64000-byte frame.\n";
    dos::exit(nomemory);
}

void closing(int16_t pointnum) {
    dos::sound(1000);
    dos::delay(20);
    dos::nosound();
    dos::getch();
    nusk::hires();
    dos::cout << "\x1b[1;32m" << pointnum << "\x1b[0m points per frame...    Coded magnificently by "
              << "\x1b[1m" << "\xAE" << "\x1b[0m" << "\xAE" << "\x1b[30;1m" << "\xF3" << "\x1b[35m"
              << "D\x92LN" << "\x1b[30m" << "\xF2" << "\x1b[0m" << "\xAF" << "\x1b[1m" << "\xAF"
              << "\x1b[0m";
}

}  // namespace dots3d
