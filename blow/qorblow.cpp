#include "qorblow.h"

#include "dos.h"
#include "fades.h"
#include "nusk.h"

namespace logoblow {

uint8_t* p;
int32_t precalc[200];
particle pixels[blow::table_size];
int16_t total;

void Box::put(int16_t x, int16_t y, int16_t color) { plot(x, y, color); }

void plot(int16_t x, int16_t y, int16_t color) {
    const auto offset = static_cast<uint16_t>(static_cast<uint16_t>(precalc[y]) + static_cast<uint16_t>(x));
    p[offset] = static_cast<uint8_t>(color);
}

void fadein() {
    blow::fadein();
    for (int16_t y = 0; y < 200; ++y) {
        precalc[y] = 320 * static_cast<int32_t>(y);
    }
}

void drawbackground() {
    // The picture is 319 bytes wide but drawn 320 wide, as the original does:
    // screen column 319 shows the first pixel of the next picture row.
    for (int16_t x = 0; x < 320; ++x) {
        for (int16_t y = 0; y < 200; ++y) {
            const auto offset = static_cast<uint16_t>(320u * static_cast<uint16_t>(y) + static_cast<uint16_t>(x));
            p[offset] = backgrd[319 * y + x];
        }
    }
}

void main() {
    dos::REGS r{};
    r.h.ah = 0x00;
    r.h.al = 0x13;
    dos::int86(0x10, &r, &r);
    dos::randomize();
    p = static_cast<uint8_t*>(dos::MK_FP(0xA000, 0));
    blow::setupblow();
    // Fade targets: the fixed entries and, for the rest, the BIOS defaults.
    blow::holdpalette();
    drawbackground();
    fadein();
    blow::drawlogo(p, logo_top);
    blow::blowsetup(pixels, total, logo_top);
    // The key test comes before every step, so a key already waiting ends the
    // blow before it moves anything. Nothing else paces the steps.
    while (!dos::kbhit()) {
        blow::blowstep(pixels, total);
    }
    dos::getch();
    blow::fadeout();
    blow::deinit();
}

}  // namespace logoblow
