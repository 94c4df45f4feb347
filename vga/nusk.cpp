/*
 * Drives the VGA through two routes: mode, font and cursor changes go through BIOS int 10h with a
 * zeroed register block, while palette work goes straight to the DAC ports. The text fade is built
 * on the palette read and write routines. No state is kept between calls.
 */
#include "nusk.h"

#include "dos.h"

namespace nusk {

namespace {

void set_mode(uint8_t mode) {
    dos::REGS r{};
    r.h.ah = 0x00;
    r.h.al = mode;
    dos::int86(0x10, &r, &r);
}

}  // namespace

int8_t* initgr256() {
    set_mode(0x13);
    return static_cast<int8_t*>(dos::MK_FP(0xA000, 0));
}

namespace modeonly {
void initgr256() { set_mode(0x13); }
}  // namespace modeonly

// The order matters: the scan line choice takes effect only at the mode set, and the mode set
// reloads the default font, so the 8 x 8 font comes last. 400 lines / 8 = 50 rows.
void hires() {
    dos::REGS r{};
    r.x.ax = 0x1202;  // 400 scan lines at the next text mode set
    r.h.bl = 0x30;
    dos::int86(0x10, &r, &r);
    r = dos::REGS{};
    r.x.ax = 0x0003;  // mode 3, 80 x 25 colour text
    dos::int86(0x10, &r, &r);
    r = dos::REGS{};
    r.x.ax = 0x1112;  // ROM 8 x 8 font into block 0: 50 rows
    r.h.bl = 0x00;
    dos::int86(0x10, &r, &r);
}

void nocursor() {
    dos::REGS r{};
    r.h.ah = 0x01;
    r.h.ch = 0x20;  // bit 5: cursor off; CL is not loaded
    dos::int86(0x10, &r, &r);
}

void getpalcol(int16_t color_reg, uint16_t* red, uint16_t* green, uint16_t* blue) {
    dos::outportb(0x3C7, static_cast<uint8_t>(color_reg));
    // The DAC hands out red, green, blue on successive reads, so these must stay separate, ordered
    // statements.
    const uint8_t r = dos::inportb(0x3C9);
    const uint8_t g = dos::inportb(0x3C9);
    const uint8_t b = dos::inportb(0x3C9);
    // Stored red, blue, green: with aliased locations green wins.
    *red = r;
    *blue = b;
    *green = g;
}

void setpalcol(int16_t color, int16_t red, int16_t green, int16_t blue) {
    dos::outportb(0x3C8, static_cast<uint8_t>(color));
    dos::outportb(0x3C9, static_cast<uint8_t>(red));
    dos::outportb(0x3C9, static_cast<uint8_t>(green));
    dos::outportb(0x3C9, static_cast<uint8_t>(blue));
}

void fadetxt() {
    uint16_t red[256];
    uint16_t green[256];
    uint16_t blue[256];
    for (int16_t i = 0; i <= 63; ++i) {
        getpalcol(i, &red[i], &green[i], &blue[i]);
    }
    // DAC components are 6 bits wide, so 63 reaches 0 on the 63rd step.
    for (int16_t step = 0; step < 64; ++step) {
        for (int16_t j = 0; j <= 63; ++j) {
            // Stopping at zero keeps the unsigned value from wrapping to 65535.
            if (red[j] != 0) --red[j];
            if (green[j] != 0) --green[j];
            if (blue[j] != 0) --blue[j];
            setpalcol(j, static_cast<int16_t>(red[j]), static_cast<int16_t>(green[j]),
                      static_cast<int16_t>(blue[j]));
        }
        dos::delay(30);
    }
}

void nond256() { set_mode(0x9A); }

}  // namespace nusk
