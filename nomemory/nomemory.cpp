#include "nomemory.h"

#include "dos.h"

namespace nomemory {

void stop() {
    dos::REGS r{};
    r.h.ah = 0x0F;  // current video mode
    dos::int86(0x10, &r, &r);
    if ((r.h.al & 0x7F) != 0x03) {
        r = dos::REGS{};
        r.x.ax = 0x0003;
        dos::int86(0x10, &r, &r);
    }
    r = dos::REGS{};
    r.h.ah = 0x03;  // cursor position: start the line at the left edge
    dos::int86(0x10, &r, &r);
    if (r.h.dl != 0) {
        dos::printf("\n");
    }
    dos::printf("Not enough memory for the off-screen frames (64,000 bytes each).\n");
    dos::exit(exit_code);
}

}  // namespace nomemory
