/*
 * Fades all 256 DAC entries up or down one level at a time, with red, green and blue as the state
 * that the calls share. holdpalette has to run before fadein, which has no other source for its
 * targets. fadeout reuses the same arrays as its counters and leaves them at zero, so a later
 * fadein raises nothing until holdpalette has stored new colours.
 */
#include "fades.h"

#include "dos.h"
#include "nusk.h"

namespace blow {

uint16_t red[256];
uint16_t green[256];
uint16_t blue[256];

void holdpalette() {
    for (int16_t i = 0; i <= 255; ++i) {
        nusk::getpalcol(i, &red[i], &green[i], &blue[i]);
    }
    for (int16_t i = 0; i <= 255; ++i) {
        nusk::setpalcol(i, 0, 0, 0);
    }
}

void fadein() {
    // A 6-bit component is at most 63, so 64 steps reach any target from black. A target of 20 is
    // met after 20 steps and then rests, so dark colours finish first.
    for (int16_t i = 0; i < 64; ++i) {
        for (int16_t j = 0; j <= 255; ++j) {
            uint16_t redd;
            uint16_t greenn;
            uint16_t bluee;
            nusk::getpalcol(j, &redd, &greenn, &bluee);
            // Each raise is written at once, with the raises made so far.
            if (red[j] > redd) {
                ++redd;
                nusk::setpalcol(j, static_cast<int16_t>(redd), static_cast<int16_t>(greenn),
                                static_cast<int16_t>(bluee));
            }
            if (green[j] > greenn) {
                ++greenn;
                nusk::setpalcol(j, static_cast<int16_t>(redd), static_cast<int16_t>(greenn),
                                static_cast<int16_t>(bluee));
            }
            if (blue[j] > bluee) {
                ++bluee;
                nusk::setpalcol(j, static_cast<int16_t>(redd), static_cast<int16_t>(greenn),
                                static_cast<int16_t>(bluee));
            }
        }
        dos::delay(10);
    }
}

void fadeout() {
    for (int16_t j = 0; j <= 255; ++j) {
        nusk::getpalcol(j, &red[j], &green[j], &blue[j]);
    }
    for (int16_t i = 0; i < 64; ++i) {
        for (int16_t j = 0; j <= 255; ++j) {
            // The components are unsigned: without the test for zero, a finished one would wrap to
            // 65535.
            if (red[j] != 0) --red[j];
            if (green[j] != 0) --green[j];
            if (blue[j] != 0) --blue[j];
            nusk::setpalcol(j, static_cast<int16_t>(red[j]), static_cast<int16_t>(green[j]),
                            static_cast<int16_t>(blue[j]));
        }
        dos::delay(10);
    }
}

void deinit() {
    dos::REGS r{};
    r.h.ah = 0x00;
    r.h.al = 0x03;
    dos::int86(0x10, &r, &r);
}

}  // namespace blow
