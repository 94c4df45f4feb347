// The closing sequence of morphdots and flydots.
#include "dotdemo.h"

#include "dos.h"
#include "nusk.h"

namespace dots3d {

void closing(int16_t pointnum) {
    dos::sound(1000);
    dos::delay(20);
    // The tone lasts until this call, so the delay before it sets the beep's length.
    dos::nosound();
    // Holds the last picture until the mode switch below; a key already waiting ends the pause at
    // once.
    dos::getch();
    nusk::hires();
    dos::cout << "\x1b[1;32m" << pointnum << "\x1b[0m points per frame...    Coded magnificently by "
              << "\x1b[1m" << "\xAE" << "\x1b[0m" << "\xAE" << "\x1b[30;1m" << "\xF3" << "\x1b[35m"
              << "D\x92LN" << "\x1b[30m" << "\xF2" << "\x1b[0m" << "\xAF" << "\x1b[1m" << "\xAF"
              << "\x1b[0m";
}

}  // namespace dots3d
